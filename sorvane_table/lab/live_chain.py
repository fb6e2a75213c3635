"""Exact odds of the strategy that `play` plays, on a simulated table.

What a spin of a live run does to the balance, the progression step and the
peak depends on those three alone. The bet rule always backs zero and sixteen
straight-up numbers of one even-money group together with the opposite
group, so whatever the last number was, a spin has four kinds of outcome:
a straight-up number other than zero (16 of 37 pockets), the even-money
chance (18), zero (1: the straight-up zero, plus half the even-money stake
back on a la partage table) and one of the two numbers backed by neither (2).
The stake of each step follows from the progression; a won spin goes back to
step 0 only when it reaches the peak. The run is therefore a Markov chain over
(balance, step, peak), with the money in whole cents as the table pays it and
the engine books it.

Every comparison (the stops, the outcome) is made on the very values the
engine compares, in Python's arithmetic; stakes are the engine's rounded
amounts. Settings the chain cannot follow to the cent (amounts too large for
floats to keep cents, a loss limit beyond the balance or a negative stake,
which the table would not take as the engine books them, a run that may never
end, a chain too large) give no exact odds, with the reason.
"""

from __future__ import annotations

import math
from dataclasses import dataclass

import numpy as np

from ..base.progress import Status
from ..model import casino as casino_mod
from ..model.ledger import half_back
from ..model.money import to_cents
from ..runs.stakes import Bounds, stake_at
from .absorbing import ChainError, solve

POCKETS = 37
NUMBER_HITS = 16  # straight-up numbers other than zero
CHANCE_HITS = 18  # the even-money chance
MISSES = 2  # the two numbers backed by neither bet
ALWAYS_LA_PARTAGE = "Talvori Simulator"  # the engine counts it as la partage whatever the host says
MAX_STATES = 1_000_000
LARGEST_AMOUNT = 1e11  # floats keep every cent of amounts up to this, with room to spare
LONGEST_EXPECTED_RUN = 1e9  # spins; beyond this a run practically never ends


class NotExact(Exception):
    """These settings cannot be followed to the cent by the chain."""


@dataclass(frozen=True)
class LiveOdds:
    won: float
    lost: float
    tied: float
    table_limit: float
    below_start: float  # final balance below the starting balance
    expected_final: float  # money, the mean final balance
    expected_spins: float  # settled bets per run
    states: int  # transient states of the chain
    start: float  # the starting balance, rounded as the engine rounds it

    @property
    def expected_profit(self) -> float:
        return self.expected_final - self.start


@dataclass(frozen=True)
class _Step:
    bet: float  # total_bet as the engine holds it
    bet_c: int
    straight_c: int  # payout of a straight-up number other than zero
    chance_c: int  # payout of the even-money chance
    zero_c: int  # payout of zero
    stops: bool  # a table limit, or no stake now nor at any later step


class _Plan:
    """The stake plan of each progression step, computed as the engine does."""

    def __init__(self, base_unit, progression, bounds: Bounds, spec) -> None:
        self.base_unit = base_unit
        self.prog = _prog_list(progression)
        self.straight_max = bounds.straight_max
        self.chance_max = bounds.even_max
        self.la_partage = spec.la_partage or spec.name == ALWAYS_LA_PARTAGE
        self._steps: list[_Step] = []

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

    def step(self, k: int) -> _Step:
        while len(self._steps) <= k:
            self._steps.append(self._make(len(self._steps)))
        return self._steps[k]

    def _make(self, k: int) -> _Step:
        per, ec, bet = self.amounts(k)
        # A stake over a limit (infinite and NaN stakes included) ends the run
        # before it is placed, whatever else holds.
        if (
            not round(float(per), 2) <= self.straight_max
            or not round(float(ec), 2) <= self.chance_max
        ):
            return _Step(bet, 0, 0, 0, 0, True)
        if per < 0 or ec < 0:
            raise NotExact("a negative stake: the engine books stakes the table never receives")
        idle = not bet > 0 and not self.later_stakes(k)
        per_c, ec_c = to_cents(per), to_cents(ec)
        zero_back = half_back(ec_c) if self.la_partage and ec_c > 0 else 0
        return _Step(bet, to_cents(bet), 36 * per_c, 2 * ec_c, 36 * per_c + zero_back, idle)


def _prog_list(progression) -> list[float]:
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


def live_odds(settings, max_states: int = MAX_STATES, status: Status | None = None) -> LiveOdds:
    """Exact odds of one live run with `settings` on its simulated table.
    Raises NotExact with the reason when the chain cannot follow the run to
    the cent."""
    bounds = Bounds.of(settings)
    ib, floor, target = bounds.start, bounds.floor, bounds.target
    for amount in (ib, round(settings.goal, 2), round(settings.loss_limit, 2)):
        if not math.isfinite(amount) or abs(amount) > LARGEST_AMOUNT:
            raise NotExact(f"the amount {amount!r} is beyond what floats keep to the cent")
    if floor < 0:
        raise NotExact(
            "the loss limit is larger than the balance: the table would refuse "
            "stakes the engine books"
        )
    plan = _Plan(
        settings.base_unit, settings.progression, bounds, casino_mod.TABLES[settings.table]
    )
    chain = _Chain(plan, ib, floor, target, max_states, status)
    x = chain.solve()
    start = float(ib)
    return LiveOdds(
        won=_prob(x[0]),
        lost=_prob(x[1]),
        tied=_prob(x[2]),
        table_limit=_prob(x[3]),
        below_start=_prob(x[4]),
        expected_final=float(x[5]) / 100,
        expected_spins=float(x[6]),
        states=chain.states,
        start=start,
    )


