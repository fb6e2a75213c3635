"""Exact chance that one simulated run of the engine's own scheme (13 numbers,
a Fibonacci progression, `Sorvane_Simulator`) reaches its goal.

A run is a Markov chain over (balance, progression step): each spin is a win
(13 of 37 pockets) or a loss, and what follows depends only on those two. The
balance is kept as the very Python value the run computes, in the run's own
arithmetic (an int stays an int, a float is every rounding Python makes), so
the states are exactly the values a run can reach and the chance is that of
the engine's runs, not of an idealised scheme.

A run that cannot rise within 40 losses in a row from the start answers "no"
at once, as the engine does: no spin of it could ever bring the goal nearer.
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np

from ..base.errors import TooManyStates
from ..base.progress import Status
from ..model.wheel import POCKETS
from . import solvers
from .absorbing import solve
from .distribution import spread
from .key_index import KeyIndex
from .limits import MAX_STATES, REFERENCE_MAX_STATES
from .outcome_chain import solve_outcomes

WIN_POCKETS = 13
P_WIN = WIN_POCKETS / POCKETS
P_LOSS = 1 - P_WIN
GUARD_LOSSES = 40  # losses in a row the no-rise check looks ahead
DICT_STATES = 2_000_000  # amounts floats cannot hold: states one at a time in a dictionary

_YES, _NO = -1, -2


@dataclass(frozen=True)
class SchemeOdds:
    chance: float  # of "yes"
    expected_spins: float
    states: int  # transient states of the chain
    why: str  # how the answer came about: "chain", "no draw", "cannot rise"
    # Every final balance (ascending) with its exact chance.
    final_balances: tuple[tuple[float, float], ...] = ()

    @property
    def profit_sd(self) -> float:
        """The standard deviation of a run's profit (of its final balance)."""
        return spread(self.final_balances)


class _Scheme:
    """The per-step numbers of one argument set, computed as the run computes them."""

    def __init__(self, base_unit, initial_balance, goal, max_loss) -> None:
        self.base_unit = base_unit
        self.initial_balance = initial_balance
        self.lower = initial_balance - max_loss
        self.target = initial_balance + goal
        self.fibonacci = [1, 1]
        self.floor: list[float] = []  # balance a spin needs at step k: (ib - ml) + (13*bu)*fib[k]
        self.bet: list[float] = []  # fib[k] * bu * 13
        self.pay: list[float] = []  # round(36 * fib[k] * bu, 2)

    def step(self, k: int):
        while len(self.floor) <= k:
            i = len(self.floor)
            while len(self.fibonacci) <= i:
                self.fibonacci.append(self.fibonacci[-1] + self.fibonacci[-2])
            f = self.fibonacci[i]
            bu = self.base_unit
            self.floor.append(self.lower + 13 * bu * f)
            self.bet.append(f * bu * 13)
            self.pay.append(round(36 * f * bu, 2))
        return self.floor[k], self.bet[k], self.pay[k]

    def plays(self, balance, k: int) -> bool:
        """The loop condition of a pass at `balance` and step `k`."""
        return balance >= self.step(k)[0] and balance < self.target

    def ending(self, balance) -> int:
        return _YES if balance >= self.target else _NO

    def cannot_rise(self) -> bool:
        """No outcome of any spin within GUARD_LOSSES losses from the start
        leaves the balance above where it was, at the initial balance."""
        ib = self.initial_balance
        for k in range(GUARD_LOSSES + 1):
            floor, bet, pay = self.step(k)
            if not ib >= floor:
                break
            lost = ib - bet
            if lost > ib or lost + pay > ib:
                return False
        return True


def engine_scheme_odds(
    base_unit,
    initial_balance,
    goal,
    max_loss,
    max_states: int = MAX_STATES,
    status: Status | None = None,
    solver: str = "auto",
) -> SchemeOdds:
    """The exact chance that `Sorvane_Simulator(base_unit, initial_balance,
    goal, max_loss)` answers "yes", with the expected number of spins, by
    the solver asked (see `solvers`)."""
    args = (base_unit, initial_balance, goal, max_loss)
    return solvers.answer(
        solver,
        lambda kernel: solvers.entry(kernel, "engine_scheme_odds")(
            *args, max_states=max_states, status=status
        ),
        lambda: reference_scheme_odds(*args, min(max_states, REFERENCE_MAX_STATES), status),
    )


