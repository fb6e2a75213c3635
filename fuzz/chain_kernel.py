"""The native chain kernel on settings drawn from the bytes: no crash, no
sanitizer report, a dict of the promised shape for any plain numbers, and on
small chains the SciPy reference's figures to 1e-12.

Input: [mode][the settings as atheris draws them]. Mode 0 hands the kernel
raw doubles (NaN, infinities, any magnitude); mode 1 draws a run's settings
in cents, as the tool's users give them, and compares with the reference."""

from __future__ import annotations

import math

import atheris

from fuzz.support import Finding
from sorvane_table.base.errors import NoExactOdds
from sorvane_table.lab import engine_chain, live_chain, native_chain
from sorvane_table.model import casino
from sorvane_table.runs.settings import RunSettings

KERNEL = native_chain.kernel()
SMALL = 5_000  # states a compared chain may have: the reference solves it in milliseconds
OUTCOMES = {
    "solved",
    "too many states",
    "too many steps",
    "never ends",
    "negative stake",
    "too wide",
    "unsupported",
}
FACTORS = [0.5, 0.9, 1.0, 1.1, 1.5, 2.0, 3.0, 37.0]
TABLES = sorted(casino.TABLES)
FIELDS = ("won", "lost", "tied", "table_limit", "below_start", "expected_final", "expected_spins")


def check_shape(answer: object) -> None:
    if not isinstance(answer, dict) or answer.get("outcome") not in OUTCOMES:
        raise Finding(f"the kernel answered {answer!r}")
    if answer["outcome"] == "solved":
        total = math.fsum(e[-1] for e in answer["endings"])
        if answer["endings"] and not abs(total - 1.0) <= 1e-9:
            raise Finding(f"the endings' chances add up to {total!r}")


def raw(fdp: atheris.FuzzedDataProvider) -> None:
    floats = [
        fdp.ConsumeRegularFloat() if fdp.ConsumeBool() else fdp.ConsumeFloat() for _ in range(7)
    ]
    progression = [fdp.ConsumeFloat() for _ in range(fdp.ConsumeIntInRange(1, 4))]
    bu, start, floor, target, smax, emax, lower = floats
    check_shape(
        KERNEL.live(
            bu,
            progression,
            start,
            floor,
            target,
            smax,
            emax,
            la_partage=fdp.ConsumeBool(),
            max_states=SMALL,
        )
    )
    check_shape(KERNEL.scheme(bu, start, lower, target, max_states=SMALL))


def cents(fdp: atheris.FuzzedDataProvider, low: int, high: int) -> float | int:
    c = fdp.ConsumeIntInRange(low, high)
    return c // 100 if c % 100 == 0 and fdp.ConsumeBool() else c / 100


def compared(fdp: atheris.FuzzedDataProvider) -> None:
    progression = tuple(fdp.PickValueInList(FACTORS) for _ in range(fdp.ConsumeIntInRange(1, 3)))
    balance = cents(fdp, 100, 20_000)
    settings = RunSettings(
        cents(fdp, 1, 500),
        balance,
        cents(fdp, 1, 2_000),
        cents(fdp, 1, 20_000),
        progression,
        table=fdp.PickValueInList(TABLES),
    )
    answers = []
    for solve in (live_chain.live_odds, native_chain.live_odds):
        try:
            answers.append(solve(settings, max_states=SMALL))
        except NoExactOdds as exc:
            answers.append(type(exc))
    reference, native = answers
    if isinstance(reference, type) or isinstance(native, type):
        # Either may refuse a chain the other would take (the reference a
        # walk LU fills too far, the kernel a span too wide), never crash.
        return
    if native.states != reference.states:
        raise Finding(f"{settings}: {native.states} states, the reference {reference.states}")
    for field in FIELDS:
        want, got = getattr(reference, field), getattr(native, field)
        if not abs(got - want) <= 1e-12 * max(1.0, abs(want)):
            raise Finding(f"{settings}: {field} {got!r}, the reference {want!r}")
    args = (settings.base_unit, balance, settings.goal, settings.loss_limit)
    try:
        want_scheme = engine_chain.engine_scheme_odds(*args, max_states=SMALL)
        got_scheme = native_chain.engine_scheme_odds(*args, max_states=SMALL)
    except NoExactOdds:
        return
    if (
        got_scheme.states != want_scheme.states
        or not abs(got_scheme.chance - want_scheme.chance) <= 1e-12
    ):
        raise Finding(f"{args}: the scheme gives {got_scheme}, the reference {want_scheme}")


def test_one_input(data: bytes) -> None:
    if not data:
        return
    fdp = atheris.FuzzedDataProvider(data[1:])
    if data[0] % 2 == 0:
        raw(fdp)
    else:
        compared(fdp)
