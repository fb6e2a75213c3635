"""What any staking can do at a table, for a goal and a loss limit.

The ceiling: the table never pays more than it takes on average, so the
balance is a supermartingale whatever is staked; a run that stops at the
goal or when the next stake would cross the loss floor ends at or above the
floor, and optional stopping gives P(goal) <= loss limit / (goal + loss
limit).

The best staking: the largest chance of reaching the goal that any staking
reaches at this table, where each spin stakes a whole number of cents on the
even-money chance or on one number, within the table's maxima, never more
than the balance holds above the loss floor, with la partage where the table
plays it. It is the value of a Markov decision problem over the balance in
cents, solved exactly by policy iteration: each policy's chances from a
sparse linear system, then every stake tried at every balance at once
(vectorised over balances), until no stake improves any balance by more
than 1e-12. Between two such passes over every stake, cheap improvements
that try only the stakes of nearby balances (near_stakes.py) carry most of
the changes, with a few sweeps of the equations each: a pass over every
stake costs about W * W / 4 stakes and is made a few times instead of once
an improvement. Bold play on the even-money chance (stake what reaches the goal,
or everything above the floor) starts it; Dubins and Savage showed it best
where the even-money chance is the only bet and no limit binds.

Flat betting, one base unit on the even-money chance every spin, is the
baseline: the gambler's ruin closed form where zero takes the whole stake,
its chain over the balance where la partage returns half.

References: L. E. Dubins and L. J. Savage, How to Gamble If You Must (1965),
ch. 5; S. M. Ross, Dynamic programming and gambling models, Adv. Appl. Prob.
6 (1974); M. L. Puterman, Markov Decision Processes (1994), ch. 6 (policy
iteration); W. Feller, An Introduction to Probability Theory, vol. 1, ch. 14
(the gambler's ruin).
"""

from __future__ import annotations

import dataclasses
import math
from dataclasses import dataclass

import numpy as np
from scipy.sparse import csr_matrix, identity
from scipy.sparse.linalg import spsolve

from ..model import casino as casino_mod
from ..model.ledger import half_back
from ..model.money import to_cents
from ..model.table import LIMIT_KINDS
from .near_stakes import Stakes

POCKETS = 37
EVEN_WINS = 18 / POCKETS
NUMBER_WINS = 1 / POCKETS
NUMBER_PAYS = 35  # to one
ALWAYS_LA_PARTAGE = "Talvori Simulator"  # the engine plays it as la partage
TOLERANCE = 1e-12  # a stake must improve a chance by more than this to count
MOST_ROUNDS = 20_000  # policy improvements, most of them near ones (cheap)
SETTLE_SWEEPS = 64  # sweeps of a policy's equations between improvements
NEAR_SWEEPS = 8  # sweeps after an improvement that tried only near stakes
NEAR_ROUNDS = 16  # near improvements between two passes over every stake
SETTLED = 1e-15  # a sweep that changes no chance by more than this has settled
LAST_SWEEPS = 20_000
# The widest span from the floor to the goal, in cents, whose best staking is
# computed: each improvement tries about W * W / 4 stakes.
MOST_SPAN_C = 40_000
MOST_FLAT_SPAN_C = 2_000_000  # flat betting's chain is banded: one solve


@dataclass(frozen=True)
class Rules:
    """What a table lets a spin stake, in cents."""

    la_partage: bool
    even_max_c: int
    straight_max_c: int

    @classmethod
    def of(cls, table: str) -> Rules:
        spec = casino_mod.TABLES[table]
        limits = dict(zip(LIMIT_KINDS, spec.max_bets, strict=True))
        return cls(
            spec.la_partage or spec.name == ALWAYS_LA_PARTAGE,
            to_cents(limits["even_chance"]),
            to_cents(limits["straight_up"]),
        )


@dataclass(frozen=True)
class Staking:
    """A staking's exact figures from the start."""

    chance: float  # of reaching the goal
    expected_loss: float  # money per run
    expected_bets: float


@dataclass(frozen=True)
class Best:
    staking: Staking
    policy: str  # the policy in words
    first_stake: float  # money, at the start
    first_on: str  # "the even-money chance" or "one number"
    bold: Staking  # bold play on the even-money chance


def ceiling(goal, loss_limit) -> float:
    """The chance no staking beats in a game that favours the house."""
    g, loss = to_cents(goal), to_cents(loss_limit)
    return loss / (g + loss)


