"""The largest total stake a live run can place before it stops, and the
exact chance that a run places it.

The stakes follow the progression step alone, so the largest stake is that
of the deepest-staking step any state of the run's chain bets at. The chance
that a run places it is a hitting probability: the states that bet it are
made absorbing, and the chain is solved for the chance of reaching them
(Kemeny and Snell, Finite Markov Chains, 1960, ch. III).
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np

from ..base.progress import Status
from . import solvers
from .limits import MAX_STATES, REFERENCE_MAX_STATES
from .live_chain import chain_of


@dataclass(frozen=True)
class LargestStake:
    stake: float  # money: the largest total stake a run can place (0.0: none ever bets)
    step: int  # the first progression step that stakes it
    chance: float  # that a run places it (1.0 where no run bets: each "places" nothing)
    states: int  # transient states of the run's chain


def largest_stake_odds(
    settings,
    max_states: int = MAX_STATES,
    status: Status | None = None,
    solver: str = "auto",
) -> LargestStake:
    """The largest stake of a live run with `settings` and the exact chance
    that a run places it, by the solver asked (see `solvers`). Raises
    NoExactOdds as `live_odds` does."""
    return solvers.answer(
        solver,
        lambda kernel: solvers.entry(kernel, "largest_stake_odds")(
            settings, max_states=max_states, status=status
        ),
        lambda: reference_largest_stake(settings, min(max_states, REFERENCE_MAX_STATES), status),
    )


def reference_largest_stake(settings, max_states: int, status: Status | None = None):
    """The SciPy reference's answer of `largest_stake_odds`."""
    chain = chain_of(settings, max_states, status)
    if chain.stops_before(chain.ib_c, 0):
        return LargestStake(0.0, 0, 1.0, 0)
    successors, steps, ends = chain.explore()
    table = chain._table.upto(int(steps.max()))
    bet_c = table.bet_c[steps]
    largest = int(bet_c.max())
    step = int(steps[np.flatnonzero(bet_c == largest)].min())
    stake = float(table.bet[step])
    if bet_c[0] == largest:  # the first bet is the largest
        return LargestStake(stake, step, 1.0, chain.states)
    # Every step into a state that bets the largest stake ends in "hit".
    places = bet_c == largest
    hit = -1 - len(ends)
    into = np.zeros(successors.shape, dtype=bool)
    alive = successors >= 0
    into[alive] = places[successors[alive]]
    cut = np.where(into, hit, successors).astype(np.int32)
    values = np.zeros((len(ends) + 1, 1))
    values[-1] = 1.0
    solution = chain.solved(cut, values, np.zeros(len(steps), dtype=np.int8), np.zeros((1, 1)))
    return LargestStake(stake, step, float(min(1.0, max(0.0, solution.totals[0]))), chain.states)
