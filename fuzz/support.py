"""What the targets share: the built modules on the path, a stand-in for the
host modules at import time, and values of every kind drawn from the bytes."""

from __future__ import annotations

import decimal
import fractions
import os
import sys
import types
import warnings
from typing import Any

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if ROOT not in sys.path:
    sys.path.insert(0, ROOT)

from sorvane_table.host.locate import build_dir  # noqa: E402

# The progression parser compiles what the user typed; Python's warnings
# about odd literals ("37x") would only fill the fuzzer's output.
warnings.filterwarnings("ignore", category=SyntaxWarning)

BUILD = build_dir()
ENGINE_DIR = str(BUILD / "strategy_engine")
INSTALLER_DIR = str(BUILD / "strategy_installer")


def import_engine() -> types.ModuleType:
    """Sorvane from the build, with empty host modules for its import (each
    target puts its own host in place afterwards)."""
    for name in ("Corvello", "Live_Graph"):
        sys.modules.setdefault(name, types.ModuleType(name))
    if ENGINE_DIR not in sys.path:
        sys.path.insert(0, ENGINE_DIR)
    import Sorvane

    return Sorvane


class Finding(AssertionError):
    """What a target raises when the modules did something they must never
    do; the fuzzer stops on it and keeps the input."""


class BigInt(int):
    pass


class OddFloat(float):
    pass


INTERESTING_FLOATS = [0.0, -0.0, 0.1, 0.5, 1e-9, 1e300, float("inf"), float("-inf"), float("nan")]
DECIMALS = ["1", "0.1", "-2.5", "NaN", "Infinity", "1E+30", "0", "100"]
# Amounts as people type them (base units, balances, goals, limits): where
# the engine's paths turn on a comparison of amounts, these meet each other
# far more often than numbers drawn from all the floats.
USUAL_AMOUNTS = [
    0.01,
    0.1,
    0.2,
    0.25,
    0.5,
    1,
    1.5,
    2,
    2.5,
    5,
    10,
    20,
    25,
    37,
    50,
    100,
    200,
    500,
    1000,
]


def number(fdp: Any) -> Any:
    """A number of any type the engine may meet: ints small and huge, floats
    with NaN and infinities, bools, Fraction, Decimal and subclasses, and
    usual amounts."""
    kind = fdp.ConsumeIntInRange(0, 10)
    if kind == 0:
        return fdp.ConsumeIntInRange(-50, 200)
    if kind == 1:
        return fdp.ConsumeInt(fdp.ConsumeIntInRange(1, 24))
    if kind == 2:
        return fdp.ConsumeFloat()
    if kind == 3:
        return fdp.PickValueInList(INTERESTING_FLOATS)
    if kind == 4:
        return fdp.ConsumeBool()
    if kind == 5:
        return fractions.Fraction(fdp.ConsumeIntInRange(-1000, 1000), fdp.ConsumeIntInRange(1, 100))
    if kind == 6:
        return decimal.Decimal(fdp.PickValueInList(DECIMALS))
    if kind == 7:
        return BigInt(fdp.ConsumeIntInRange(-100, 1000))
    if kind == 8:
        return OddFloat(fdp.ConsumeRegularFloat())
    if kind == 10:
        return fdp.PickValueInList(USUAL_AMOUNTS)
    return round(fdp.ConsumeProbability() * fdp.ConsumeIntInRange(1, 1000), 2)


def value(fdp: Any, depth: int = 0) -> Any:
    """Any value a saved form or a host may give: None, bools, numbers,
    strings, lists, tuples and dicts, nested a little."""
    kind = fdp.ConsumeIntInRange(0, 7 if depth < 2 else 4)
    if kind == 0:
        return None
    if kind == 1:
        return fdp.ConsumeBool()
    if kind == 2:
        return number(fdp)
    if kind in (3, 4):
        return fdp.ConsumeUnicodeNoSurrogates(fdp.ConsumeIntInRange(0, 24))
    size = fdp.ConsumeIntInRange(0, 4)
    if kind == 5:
        return [value(fdp, depth + 1) for _ in range(size)]
    if kind == 6:
        return tuple(value(fdp, depth + 1) for _ in range(size))
    return {fdp.ConsumeUnicodeNoSurrogates(8): value(fdp, depth + 1) for _ in range(size)}


def check_exception(exc: BaseException) -> None:
    """An exception is an answer the modules may give, except SystemError:
    that is a C API call that went wrong (a result with an error set, an
    error lost), which is a fault whatever the input."""
    if isinstance(exc, SystemError):
        raise Finding(f"SystemError: {exc}") from exc
