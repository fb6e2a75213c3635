"""The engine's stake plan and its limits, computed the way the engine does
(Python floats, `round(x, 2)` at each step), so that the tool can tell before
a run what it will stake and, after it, why it stopped."""

from __future__ import annotations

import itertools
import math
import sys
from collections.abc import Iterator
from dataclasses import dataclass

from ..model import casino as casino_mod
from ..model.table import LIMIT_KINDS

# The largest stake the tool can count: its amount in cents is still a float.
LARGEST_STAKE = sys.float_info.max / 100
NUMBERS = 17  # the rule backs seventeen numbers straight up
EVEN_UNITS = 18.0  # and one even-money chance with eighteen base units


def cumulative_factor(progression, step: int) -> float:
    """The stake factor after `step` losses: the factors multiplied in order,
    the last one repeated past the end."""
    factor = 1.0
    for i in range(step):
        factor *= progression[min(i, len(progression) - 1)]
    return factor


@dataclass(frozen=True)
class Stake:
    per_number: float
    even: float
    total: float

    @property
    def nothing(self) -> bool:
        return self.total <= 0

    @property
    def countable(self) -> bool:
        """Whether every part of the stake is an amount the tool can count
        in cents: a factor large enough makes it infinite, or too large for
        its cents to be a number, which no table or ledger can hold."""
        parts = (self.per_number, self.even, self.total)
        return all(math.isfinite(v) and abs(v) <= LARGEST_STAKE for v in parts)


def stake_at(base_unit, progression, step: int) -> Stake:
    return stake_of(base_unit, cumulative_factor(progression, step))


def stakes(base_unit, progression) -> Iterator[Stake]:
    """The stake after 0, 1, 2, ... losses in a row, each factor multiplied
    in as cumulative_factor multiplies it, one step at a time."""
    factor = 1.0
    for step in itertools.count():
        yield stake_of(base_unit, factor)
        factor *= progression[min(step, len(progression) - 1)]


def stake_of(base_unit, factor: float) -> Stake:
    """The engine's stakes at a step whose stake factor is `factor`."""
    per_number = round(base_unit * factor, 2)
    even = round((base_unit * EVEN_UNITS) * factor, 2)
    total = round(round(per_number * NUMBERS, 2) + even, 2)
    return Stake(per_number, even, total)


@dataclass(frozen=True)
class Bounds:
    """The balances and limits a run plays within, rounded as the engine does."""

    start: float
    target: float
    floor: float
    straight_max: int | float  # the table's maximum stakes, as its spec gives them
    even_max: int | float

    @classmethod
    def of(cls, settings) -> Bounds:
        start = round(settings.balance, 2)
        limits = dict(zip(LIMIT_KINDS, casino_mod.TABLES[settings.table].max_bets, strict=True))
        return cls(
            start,
            start + round(settings.goal, 2),
            start - round(settings.loss_limit, 2),
            limits["straight_up"],
            limits["even_chance"],
        )


def stop_test(balance, stake: Stake, bounds: Bounds) -> str | None:
    """Which of the engine's stops before a bet holds first at `balance` with
    `stake`, in the engine's order: "loss floor", "goal", "straight-up
    maximum", "even-money maximum" or "nothing to stake"; None when it bets."""
    if balance - stake.total < bounds.floor:
        return "loss floor"
    if balance >= bounds.target:
        return "goal"
    if round(float(stake.per_number), 2) > bounds.straight_max:
        return "straight-up maximum"
    if round(float(stake.even), 2) > bounds.even_max:
        return "even-money maximum"
    if stake.nothing:
        return "nothing to stake"
    return None


def always_stops(stake: Stake, bounds: Bounds) -> bool:
    """Whether the run stops before this stake whatever its balance: the
    stake is over a table maximum, has rounded to nothing, or is more than
    the whole way from the goal down to the loss floor (a balance below the
    goal less the stake is below the floor; one at the goal stops there)."""
    return (
        stake.nothing
        or stake.total > bounds.target - bounds.floor
        or round(float(stake.per_number), 2) > bounds.straight_max
        or round(float(stake.even), 2) > bounds.even_max
    )


def _cents(amount) -> int:
    """The amount to the nearest cent (the floor itself may be a float a
    hair off its cents, as 60.1 - 50.2 is)."""
    return round(float(amount) * 100)


def stop_before(balance, stake: Stake, bounds: Bounds):
    """The engine's stop before a bet at `balance` with `stake`, as (kind,
    detail), or None when it bets."""
    test = stop_test(balance, stake, bounds)
    if test == "loss floor":
        left = balance - stake.total
        if _cents(balance) - _cents(stake.total) >= _cents(bounds.floor):
            # Not below in cents: the float subtraction fell a hair short.
            return (
                "loss floor",
                f"in floating point the balance {balance:.2f} less the next stake "
                f"{stake.total:.2f} is {left!r}, a hair below the loss floor "
                f"{bounds.floor:.2f} (not below it in cents): the engine stops there",
            )
        return (
            "loss floor",
            f"the next stake {stake.total:.2f} would take the balance "
            f"{balance:.2f} below the loss floor {bounds.floor:.2f}",
        )
    if test == "goal":
        return ("goal", f"balance {balance:.2f} reached the goal {bounds.target:.2f}")
    if test == "straight-up maximum":
        return (
            "table maximum",
            f"the straight-up stake {stake.per_number:.2f} is over the "
            f"table's maximum {bounds.straight_max}",
        )
    if test == "even-money maximum":
        return (
            "table maximum",
            f"the even-money stake {stake.even:.2f} is over the table's maximum {bounds.even_max}",
        )
    if test == "nothing to stake":
        return ("nothing to stake", "the stake has rounded to nothing")
    return None