def live_exact_or_reason(settings, **kwargs):
    """(LiveOdds, None), or (None, why the odds cannot be exact)."""
    try:
        return live_odds(settings, **kwargs), None
    except NotExact as exc:
        return None, str(exc)


def _prob(value) -> float:
    return float(min(1.0, max(0.0, value)))


class _Chain:
    """The reachable states of a run, found breadth first from the start."""

    OUTCOME_COLUMNS = 5  # won, lost, tied, table limit, below start

    def __init__(self, plan: _Plan, ib, floor, target, max_states, status) -> None:
        self.plan = plan
        self.ib, self.floor, self.target = ib, floor, target
        self.ib_c = to_cents(ib)
        self.max_states = max_states
        self.status = status
        self.states = 0
        self._endings: dict[int, tuple] = {}

    def ending(self, b_c: int) -> tuple:
        """The outcome columns and the final balance of a run ending at b_c."""
        found = self._endings.get(b_c)
        if found is None:
            b = b_c / 100
            won = b >= self.target
            lost = not won and b < self.floor
            tied = not won and not lost and b == self.ib
            found = (
                float(won),
                float(lost),
                float(tied),
                float(not (won or lost or tied)),
                float(b_c < self.ib_c),
                float(b_c),
            )
            self._endings[b_c] = found
        return found

    def stops_before(self, b_c: int, k: int) -> bool:
        """The stops before betting, at balance b_c and step k. The engine's
        balance is the float nearest to b_c / 100 (or the equal int it
        started with), so the comparisons are made on that value."""
        s = self.plan.step(k)
        b = b_c / 100
        return b - s.bet < self.floor or b >= self.target or s.stops

    def solve(self) -> np.ndarray:
        p_miss = MISSES / POCKETS
        p_number, p_chance, p_zero = (NUMBER_HITS / POCKETS, CHANCE_HITS / POCKETS, 1 / POCKETS)
        if self.stops_before(self.ib_c, 0):
            return np.array(self.ending(self.ib_c) + (0.0,))
        start = (self.ib_c, 0, self.ib_c)
        index = {start: 0}
        queue = [start]
        rows, cols, probs = [], [], []  # transitions among states
        end_rows, end_cents, end_probs = [], [], []  # transitions into endings
        floor, target = self.floor, self.target
        plan, stops_before, max_states = self.plan, self.stops_before, self.max_states
        # step k -> (stake, the step after a loss, (chance, payout) of each hit)
        steps: dict[int, tuple[int, int, tuple[tuple[float, int], ...]]] = {}
        i = 0
        while i < len(queue):
            b_c, k, peak = queue[i]
            step = steps.get(k)
            if step is None:
                s = plan.step(k)
                step = steps[k] = (
                    s.bet_c,
                    plan.canonical(k + 1),
                    ((p_number, s.straight_c), (p_chance, s.chance_c), (p_zero, s.zero_c)),
                )
            bet_c, after_loss, hits = step
            d = b_c - bet_c
            moves = [(p_miss, (d, after_loss, peak))]
            for p, paid in hits:
                nb = d + paid
                moves.append((p, (nb, 0, nb) if nb >= peak else (nb, k, peak)))
            for p, key in moves:
                j = index.get(key)
                if j is None:
                    nb = key[0]
                    v = nb / 100
                    if v < floor or v >= target or stops_before(nb, key[1]):
                        j = -1 - nb  # an ending, known by its balance
                    else:
                        j = len(queue)
                        if j >= max_states:
                            raise NotExact(f"the chain has more than {max_states:,} states")
                        queue.append(key)
                    index[key] = j
                if j >= 0:
                    rows.append(i)
                    cols.append(j)
                    probs.append(p)
                else:
                    end_rows.append(i)
                    end_cents.append(-1 - j)
                    end_probs.append(p)
            i += 1
            if self.status is not None and i % 4096 == 0:
                self.status.update(f"{i:,} of {len(queue):,} states found")
        self.states = n = len(queue)
        rhs = np.zeros((n, self.OUTCOME_COLUMNS + 2))
        rhs[:, -1] = 1.0  # one settled spin per state visited
        balances, which = np.unique(np.array(end_cents, dtype=np.int64), return_inverse=True)
        endings = np.array([self.ending(int(c)) for c in balances]).reshape(-1, 6)
        np.add.at(
            rhs[:, :-1],
            np.array(end_rows, dtype=np.int64),
            np.array(end_probs)[:, None] * endings[which],
        )
        try:
            x = solve(n, rows, cols, probs, rhs)
        except ChainError as exc:
            raise NotExact(str(exc)) from None
        if x[0, 6] > LONGEST_EXPECTED_RUN:
            raise NotExact(f"a run takes {x[0, 6]:.3g} spins on average: practically never ends")
        return x[0]
