"""The exact odds of a live run from the native chain kernel.

The kernel (`_chain_kernel`, built beside the engine) takes the run's plain
numbers: the base unit and progression, the start, loss floor and goal as
the engine holds them, the table's maxima and la partage. It stakes with the
engine's own arithmetic on doubles and solves the chain with the
interpreter's lock released, on a thread of its own; Ctrl-C stops it within
a slice of 0.1 s. What it cannot follow as the engine would (amounts that
are not plain doubles, settings the reference chain refuses) raises
NotExact with the reason, so that the SciPy reference can answer instead.

The final balances come back with the stop that ended each run; the odds
are read off them with the very comparisons the reference chain makes.
"""

from __future__ import annotations

import importlib.util
import math
from functools import cache
from types import ModuleType

from ..base.errors import ChainError, EngineMissing, NotExact
from ..base.progress import Status
from ..host.locate import module_file
from ..runs.stop import KINDS
from .engine_chain import SchemeOdds, _floats_keep, _Scheme
from .live_chain import LONGEST_EXPECTED_RUN, MAX_STATES, LiveOdds, chain_of

EXACT_IN_FLOATS = 2**53
TOLERANCE = 1e-12  # the kernel's checks, relative to the largest value checked
STOPS = KINDS[:4]  # the kernel's stop indices: goal, loss floor, table maximum, nothing to stake


@cache
def kernel() -> ModuleType:
    """The built kernel module, from the build folder or beside the package."""
    try:
        path = str(module_file("chain_kernel", "_chain_kernel"))
    except EngineMissing:
        found = importlib.util.find_spec("sorvane_table._chain_kernel")
        if found is None or found.origin is None:
            raise
        path = found.origin
    spec = importlib.util.spec_from_file_location("_chain_kernel", path)
    if spec is None or spec.loader is None:
        raise EngineMissing(f"cannot load the chain kernel from {path}")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def available() -> bool:
    try:
        kernel()
    except (EngineMissing, ImportError, OSError):
        return False
    return True


def _double(value, what: str) -> float:
    """`value` as the double the engine computes with: a float, or an int
    that a double holds exactly (int times float converts it exactly)."""
    if type(value) is float and math.isfinite(value):
        return value
    if type(value) is int and abs(value) < EXACT_IN_FLOATS:
        return float(value)
    raise NotExact(f"the {what} {value!r} is not a number the kernel stakes with as the engine")


def live_odds(settings, max_states: int = MAX_STATES, status: Status | None = None) -> LiveOdds:
    """Exact odds of one live run with `settings`, from the kernel. Raises
    NotExact with the reason when the chain cannot be had or the kernel
    cannot follow the engine's arithmetic."""
    chain = chain_of(settings, max_states)  # the reference's own refusals
    plan = chain.plan
    report = None
    if status is not None:
        report = lambda done: status.update(f"solving the chain: {done:,} states")  # noqa: E731
    answer = kernel().live(
        _double(settings.base_unit, "base unit"),
        tuple(plan.prog),
        _double(chain.ib, "balance"),
        _double(chain.floor, "loss floor"),
        _double(chain.target, "goal"),
        float(plan.straight_max),
        float(plan.chance_max),
        la_partage=plan.la_partage,
        max_states=max_states,
        progress=report,
    )
    _refused(answer, max_states)
    ib, floor, target = chain.ib, chain.floor, chain.target
    ib_c = round(float(ib) * 100)
    won = lost = tied = limit = below = final = 0.0
    stops = dict.fromkeys(STOPS, 0.0)
    finals: dict[int, float] = {}
    for cents, stop, chance in answer["endings"]:
        b = cents / 100
        if b >= target:
            won += chance
        elif b < floor:
            lost += chance
        elif b == ib:
            tied += chance
        else:
            limit += chance
        if cents < ib_c:
            below += chance
        final += chance * cents
        stops[STOPS[stop]] += chance
        finals[cents] = finals.get(cents, 0.0) + chance
    spins = answer["expected_spins"]
    if spins > LONGEST_EXPECTED_RUN:
        raise NotExact(f"a run takes {spins:.3g} spins on average: practically never ends")
    return LiveOdds(
        won=_prob(won),
        lost=_prob(lost),
        tied=_prob(tied),
        table_limit=_prob(limit),
        below_start=_prob(below),
        expected_final=final / 100,
        expected_spins=spins,
        states=answer["states"],
        start=float(ib),
        staked_numbers=answer["staked_numbers_c"] / 100,
        staked_chance=answer["staked_chance_c"] / 100,
        la_partage=plan.la_partage,
    )


def engine_scheme_odds(
    base_unit,
    initial_balance,
    goal,
    max_loss,
    max_states: int = MAX_STATES,
    status: Status | None = None,
) -> SchemeOdds:
    """The exact chance that `Sorvane_Simulator(base_unit, initial_balance,
    goal, max_loss)` answers "yes", with the expected number of spins, from
    the kernel. Raises NotExact when the scheme's amounts are not plain
    doubles (the reference follows Python's ints then)."""
    scheme = _Scheme(base_unit, initial_balance, goal, max_loss)
    if not scheme.plays(initial_balance, 0):
        yes = scheme.ending(initial_balance) == -1
        return SchemeOdds(1.0 if yes else 0.0, 0.0, 0, "no draw")
    if scheme.cannot_rise():
        return SchemeOdds(0.0, 0.0, 0, "cannot rise")
    if not _floats_keep(scheme):
        raise NotExact("the scheme's amounts are ints that doubles do not hold")
    report = None
    if status is not None:
        report = lambda done: status.update(f"solving the chain: {done:,} states")  # noqa: E731
    answer = kernel().scheme(
        float(scheme.base_unit),
        float(scheme.initial_balance),
        float(scheme.lower),
        float(scheme.target),
        max_states=max_states,
        progress=report,
    )
    _refused(answer, max_states)
    target = scheme.target
    chance = math.fsum(c for balance, c in answer["endings"] if balance >= target)
    return SchemeOdds(_prob(chance), answer["expected_spins"], answer["states"], "chain")


def _refused(answer: dict, max_states: int) -> None:
    """Raise what the kernel's outcome means for the caller."""
    outcome = answer["outcome"]
    if outcome == "solved":
        if not answer["residual"] <= 1e-9:
            raise ChainError(f"the chain could not be solved (residual {answer['residual']:.3g})")
        return
    if outcome == "too many states":
        # The balance only moves the chain: the goal, the loss limit and the
        # base unit set its size.
        raise NotExact(
            f"the chain has more than {max_states:,} states: a larger base "
            "unit, or a smaller goal or loss limit, makes it smaller"
        )
    if outcome == "too many steps":
        raise NotExact("the progression takes more than 4096 steps")
    if outcome == "never ends":
        raise NotExact("the chain has states that never end")
    if outcome == "too wide":
        raise NotExact(
            f"{answer['detail']}: a larger base unit, or a smaller goal or loss limit, "
            "makes it smaller"
        )
    raise NotExact(answer["detail"] or outcome)


def _prob(value: float) -> float:
    return float(min(1.0, max(0.0, value)))