def reference_scheme_odds(
    base_unit, initial_balance, goal, max_loss, max_states: int, status: Status | None = None
) -> SchemeOdds:
    """The SciPy reference's answer of `engine_scheme_odds`."""
    scheme = _Scheme(base_unit, initial_balance, goal, max_loss)
    unplayed = ((float(initial_balance), 1.0),)  # no spin: the balance stays
    if not scheme.plays(initial_balance, 0):
        yes = 1.0 if scheme.ending(initial_balance) == _YES else 0.0
        return SchemeOdds(yes, 0.0, 0, "no draw", unplayed)
    if scheme.cannot_rise():
        return SchemeOdds(0.0, 0.0, 0, "cannot rise", unplayed)
    try:
        if not _floats_keep(scheme):
            raise _NotInFloats
        successors, end_values = _explore_arrays(scheme, max_states, status)
        n = len(successors)
        ends = (end_values >= scheme.target).astype(float).reshape(-1, 1)  # "yes"
        solution = solve_outcomes(
            successors,
            (P_LOSS, P_WIN),
            ends,
            np.zeros(n, dtype=np.int8),
            np.ones((1, 1)),
            ending_chances=True,
        )
        chance, spins = solution.totals
        assert solution.ending_chances is not None
        finals = _distribution(end_values.tolist(), solution.ending_chances)
    except _NotInFloats:
        rows, cols, probs, yes, endings = _explore(scheme, min(max_states, DICT_STATES), status)
        n = len(yes)
        chance, spins = solve(n, rows, cols, probs, np.column_stack([yes, np.ones(n)]))[0]
        visits = solve(n, cols, rows, probs, np.eye(n, 1))[:, 0]  # (I - Q)^T v = e_0
        reached = np.bincount(
            endings.numbers,
            weights=visits[np.asarray(endings.rows, dtype=np.int64)] * endings.probs,
            minlength=len(endings.values),
        )
        finals = _distribution(endings.values, reached)
    return SchemeOdds(float(min(1.0, max(0.0, chance))), float(spins), n, "chain", finals)


def _distribution(balances: list, chances) -> tuple[tuple[float, float], ...]:
    """(balance, chance) ascending, the chances of equal balances added up;
    each balance the value the run ends with (an int stays an int)."""
    total: dict = {}
    for b, p in zip(balances, chances, strict=True):
        total[b] = total.get(b, 0.0) + float(p)
    return tuple((b, float(min(1.0, max(0.0, total[b])))) for b in sorted(total))


EXACT_IN_FLOATS = 2**53


class _NotInFloats(Exception):
    """Some amount of the run is an int that floats cannot hold exactly."""


def _floats_keep(scheme: _Scheme) -> bool:
    """Whether the run's amounts are floats, or ints that floats hold
    exactly, so that float arithmetic gives every value the run's own gives."""
    values = [scheme.initial_balance, scheme.lower, scheme.target, scheme.base_unit]
    return all(type(v) is float or (type(v) is int and abs(v) < EXACT_IN_FLOATS) for v in values)


def _explore_arrays(scheme: _Scheme, max_states: int, status: Status | None):
    """Every state a run can reach: the loss's and the win's successor of
    each (a state, or -1 - e for the e-th final balance), and the final
    balances.

    A win leaves the balance higher than at the last win, and a loss takes
    it lower at the next step, so the states are the balances that a win
    reaches (tops, at step 0) and the losses in a row below each. The tops
    are found breadth first, a whole level at a time, and each top's losses
    follow it, so only the tops are looked up: the states are counted before
    they are stored, and a chain too large is refused before its memory is
    spent. Two tops a last bit apart can come to one balance after the same
    losses; that state is then held once below each, with the same future."""
    tops = KeyIndex()
    finals = _Finals()
    level = np.array([float(scheme.initial_balance)])
    tops.numbers(_bits(level))
    first_state: list[np.ndarray] = []  # the state of each top, a level at a time
    parts: list[np.ndarray] = []
    count = 0
    while level.size:
        found = []
        for s in range(0, level.size, _TOPS_A_PIECE):
            succ, lengths, new = _below_tops(
                scheme, level[s : s + _TOPS_A_PIECE], tops, count, finals
            )
            first_state.append(count + np.cumsum(lengths) - lengths)
            count += len(succ)
            if count > max_states:
                raise TooManyStates(
                    f"more than {max_states:,} states: a larger base unit, or a smaller "
                    "balance, goal or loss limit, makes it smaller"
                )
            parts.append(succ)
            found.append(new)
        level = np.concatenate(found)
        if status is not None:
            status.update(f"{count:,} states found")
    tops.release()
    finals.index.release()
    successors = np.concatenate(parts)
    del parts
    win = successors[:, 1]
    state_of = np.concatenate(first_state).astype(np.int32)
    successors[:, 1] = np.where(win >= 0, state_of[np.maximum(win, 0)], win)
    return successors, np.concatenate(finals.values)


_TOPS_A_PIECE = 1 << 12  # tops whose losses are followed at a time


def _bits(balances: np.ndarray) -> np.ndarray:
    """A key for each balance: its bits, with -0.0 as 0.0."""
    return (balances + 0.0).view(np.int64)


class _Finals:
    """The final balances found, numbered in the order found."""

    def __init__(self) -> None:
        self.index = KeyIndex()
        self.values: list[np.ndarray] = [np.zeros(0)]

    def successors(self, balances: np.ndarray) -> np.ndarray:
        """-1 - e for the final balance e of each of `balances`."""
        numbers, first = self.index.numbers(_bits(balances))
        self.values.append(balances[first])
        return -1 - numbers