def flat_closed_form(goal, loss_limit, unit) -> float:
    """Flat betting `unit` on the even-money chance where zero takes the
    whole stake: the gambler's ruin with r = q / p = 19 / 18. The run bets
    while the next stake keeps the balance at or above the floor, so it has
    a = floor(L / u) stakes to lose and wins after m = ceil(G / u)."""
    g, loss, u = to_cents(goal), to_cents(loss_limit), to_cents(unit)
    a, m = loss // u, -(-g // u)
    if a == 0:
        return 0.0
    r = (1 - EVEN_WINS) / EVEN_WINS
    # (1 - r^a) / (1 - r^(a+m)), written with expm1 so that it stays exact
    # to rounding for long walks.
    return math.expm1(a * math.log(r)) / math.expm1((a + m) * math.log(r))


class _Problem:
    """The balance x in cents above the loss floor, 0 <= x < W; W and more is
    the goal."""

    def __init__(self, goal, loss_limit, rules: Rules) -> None:
        self.width = to_cents(goal) + to_cents(loss_limit)
        self.start = to_cents(loss_limit)
        self.rules = rules
        w = self.width
        self.x = np.arange(w, dtype=np.int64)
        self.zero_back = np.zeros(w + 1, dtype=np.int64)  # la partage's half, by stake
        if rules.la_partage:
            self.zero_back = np.array([half_back(s) for s in range(w + 1)], dtype=np.int64)
        self.stakes = Stakes(w, rules.even_max_c, rules.straight_max_c, self.zero_back)

    def transitions(self, even, number):
        """(targets, chances) of every balance under a policy that stakes
        `even` cents on the chance or `number` cents on one number (one of
        them nonzero; both zero: the run stops there). A target at or past W
        is the goal, where the run ends with that balance."""
        x = self.x
        targets = np.stack(
            [
                x + even,
                x - even,
                x - even + self.zero_back[even],
                x + NUMBER_PAYS * number,
                x - number,
            ],
            axis=1,
        )
        on_even, on_number = even > 0, number > 0
        chances = np.stack(
            [
                np.where(on_even, EVEN_WINS, 0.0),
                np.where(on_even, EVEN_WINS, 0.0),
                np.where(on_even, 1 / POCKETS, 0.0),
                np.where(on_number, NUMBER_WINS, 0.0),
                np.where(on_number, 1 - NUMBER_WINS, 0.0),
            ],
            axis=1,
        )
        return targets, chances

    def evaluate(self, even, number) -> tuple[np.ndarray, np.ndarray, np.ndarray]:
        """The chance of the goal, the expected final x and the expected bets
        from every balance under the policy, exactly (one sparse solve)."""
        w = self.width
        targets, p = self.transitions(even, number)
        goal = targets >= w
        inside = ~goal & (p > 0)
        rows = np.broadcast_to(self.x[:, None], targets.shape)
        q = csr_matrix((p[inside], (rows[inside], targets[inside])), shape=(w, w))
        bets = (even > 0) | (number > 0)
        rewards = np.column_stack(
            [
                (p * goal).sum(axis=1),
                (p * goal * targets).sum(axis=1) + np.where(bets, 0, self.x),
                bets.astype(float),
            ]
        )
        system = (identity(w, format="csr") - q).tocsc()
        solved = np.asarray(spsolve(system, rewards)).reshape(w, 3)
        return solved[:, 0], solved[:, 1], solved[:, 2]

    def settle(self, even, number, start=None, most=SETTLE_SWEEPS, columns_wanted=3):
        """The same three columns as `evaluate` (the first `columns_wanted`
        of them, or as many as `start` has), by sweeps of the policy's
        equations from `start` (a lower bound of them: another policy's
        chances): cheap where runs are short, as bold ones are. Returns the
        columns and whether they settled, the largest change of a sweep
        below SETTLED; an unsettled answer is only a lower bound."""
        w = self.width
        targets, p = self.transitions(even, number)
        goal = targets >= w
        inside = ~goal & (p > 0)
        rows = np.broadcast_to(self.x[:, None], targets.shape)
        # The chances between balances, one sparse product a sweep.
        moves = csr_matrix((p[inside], (rows[inside], targets[inside])), shape=(w, w))
        bets = (even > 0) | (number > 0)
        rewards = np.column_stack(
            [
                (p * goal).sum(axis=1),
                (p * goal * targets).sum(axis=1) + np.where(bets, 0, self.x),
                bets.astype(float),
            ]
        )
        wanted = columns_wanted if start is None else start.shape[1]
        rewards = rewards[:, :wanted]
        columns = rewards.copy() if start is None else start.copy()
        sizes = np.ones(wanted)
        for _ in range(most):
            new = rewards + moves @ columns
            change = np.abs(new - columns).max(axis=0)
            columns = new
            # Chances to 1e-15; money (cents) and bets relative to their size.
            sizes[1:] = np.maximum(1, np.abs(new[:, 1:]).max(axis=0))
            if (change <= SETTLED * sizes).all():
                return columns, True
        return columns, False

    def bold(self) -> tuple[np.ndarray, np.ndarray]:
        """Bold play on the even-money chance, within the table's maximum."""
        x = self.x
        even = np.minimum(np.minimum(x, self.width - x), self.rules.even_max_c)
        return even, np.zeros_like(x)

    def flat(self, unit_c: int) -> tuple[np.ndarray, np.ndarray]:
        even = np.where(self.x >= unit_c, min(unit_c, self.rules.even_max_c), 0)
        return even.astype(np.int64), np.zeros_like(self.x)

    def improve(self, value, even, number, numbers_allowed=True) -> int:
        """Every stake at every balance against the policy's chances `value`;
        the policy takes the best stake wherever it beats the present one by
        more than TOLERANCE. Returns how many balances changed."""
        w = self.width
        v = np.concatenate([value, np.ones(NUMBER_PAYS + 1)])  # past W: the goal
        # Each chance times each weight once: a stake's worth is then two
        # sums, the same in floating point as the products taken each time.
        win, zero = EVEN_WINS * v, (1 / POCKETS) * v
        number_win, number_loss = NUMBER_WINS * v, (1 - NUMBER_WINS) * v
        beat = value + TOLERANCE  # what a stake must exceed at each balance
        before = even.copy(), number.copy()
        q, better = np.empty(w), np.empty(w, dtype=bool)
        # Staking more than reaches the goal only loses more when it loses.
        for s in range(1, min(w // 2, self.rules.even_max_c) + 1):
            lo, hi = s, w - s + 1  # balances that may stake s and need all of it
            back = int(self.zero_back[s])
            n = hi - lo
            np.add(win[lo + s : hi + s], win[lo - s : hi - s], out=q[:n])
            q[:n] += zero[lo - s + back : hi - s + back]
            if np.greater(q[:n], beat[lo:hi], out=better[:n]).any():
                where = np.flatnonzero(better[:n])
                beat[where + lo] = q[where] + TOLERANCE
                even[where + lo], number[where + lo] = s, 0
        if numbers_allowed:
            most = min(w, self.rules.straight_max_c)
            for s in range(1, most + 1):
                lo, hi = s, min(w, w - NUMBER_PAYS * (s - 1))
                if hi <= lo:
                    break
                n = hi - lo
                np.add(
                    number_win[lo + NUMBER_PAYS * s : hi + NUMBER_PAYS * s],
                    number_loss[lo - s : hi - s],
                    out=q[:n],
                )
                if np.greater(q[:n], beat[lo:hi], out=better[:n]).any():
                    where = np.flatnonzero(better[:n])
                    beat[where + lo] = q[where] + TOLERANCE
                    even[where + lo], number[where + lo] = 0, s
        return int(((even != before[0]) | (number != before[1])).sum())

    def staking(self, columns, start: int | None = None) -> Staking:
        """The figures from the loss limit's balance, or from `start` cents
        above the floor."""
        i = self.start if start is None else start
        return Staking(
            chance=_clip(columns[i, 0]),
            expected_loss=(i - columns[i, 1]) / 100,
            expected_bets=float(columns[i, 2]),
        )

    def exact(self, even, number, start=None) -> np.ndarray:
        """The policy's columns, settled by sweeps where its runs are short,
        else by one sparse solve."""
        columns, settled = self.settle(even, number, start, LAST_SWEEPS)
        if settled:
            return columns
        return np.column_stack(self.evaluate(even, number))


def _clip(p) -> float:
    return float(min(1.0, max(0.0, p)))


def best_staking(
    goal, loss_limit, table: str, numbers: bool = True, near_rounds: int = NEAR_ROUNDS
) -> Best:
    """The best chance of reaching the goal that any staking at `table`
    reaches (only the even-money chance without `numbers`), the policy that
    reaches it, and bold play beside it."""
    return best_stakings([(goal, loss_limit)], table, numbers, near_rounds)[0]


def best_stakings(
    pairs, table: str, numbers: bool = True, near_rounds: int = NEAR_ROUNDS
) -> list[Best]:
    """`best_staking` for each (goal, loss limit) of `pairs`, which span the
    same cents from the floor to the goal: one problem answers them all, each
    from its own start.

    Modified policy iteration: an improvement of the policy at every
    balance, then a few sweeps of its equations from the last chances (a
    lower bound of the new ones). The improvements try the stakes of nearby
    balances while those still help; once they do not, the policy's chances
    are settled exactly (sweeps, or one sparse solve where they do not
    settle) and every stake is tried, until none improves any balance. At
    most `near_rounds` near improvements come between two passes over every
    stake (0: every improvement tries every stake)."""
    goal, loss = pairs[0]
    problem = _Problem(goal, loss, Rules.of(table))
    starts = [to_cents(loss) for _goal, loss in pairs]
    if any(to_cents(g) + to_cents(loss) != problem.width for g, loss in pairs):
        raise ValueError("the pairs must span the same cents")
    even, number = problem.bold()
    columns = problem.exact(even, number)
    bolds = [problem.staking(columns, i) for i in starts]
    chances = columns[:, :1]
    near = 0  # near improvements since the last pass over every stake
    for _ in range(MOST_ROUNDS):
        if near < near_rounds and problem.stakes.improve_near(
            chances[:, 0], even, number, TOLERANCE, numbers
        ):
            # A lower bound of the new policy's chances is enough to go on.
            chances = problem.settle(even, number, chances, NEAR_SWEEPS)[0]
            near += 1
            continue
        near = 0
        chances, settled = problem.settle(even, number, chances)
        if problem.improve(chances[:, 0], even, number, numbers):
            continue  # a lower bound of the new policy's chances is enough
        if settled:
            break  # no stake at any balance beats the policy's own chances
        # Long runs: the policy's exact chances, then every stake once more.
        chances = problem.exact(even, number, chances)[:, :1]
        if not problem.improve(chances[:, 0], even, number, numbers):
            break
    else:
        raise RuntimeError("policy iteration did not settle")
    columns[:, :1] = chances
    columns = problem.exact(even, number, columns)
    found = []
    for i, bold in zip(starts, bolds, strict=True):
        best = problem.staking(columns, i)
        first_on = "one number" if number[i] else "the even-money chance"
        first = (number[i] or even[i]) / 100
        words = _policy_words(problem, number, best, bold, f"{first:.2f} on {first_on}")
        found.append(Best(best, words, first, first_on, bold))
    return found


def _policy_words(problem: _Problem, number, best: Staking, bold: Staking, first: str) -> str:
    """The best policy in words: bold play where it is as good, else what it
    stakes first and where it backs one number."""
    capped = bool((problem.bold()[0] == problem.rules.even_max_c).any())
    cap = ", at most the table's maximum" if capped else ""
    if best.chance <= bold.chance + TOLERANCE:
        return (
            "bold play on the even-money chance: stake what reaches the goal, or everything "
            f"above the loss floor{cap}"
        )
    share = (number > 0).mean()
    return (
        f"{first} first; one number at {100 * share:.0f} % of the balances in cents, the "
        f"even-money chance at the rest; bold play on the even-money chance reaches "
        f"{100 * bold.chance:.2f} %"
    )


def flat(goal, loss_limit, unit, table: str) -> Staking:
    """Flat betting `unit` on the even-money chance, exactly: the closed
    form where zero takes the stake, the chain where la partage returns half."""
    problem = _Problem(goal, loss_limit, Rules.of(table))
    unit_c = to_cents(unit)
    even, number = problem.flat(unit_c)
    staking = problem.staking(np.column_stack(problem.evaluate(even, number)))
    if not problem.rules.la_partage and unit_c <= problem.rules.even_max_c:
        staking = dataclasses.replace(staking, chance=flat_closed_form(goal, loss_limit, unit))
    return staking
