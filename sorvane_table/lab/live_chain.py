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
from dataclasses import dataclass, field

import numpy as np

from ..base.errors import ChainError, NoExactOdds, NotExact, TooManyStates, TooWide
from ..base.progress import Status
from ..model import casino as casino_mod
from ..model.ledger import half_back
from ..model.money import to_cents
from ..model.wheel import POCKETS
from ..runs.stakes import Bounds, stake_at
from ..runs.stop import KINDS
from . import solvers
from .distribution import spread
from .key_index import KeyIndex
from .limits import MAX_STATES, REFERENCE_MAX_STATES
from .outcome_chain import solve_outcomes

NUMBER_HITS = 16  # straight-up numbers other than zero
CHANCE_HITS = 18  # the even-money chance
MISSES = 2  # the two numbers backed by neither bet
# The chances of a spin's outcomes, in the order of a state's successors.
SPIN_CHANCES = (MISSES / POCKETS, NUMBER_HITS / POCKETS, CHANCE_HITS / POCKETS, 1 / POCKETS)
ALWAYS_LA_PARTAGE = "Talvori Simulator"  # the engine counts it as la partage whatever the host says
_SAMPLED_LEVELS = 17  # levels explored alone to tell a chain too large
_LEVEL_PIECE = 1 << 14  # states of a level whose successors are found at a time
LARGEST_AMOUNT = 1e11  # floats keep every cent of amounts up to this, with room to spare
LONGEST_EXPECTED_RUN = 1e9  # spins; beyond this a run practically never ends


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
    staked_numbers: float = 0.0  # money, the mean total staked straight up
    staked_chance: float = 0.0  # money, the mean total staked on the even-money chance
    la_partage: bool = False  # zero returns half the even-money stake
    # Every final balance (money, ascending) with its exact chance.
    final_balances: tuple[tuple[float, float], ...] = ()
    # The exact chance of each stop that ends a run, by its name in STOPS.
    stops: dict[str, float] = field(default_factory=dict)

    @property
    def expected_profit(self) -> float:
        return self.expected_final - self.start

    @property
    def profit_sd(self) -> float:
        """The standard deviation of the profit per run (of the final
        balance), from the exact distribution of the final balance."""
        return spread(self.final_balances)

    @property
    def staked(self) -> float:
        return self.staked_numbers + self.staked_chance

    @property
    def number_edge(self) -> float:
        """The house's share of a straight-up stake: 36/37 comes back on average."""
        return 1 / POCKETS

    @property
    def chance_edge(self) -> float:
        """The house's share of an even-money stake: half of the 1/37 it keeps
        on zero comes back where la partage returns half."""
        return 1 / (2 * POCKETS) if self.la_partage else 1 / POCKETS

    @property
    def house_take(self) -> float:
        """The expected loss that the edges give: each spin is a fair game less
        the edge on each stake, so over a run it is the edges times the
        expected totals staked."""
        return self.staked_numbers * self.number_edge + self.staked_chance * self.chance_edge


@dataclass(frozen=True)
class _Step:
    bet: float  # total_bet as the engine holds it
    bet_c: int
    straight_c: int  # payout of a straight-up number other than zero
    chance_c: int  # payout of the even-money chance
    zero_c: int  # payout of zero
    stops: bool  # a table limit, or no stake now nor at any later step
    over_limit: bool = False  # the stake is over a table limit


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
            return _Step(bet, 0, 0, 0, 0, True, True)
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


# The stops a run of the chain ends by, as `play` names them.
STOPS = KINDS[:4]
_GOAL, _LOSS_FLOOR, _TABLE_MAXIMUM, _NOTHING = range(4)
assert STOPS == ("goal", "loss floor", "table maximum", "nothing to stake")


def live_odds(
    settings,
    max_states: int = MAX_STATES,
    status: Status | None = None,
    solver: str = "auto",
) -> LiveOdds:
    """Exact odds of one live run with `settings` on its simulated table,
    by the solver asked (see `solvers`). Raises NoExactOdds (NotExact,
    TooManyStates, ChainError) with the reason when the chain cannot follow
    the run to the cent."""
    return solvers.answer(
        solver,
        lambda kernel: solvers.entry(kernel, "live_odds")(
            settings, max_states=max_states, status=status
        ),
        lambda: reference_odds(settings, min(max_states, REFERENCE_MAX_STATES), status),
    )