def _below_tops(scheme: _Scheme, top: np.ndarray, tops: KeyIndex, base: int, finals: _Finals):
    """The states of the tops `top` and of the losses in a row below each,
    numbered top by top from `base`: their successors (the win's as the number of its
    top, to be made a state's later; a run's end as its final balance's), each top's
    count of states, and the tops first reached here, in the order of their numbers."""
    depth_rows, depth_wins, alive_at = [], [], []
    alive = np.arange(top.size)
    b = top
    j = 0
    while alive.size:
        if j + 1 >= 1 << 16 or not _floats_keep_steps(scheme, j + 1):
            raise _NotInFloats
        _floor, bet, pay = scheme.step(j)
        floor_next = float(scheme.step(j + 1)[0])
        lost = b - float(bet)
        alive_at.append(alive)
        depth_wins.append(lost + float(pay))
        plays = (lost >= floor_next) & (lost < scheme.target)
        ending = np.zeros(alive.size, dtype=np.int64)
        ending[~plays] = finals.successors(lost[~plays])
        depth_rows.append(ending)
        alive, b = alive[plays], lost[plays]
        j += 1
    lengths = np.zeros(top.size, dtype=np.int64)
    for alive in alive_at:
        lengths[alive] += 1
    start = np.cumsum(lengths) - lengths
    succ = np.empty((int(lengths.sum()), 2), dtype=np.int32)
    wins = np.concatenate(depth_wins)
    at = np.concatenate([start[alive] + d for d, alive in enumerate(alive_at)])
    # A loss leads to the next state below the same top, or ends the run.
    last = np.concatenate([lengths[alive] == d + 1 for d, alive in enumerate(alive_at)])
    succ[at, 0] = np.where(last, np.concatenate(depth_rows), base + at + 1)
    floor0 = float(scheme.step(0)[0])
    plays = (wins >= floor0) & (wins < scheme.target)
    win_succ = np.zeros(wins.size, dtype=np.int64)
    win_succ[~plays] = finals.successors(wins[~plays])
    goes = np.flatnonzero(plays)
    numbers, first = tops.numbers(_bits(wins[goes]))
    win_succ[goes] = numbers
    succ[at, 1] = win_succ
    new = goes[first]
    new = new[np.argsort(numbers[first], kind="stable")]
    return succ, lengths, wins[new]


def _floats_keep_steps(scheme: _Scheme, top: int) -> bool:
    for i in range(top + 1):
        for v in scheme.step(i):
            if not (type(v) is float or (type(v) is int and abs(v) < EXACT_IN_FLOATS)):
                return False
    return True


def engine_scheme_chance(base_unit, initial_balance, goal, max_loss) -> float:
    """The exact chance that one simulated run answers "yes"."""
    return engine_scheme_odds(base_unit, initial_balance, goal, max_loss).chance


@dataclass
class _Endings:
    """The steps into the final balances: from which state, into which
    final balance (its number), with what chance; the balances, in order."""

    rows: list[int]
    numbers: list[int]
    probs: list[float]
    values: list


def _explore(scheme: _Scheme, max_states: int, status: Status | None):
    """Every state a run can reach from the start, breadth first; returns the
    transitions among them (COO), each state's one-step chance of "yes", and
    the steps into the final balances."""
    index = {(scheme.initial_balance, 0): 0}
    balances = [scheme.initial_balance]
    steps = [0]
    rows, cols, probs = [], [], []
    yes = []
    plays, ending, step = scheme.plays, scheme.ending, scheme.step
    endings = _Endings([], [], [], [])
    final_index: dict = {}

    def target(balance, k):
        """The index of state (balance, k), new or known, or -1 - e for the
        final balance e, "yes" or "no" as ending(balance) says."""
        key = (balance, k)
        j = index.get(key)
        if j is None:
            if plays(balance, k):
                j = len(balances)
                if j >= max_states:
                    raise TooManyStates(f"more than {max_states:,} states")
                balances.append(balance)
                steps.append(k)
            else:
                e = final_index.setdefault(balance, len(endings.values))
                if e == len(endings.values):
                    endings.values.append(balance)
                j = -1 - e
            index[key] = j
        return j

    i = 0
    while i < len(balances):
        b, k = balances[i], steps[i]
        _floor, bet, pay = step(k)
        lost = b - bet
        p_yes = 0.0
        for j, p in ((target(lost, k + 1), P_LOSS), (target(lost + pay, 0), P_WIN)):
            if j >= 0:
                rows.append(i)
                cols.append(j)
                probs.append(p)
            else:
                endings.rows.append(i)
                endings.numbers.append(-1 - j)
                endings.probs.append(p)
                if ending(endings.values[-1 - j]) == _YES:
                    p_yes += p
        yes.append(p_yes)
        i += 1
        if status is not None and i % 4096 == 0:
            status.update(f"{i:,} of {len(balances):,} states found")
    return rows, cols, probs, np.array(yes), endings
