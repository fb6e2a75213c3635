"""Why a run stopped, told from what the table saw: the bets it settled, the
numbers that came, and the balance the engine drew after each of them.

The engine's outcome (Won, Lost, Tied, Table Limit) follows from the final
balance alone; the stop says which of the engine's stops ended the loop.
"""

from __future__ import annotations

from dataclasses import dataclass

from ..model.ledger import WINNING_SPOTS
from .stakes import Bounds, stake_at, stop_before

INTERRUPTED = "interrupted"
KINDS = ("goal", "loss floor", "table maximum", "nothing to stake", INTERRUPTED, "other")


@dataclass(frozen=True)
class Stop:
    kind: str  # one of KINDS
    detail: str

    def __str__(self) -> str:
        return self.detail


def spin_won(bets: dict, number: int) -> bool:
    """Whether a settled spin counts as won for the progression: a backed
    number came, or the backed even-money chance won."""
    return not bets.keys().isdisjoint(WINNING_SPOTS[number])


def progression_step(settled, balances_after, start) -> int:
    """The engine's progression step after the settled spins: back to 0 on a
    win that reaches a new peak, one up on a loss."""
    step, peak = 0, start
    for spin, balance in zip(settled, balances_after, strict=False):
        if spin_won(spin.bets, spin.number):
            if balance >= peak:
                peak, step = balance, 0
        else:
            step += 1
    return step


def stop_of(settings, settled, curve) -> Stop:
    """The stop that ended a finished run. `curve` is the engine's balance
    curve: the balance before each bet, then the final balance."""
    bounds = Bounds.of(settings)
    final = curve[-1] if curve else bounds.start
    # The stops after a spin come first: the engine tests them before it
    # plans the next stake.
    if final < bounds.floor:
        return Stop(
            "loss floor", f"balance {final:.2f} fell below the loss floor {bounds.floor:.2f}"
        )
    if final >= bounds.target:
        return Stop("goal", f"balance {final:.2f} reached the goal {bounds.target:.2f}")
    step = progression_step(settled, curve[1:], bounds.start)
    found = stop_before(final, stake_at(settings.base_unit, settings.progression, step), bounds)
    if found is not None:
        return Stop(*found)
    return Stop("other", "the engine stopped for a reason the table did not see")


def interrupted(spins: int) -> Stop:
    return Stop(INTERRUPTED, f"interrupted (Ctrl-C) after {spins} spins")