def reference_odds(settings, max_states: int, status: Status | None = None) -> LiveOdds:
    """The SciPy reference's answer of `live_odds`."""
    chain = chain_of(settings, max_states, status)
    solved = chain.solve()
    x = solved.totals
    start = float(chain.ib)
    return LiveOdds(
        won=_prob(x["won"]),
        lost=_prob(x["lost"]),
        tied=_prob(x["tied"]),
        table_limit=_prob(x["table_limit"]),
        below_start=_prob(x["below_start"]),
        expected_final=x["final_c"] / 100,
        expected_spins=x["spins"],
        states=chain.states,
        start=start,
        staked_numbers=x["numbers_c"] / 100,
        staked_chance=x["chance_c"] / 100,
        la_partage=chain.plan.la_partage,
        final_balances=solved.final_balances,
        stops=solved.stops,
    )


def chain_of(settings, max_states: int = MAX_STATES, status: Status | None = None) -> _Chain:
    """The chain of a live run with `settings`, not yet explored. Raises
    NotExact for amounts it cannot follow to the cent."""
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
    return _Chain(plan, ib, floor, target, max_states, status)


def live_exact_or_reason(settings, **kwargs):
    """(LiveOdds, None), or (None, why the odds cannot be exact)."""
    try:
        return live_odds(settings, **kwargs), None
    except NoExactOdds as exc:
        return None, str(exc)


def _solving(status: Status | None):
    """What tells `status` how far the solve has come."""
    if status is None:
        return None
    return lambda done, n: status.update(f"solving the chain: {done:,} of {n:,} states")


def _prob(value) -> float:
    return float(min(1.0, max(0.0, value)))


# What a run collects, by name: the columns of an ending (what a run ending
# at a balance scores), then the rewards of each spin.
ENDING_COLUMNS = ("won", "lost", "tied", "table_limit", "below_start", "final_c")
REWARD_COLUMNS = ("spins", "numbers_c", "chance_c")


@dataclass(frozen=True)
class Solved:
    totals: dict[str, float]  # ENDING_COLUMNS and REWARD_COLUMNS from the start
    final_balances: tuple[tuple[float, float], ...]  # money, ascending, with its chance
    stops: dict[str, float]  # the chance of each of STOPS

    @classmethod
    def of(cls, totals, ending_cents, ending_kinds, chances) -> Solved:
        """From the totals and the chance of each ending (its balance in
        cents and its stop)."""
        named = {
            name: float(v) for name, v in zip(ENDING_COLUMNS + REWARD_COLUMNS, totals, strict=True)
        }
        cents, at = np.unique(np.asarray(ending_cents, dtype=np.int64), return_inverse=True)
        by_balance = np.bincount(at.reshape(-1), weights=chances, minlength=cents.size)
        by_stop = np.bincount(np.asarray(ending_kinds), weights=chances, minlength=len(STOPS))
        return cls(
            named,
            tuple((int(c) / 100, _prob(p)) for c, p in zip(cents, by_balance, strict=True)),
            {name: _prob(p) for name, p in zip(STOPS, by_stop, strict=True)},
        )


