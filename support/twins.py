"""The exact chains by either solver, as one test body runs them: the SciPy
reference, or the native kernel, whose every answer is also checked against
the reference's to 1e-12. A kernel that is not built, or that declines the
settings (they need Python's own number semantics), skips the native case
with its reason."""

from __future__ import annotations

import dataclasses
import math

import pytest

from sorvane_table.base.errors import KernelDeclines, KernelMissing, NoExactOdds
from sorvane_table.lab.engine_chain import engine_scheme_odds
from sorvane_table.lab.largest_stake import largest_stake_odds
from sorvane_table.lab.live_chain import live_odds

SOLVERS = ("reference", "native")
TOLERANCE = 1e-12
# Whether the build makes the kernel: then a kernel that is not built fails
# the native cases instead of skipping them.
KERNEL_BUILT_BY_DEFAULT = True


def live(settings, solver: str, **kwargs):
    return _twin(live_odds, (settings,), solver, kwargs)


def live_or_reason(settings, solver: str, **kwargs):
    """(LiveOdds, None), or (None, the reason), by `solver`."""
    try:
        return live(settings, solver, **kwargs), None
    except NoExactOdds as exc:
        return None, str(exc)


def scheme(args, solver: str, **kwargs):
    return _twin(engine_scheme_odds, tuple(args), solver, kwargs)


def largest(settings, solver: str, **kwargs):
    return _twin(largest_stake_odds, (settings,), solver, kwargs)


def _twin(function, args, solver, kwargs):
    if solver == "reference":
        return function(*args, solver="reference", **kwargs)
    try:
        native = function(*args, solver="native", **kwargs)
    except KernelMissing as exc:
        if KERNEL_BUILT_BY_DEFAULT:
            pytest.fail(f"native solver: {exc}")
        pytest.skip(f"native solver: {exc}")
    except KernelDeclines as exc:
        pytest.skip(f"native solver: {exc}")
    except NoExactOdds as exc:
        # Then the reference has no answer either, for the same kind of reason.
        with pytest.raises(type(exc)):
            function(*args, solver="reference", **kwargs)
        raise
    assert_twins(native, function(*args, solver="reference", **kwargs))
    return native


def assert_twins(native, reference) -> None:
    """Every field of the two answers equal: counts and names exactly,
    chances to 1e-12, amounts to 1e-12 of their size."""
    assert type(native) is type(reference)
    for field in dataclasses.fields(reference):
        a, b = getattr(native, field.name), getattr(reference, field.name)
        assert _same(a, b), (field.name, a, b)


def _same(a, b) -> bool:
    if isinstance(a, (bool, str)) or isinstance(b, (bool, str)):
        return a == b
    if isinstance(a, int) and isinstance(b, int):
        return a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        if math.isnan(a) or math.isnan(b):
            return math.isnan(a) and math.isnan(b)
        return abs(a - b) <= TOLERANCE * max(1.0, abs(a), abs(b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(_same(a[k], b[k]) for k in a)
    if isinstance(a, (tuple, list)) and isinstance(b, (tuple, list)):
        return len(a) == len(b) and all(_same(x, y) for x, y in zip(a, b, strict=True))
    return a == b
