"""The exact odds of a live run from the native chain kernel.

The kernel (`_chain_kernel`, built beside the engine) takes the run's plain
numbers: the base unit and progression, the start, loss floor and goal as
the engine holds them, the table's maxima and la partage. It stakes with the
engine's own arithmetic on doubles and solves the chain with the
interpreter's lock released, on a thread of its own; Ctrl-C stops it within
a slice of 0.1 s. Settings the reference chain refuses too raise the same
NotExact; what the kernel alone cannot follow as the engine would (amounts
that are not plain doubles, spans wider than it holds) raises
KernelDeclines, so that the SciPy reference answers instead.

The final balances come back with the stop that ended each run; the odds
are read off them with the very comparisons the reference chain makes.
"""

from __future__ import annotations

import importlib.util
import math
from functools import cache
from types import ModuleType

from ..base.errors import (
    ChainError,
    EngineMissing,
    KernelDeclines,
    KernelMissing,
    NotExact,
    TooManyStates,
)
from ..base.progress import Status
from ..host.locate import module_file
from .engine_chain import SchemeOdds, _floats_keep, _Scheme
from .largest_stake import LargestStake
from .limits import MAX_STATES, REFERENCE_MAX_STATES, too_many_states
from .live_chain import LONGEST_EXPECTED_RUN, STOPS, LiveOdds, chain_of

EXACT_IN_FLOATS = 2**53
CHECKED_TO = 1e-9  # the kernel's own checks (chances add to one, Wald's identity), relative


@cache
def _module() -> ModuleType | None:
    try:
        path = str(module_file("chain_kernel", "_chain_kernel"))
    except EngineMissing:
        found = importlib.util.find_spec("sorvane_table._chain_kernel")
        if found is None or found.origin is None:
            return None
        path = found.origin
    spec = importlib.util.spec_from_file_location("_chain_kernel", path)
    if spec is None or spec.loader is None:
        return None
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def kernel() -> ModuleType:
    """The built kernel module, from the build folder or beside the package;
    KernelMissing when it is not built."""
    module = _module()
    if module is None:
        raise KernelMissing("the native chain kernel is not built")
    return module


def _double(value, what: str) -> float:
    """`value` as the double the engine computes with: a float, or an int
    that a double holds exactly (int times float converts it exactly)."""
    if type(value) is float and math.isfinite(value):
        return value
    if type(value) is int and abs(value) < EXACT_IN_FLOATS:
        return float(value)
    raise KernelDeclines(f"the {what} {value!r} needs Python's own number semantics")


def _solve_live(settings, max_states: int, status: Status | None, hit_bet_c: int = -1):
    """The kernel's answer for the chain of `settings` (the reference's own
    refusals first), and the chain's bounds."""
    chain = chain_of(settings, max_states)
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
        hit_bet_c=hit_bet_c,
        count_to=min(max_states, REFERENCE_MAX_STATES),
    )
    _refused(answer, max_states)
    return answer, chain


def live_odds(settings, max_states: int = MAX_STATES, status: Status | None = None) -> LiveOdds:
    """Exact odds of one live run with `settings`, from the kernel. Raises
    NoExactOdds with the reason when the chain cannot be had, KernelDeclines
    when the kernel cannot follow the engine's arithmetic."""
    answer, chain = _solve_live(settings, max_states, status)
    plan = chain.plan
    ib, floor, target = chain.ib, chain.floor, chain.target
    ib_c = round(float(ib) * 100)
    won = lost = tied = limit = below = final = 0.0
    stops = dict.fromkeys(STOPS, 0.0)
    finals: dict[int, float] = {}
    for cents, stop, chance in answer["endings"]:  # ascending by cents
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
        final_balances=tuple((c / 100, _prob(p)) for c, p in finals.items()),
        stops={name: _prob(p) for name, p in stops.items()},
    )


def largest_stake_odds(
    settings, max_states: int = MAX_STATES, status: Status | None = None
) -> LargestStake:
    """The largest stake a live run with `settings` can place and the exact
    chance that a run places it, from the kernel: one solve finds the
    stake, a second makes the states that stake it absorbing."""
    answer, chain = _solve_live(settings, max_states, status)
    states = answer["states"]
    if not states:
        return LargestStake(0.0, 0, 1.0, 0)
    largest, step = answer["largest_bet_c"], answer["largest_step"]
    stake = answer["largest_bet"]
    if chain.plan.step(0).bet_c == largest:  # the first bet is the largest
        return LargestStake(stake, step, 1.0, states)
    hit, _ = _solve_live(settings, max_states, status, hit_bet_c=largest)
    return LargestStake(stake, step, _prob(hit["hit_chance"]), states)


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
    the kernel. Raises KernelDeclines when the scheme's amounts are not
    plain doubles (the reference follows Python's ints then)."""
    scheme = _Scheme(base_unit, initial_balance, goal, max_loss)
    unplayed = ((float(initial_balance), 1.0),)  # no spin: the balance stays
    if not scheme.plays(initial_balance, 0):
        yes = scheme.ending(initial_balance) == -1
        return SchemeOdds(1.0 if yes else 0.0, 0.0, 0, "no draw", unplayed)
    if scheme.cannot_rise():
        return SchemeOdds(0.0, 0.0, 0, "cannot rise", unplayed)
    if not _floats_keep(scheme):
        raise KernelDeclines("the scheme's amounts are ints that doubles do not hold")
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
    # Every final balance once, ascending, each chance within [0, 1].
    finals = answer["endings"]
    return SchemeOdds(
        _prob(answer["chance"]), answer["expected_spins"], answer["states"], "chain", finals
    )


def _refused(answer: dict, max_states: int) -> None:
    """Raise what the kernel's outcome means for the caller."""
    outcome = answer["outcome"]
    if outcome == "solved":
        if not answer["residual"] <= CHECKED_TO:
            raise ChainError(f"the chain could not be solved (residual {answer['residual']:.3g})")
        return
    if outcome == "too many states":
        raise TooManyStates(too_many_states(max_states))
    reference_limit = min(max_states, REFERENCE_MAX_STATES)
    if outcome in ("walks too wide", "too wide") and answer["states"] > reference_limit:
        # Walks the kernel does not solve, in a chain it counted past what
        # the reference would take: no solver has it.
        raise TooManyStates(too_many_states(reference_limit))
    if outcome == "too many steps":
        raise NotExact("the progression takes more than 4096 steps")
    if outcome == "walks too wide":
        # The kernel's own budget of work, not a property of the chain: the
        # reference, with its own measure of such walks, decides.
        raise KernelDeclines(
            "the balance walks up and down over too many cents at one progression "
            "step for the kernel: a larger base unit, or a smaller goal or loss "
            "limit, makes the walk shorter"
        )
    if outcome == "never ends":
        raise NotExact("the chain has states that never end")
    if outcome in ("too wide", "unsupported"):
        # Amounts or spans the kernel does not hold: the reference may.
        raise KernelDeclines(answer["detail"] or outcome)
    raise NotExact(answer["detail"] or outcome)


def _prob(value: float) -> float:
    return float(min(1.0, max(0.0, value)))
