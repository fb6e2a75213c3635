"""The stake plan that a live run follows, step by step of its progression,
computed as the engine computes it (Python floats, `round(x, 2)` at each
step), and the same plan as arrays for the chain explorer: what each step
stakes, what each outcome of a spin pays back, and which steps stop a run.
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np

from ..base.errors import NotExact
from ..model.ledger import half_back
from ..model.money import to_cents
from ..runs.stakes import Bounds, stake_at

ALWAYS_LA_PARTAGE = "Talvori Simulator"  # the engine counts it as la partage whatever the host says


@dataclass(frozen=True)
class Step:
    """What one progression step stakes and what each outcome pays, in cents."""

    bet: float  # total_bet as the engine holds it
    bet_c: int
    straight_c: int  # payout of a straight-up number other than zero
    chance_c: int  # payout of the even-money chance
    zero_c: int  # payout of zero
    stops: bool  # a table limit, or no stake now nor at any later step
    over_limit: bool = False  # the stake is over a table limit


class StakePlan:
    """The stake plan of each progression step, computed as the engine does."""

    def __init__(self, base_unit, progression, bounds: Bounds, spec) -> None:
        self.base_unit = base_unit
        self.prog = progression_list(progression)
        self.straight_max = bounds.straight_max
        self.chance_max = bounds.even_max
        self.la_partage = spec.la_partage or spec.name == ALWAYS_LA_PARTAGE
        self._steps: list[Step] = []

    def canonical(self, k: int) -> int:
        """Steps past the end of a progression that ends in 1.0 all stake the same."""
        last = len(self.prog) - 1
        return min(k, last) if self.prog[-1] == 1.0 else k

    def amounts(self, k: int):
        stake = stake_at(self.base_unit, self.prog, k)
        return stake.per_number, stake.even, stake.total

    def later_stakes(self, k: int) -> bool:
        """Whether some step after k stakes anything: decided by the steps to
        the end of the progression, or, when the last factor grows, by whether
        the base unit stakes at all."""
        if self.prog[-1] > 1.0:
            return self.base_unit > 0
        return any(self.amounts(j)[2] > 0 for j in range(k + 1, max(k + 1, len(self.prog)) + 1))

    def step(self, k: int) -> Step:
        while len(self._steps) <= k:
            self._steps.append(self._make(len(self._steps)))
        return self._steps[k]

    def _make(self, k: int) -> Step:
        per, ec, bet = self.amounts(k)
        # A stake over a limit (infinite and NaN stakes included) ends the run
        # before it is placed, whatever else holds.
        if (
            not round(float(per), 2) <= self.straight_max
            or not round(float(ec), 2) <= self.chance_max
        ):
            return Step(bet, 0, 0, 0, 0, True, True)
        if per < 0 or ec < 0:
            raise NotExact("a negative stake: the engine books stakes the table never receives")
        idle = not bet > 0 and not self.later_stakes(k)
        per_c, ec_c = to_cents(per), to_cents(ec)
        zero_back = half_back(ec_c) if self.la_partage and ec_c > 0 else 0
        return Step(bet, to_cents(bet), 36 * per_c, 2 * ec_c, 36 * per_c + zero_back, idle)


def progression_list(progression) -> list[float]:
    """The progression as the engine takes it from its `number` argument."""
    try:
        if isinstance(progression, (list, tuple)):
            values = [float(v) for v in progression]
        else:
            values = [float(progression)]
    except Exception:  # noqa: BLE001 - the engine falls back to 2.0 for anything
        values = [2.0]
    values = [v for v in values if v > 0]
    return values or [2.0]


class StepTable:
    """The plan's steps as arrays, extended as deeper steps are reached."""

    def __init__(self, plan: StakePlan) -> None:
        self.plan = plan
        self.size = 0
        self.upto(0)

    def upto(self, k: int) -> StepTable:
        if k < self.size:
            return self
        size = max(k + 1, 2 * self.size)
        steps = [self.plan.step(i) for i in range(size)]
        self.bet = np.array([float(s.bet) for s in steps])
        self.bet_c = np.array([s.bet_c for s in steps], dtype=np.int64)
        self.straight_c = np.array([s.straight_c for s in steps], dtype=np.int64)
        self.chance_c = np.array([s.chance_c for s in steps], dtype=np.int64)
        self.zero_c = np.array([s.zero_c for s in steps], dtype=np.int64)
        self.stops = np.array([s.stops for s in steps], dtype=bool)
        self.over_limit = np.array([s.over_limit for s in steps], dtype=bool)
        self.after = np.array([self.plan.canonical(i + 1) for i in range(size)], dtype=np.int64)
        # Cents staked on the seventeen numbers and on the even-money chance.
        self.numbers_c = 17 * (self.straight_c // 36)
        self.chance_stake_c = self.chance_c // 2
        self.size = size
        return self