class _Chain:
    """The reachable states of a run, found breadth first from the start a
    whole level at a time, numbered in the order a queue would find them."""

    OUTCOME_COLUMNS = 5  # won, lost, tied, table limit, below start
    MOST_STEPS = 1 << 12  # progression steps a state's key has room for

    def __init__(self, plan: _Plan, ib, floor, target, max_states, status) -> None:
        self.plan = plan
        self.ib, self.floor, self.target = ib, floor, target
        self.ib_c = to_cents(ib)
        self.max_states = max_states
        self.status = status
        self.states = 0
        self._endings: dict[int, tuple] = {}
        self._table = _StepTable(plan)
        self._ups: list | None = None  # a level alone: how far its runs climb out of it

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

    def stop_kinds(self, b_c: np.ndarray, k: np.ndarray) -> np.ndarray:
        """Which of STOPS ends a run at balances b_c (cents) before step k,
        as `play` tells them: the loss floor or the goal that the balance
        crossed, then the engine's tests before a bet."""
        t = self._table.upto(int(k.max(initial=0)))
        v = b_c / 100
        return np.select(
            [
                v < self.floor,
                v >= self.target,
                v - t.bet[k] < self.floor,
                t.over_limit[k],
            ],
            [_LOSS_FLOOR, _GOAL, _LOSS_FLOOR, _TABLE_MAXIMUM],
            _NOTHING,
        )

    def solve(self) -> Solved:
        """The expected outcome columns, final balance (cents), settled
        spins and cents staked on the numbers and on the chance, from the
        start; the chance of each final balance and of each stop."""
        if self.stops_before(self.ib_c, 0):
            kind = self.stop_kinds(np.array([self.ib_c]), np.zeros(1, dtype=np.int64))
            return Solved.of(self.ending(self.ib_c) + (0.0, 0.0, 0.0), [self.ib_c], kind, [1.0])
        successors, steps, ends = self.explore()
        ends_c, ends_kind = ends // len(STOPS), ends % len(STOPS)
        table = self._table
        endings = np.array([self.ending(int(c)) for c in ends_c]).reshape(-1, 6)
        used = int(steps.max()) + 1
        rewards = np.column_stack(
            [np.ones(used), table.numbers_c[:used], table.chance_stake_c[:used]]
        ).astype(float)
        solution = self.solved(
            successors, endings, steps, rewards, progress=_solving(self.status), ending_chances=True
        )
        assert solution.ending_chances is not None
        solved = Solved.of(solution.totals, ends_c, ends_kind, solution.ending_chances)
        spins = solved.totals["spins"]
        if spins > LONGEST_EXPECTED_RUN:
            raise NotExact(f"a run takes {spins:.3g} spins on average: practically never ends")
        return solved

    def explore(self):
        """The chain explored (see _explore), after the quick refusal of a
        chain surely too large."""
        if self.surely_too_large():
            raise TooManyStates(self._too_many())
        return self._explore()

    @staticmethod
    def solved(successors, ending_values, steps, rewards, **options):
        """solve_outcomes on a spin's four outcomes, its refusals told as
        the live chain's."""
        try:
            return solve_outcomes(
                successors, SPIN_CHANCES, ending_values, steps, rewards, **options
            )
        except TooWide:
            # The live chain's cycles that LU orders in a band are walks of
            # the balance up and down below a peak at one progression step.
            raise NotExact(
                "the balance walks up and down over too many cents at one progression "
                "step for the chain to be solved: a larger base unit, or a smaller "
                "goal or loss limit, makes the walk shorter"
            ) from None
        except TooManyStates:
            raise
        except ChainError as exc:
            raise NotExact(str(exc)) from None

    def surely_too_large(self) -> bool:
        """Whether the chain has more states than it may, told from a few of
        its levels explored alone, before the memory for all of them is
        spent. A level is a peak of the balance and the states below it that
        have not climbed above it since; levels grow with their peak, as the
        loss floor lies further below, so the levels sampled bound those
        above them from below."""
        first, ups = self._level(self.ib_c)
        if not ups.size:
            return False  # one level, explored within the limit
        step = int(np.gcd.reduce(ups))  # the peaks lie this many cents apart
        last = (math.ceil(self.target * 100) - self.ib_c) // step
        while last > 0 and (self.ib_c + last * step) / 100 >= self.target:
            last -= 1
        top = self._level(self.ib_c + last * step)[0]
        if (last + 1) * top <= self.max_states:
            return False  # not even every peak at its largest level is too many
        at = np.unique(np.round(np.linspace(0, last, _SAMPLED_LEVELS)).astype(np.int64))
        sizes = [first] + [self._level(self.ib_c + j * step)[0] for j in at[1:-1]] + [top]
        least = sum(int(at[i + 1] - at[i]) * sizes[i] for i in range(len(at) - 1)) + top
        return least > self.max_states

    def _level(self, peak_c: int):
        """The states of the level at peak_c, and how far up its runs climb
        when they leave it."""
        if self.stops_before(peak_c, 0):
            return 0, np.zeros(0, dtype=np.int64)
        level = _Chain(self.plan, self.ib, self.floor, self.target, self.max_states, None)
        level._table = self._table
        level._ups = []
        level._explore(peak_c)
        ups = np.unique(np.concatenate(level._ups))
        return level.states, ups[ups > 0]

    def _explore(self, start_c: int | None = None):
        """The four successors of every state (a state's number, or -1 - e for
        the e-th ending), each state's progression step, and the endings
        (each balance in cents times len(STOPS), plus its stop). From
        start_c alone, a level: a climb above it ends the run there."""
        floor, target = self.floor, self.target
        lo = math.floor(floor * 100) - 2  # no state below this balance (cents)
        top = math.ceil(target * 100) + 2  # nor at or above this one, nor its peak
        spans = (top - lo, self.MOST_STEPS, top - self.ib_c + 1)
        if spans[0] * spans[1] * spans[2] >= 1 << 62:
            raise NotExact(
                "the goal and loss limit span too many cents for the chain: "
                "a smaller goal or loss limit, or a larger base unit"
            )
        self._width, self._steps_wide, self._lo = spans[0], spans[1], lo
        self._index, self._ending_index = KeyIndex(), KeyIndex()
        # What each piece of a level found: successors, steps, ending balances.
        self._found: list[np.ndarray] = []
        self._step_parts: list[np.ndarray] = []
        self._end_parts: list[np.ndarray] = []
        start_c = self.ib_c if start_c is None else start_c
        self._index.numbers(self._keys(np.array([start_c]), np.zeros(1), np.array([start_c])))
        b = np.array([start_c], dtype=np.int64)
        k = np.zeros(1, dtype=np.int64)
        peak = b.copy()
        while b.size:
            # A level a piece at a time, so that its work arrays stay small;
            # the states are numbered in the same order all the same.
            found = [
                self._successors(
                    b[s : s + _LEVEL_PIECE], k[s : s + _LEVEL_PIECE], peak[s : s + _LEVEL_PIECE]
                )
                for s in range(0, b.size, _LEVEL_PIECE)
            ]
            b, k, peak = (np.concatenate(part) for part in zip(*found, strict=True))
            if self.status is not None:
                self.status.update(f"{self._index.count:,} states found")
        self.states = self._index.count
        self._index.release()
        self._ending_index.release()
        successors = np.concatenate(self._found)
        self._found = []
        return successors, np.concatenate(self._step_parts), np.concatenate(self._end_parts)

    def _too_many(self) -> str:
        return (
            f"the chain has more than {self.max_states:,} states: a larger base "
            "unit, or a smaller balance, goal or loss limit, makes it smaller"
        )

    def _keys(self, b, k, peak):
        return ((peak - self.ib_c) * self._steps_wide + k) * self._width + (b - self._lo)

    def _successors(self, b, k, peak):
        """Number the successors of the states (b, k, peak), each new state
        once; returns the new states."""
        floor, target, table = self.floor, self.target, self._table
        self._step_parts.append(k.astype(np.int16))
        t = table.upto(int(k.max()) + 1)
        d = b - t.bet_c[k]
        nb = np.column_stack([d, d + t.straight_c[k], d + t.chance_c[k], d + t.zero_c[k]])
        reset = nb >= peak[:, None]
        reset[:, 0] = False
        nk = np.where(reset, 0, k[:, None])
        nk[:, 0] = t.after[k]
        npk = np.where(reset, nb, peak[:, None])
        nb, nk, npk = nb.ravel(), nk.ravel(), npk.ravel()
        if int(nk.max()) >= self.MOST_STEPS:
            raise NotExact(f"the progression takes more than {self.MOST_STEPS} steps")
        t = table.upto(int(nk.max()))
        v = nb / 100
        ends = (v < floor) | (v >= target) | (v - t.bet[nk] < floor) | t.stops[nk]
        if self._ups is not None:
            up = npk - peak.repeat(4)
            self._ups.append(np.unique(up))
            ends |= up > 0
        succ = np.empty(nb.size, dtype=np.int32)
        goes = np.flatnonzero(~ends)
        numbers, first = self._index.numbers(self._keys(nb[goes], nk[goes], npk[goes]))
        if self._index.count > self.max_states:
            raise TooManyStates(self._too_many())
        succ[goes] = numbers
        stop = np.flatnonzero(ends)
        # An ending is a final balance and the stop that ended the run there.
        end_keys = nb[stop] * len(STOPS) + self.stop_kinds(nb[stop], nk[stop])
        end_numbers, end_first = self._ending_index.numbers(end_keys)
        self._end_parts.append(end_keys[end_first])
        succ[stop] = -1 - end_numbers
        self._found.append(succ.reshape(-1, 4))
        new = goes[first]
        return nb[new], nk[new], npk[new]


class _StepTable:
    """The plan's steps as arrays, extended as deeper steps are reached."""

    def __init__(self, plan: _Plan) -> None:
        self.plan = plan
        self.size = 0
        self.upto(0)

    def upto(self, k: int) -> _StepTable:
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
