"""Absorbing chains in which every state has the same few outcomes with fixed
chances (a spin of the wheel): state i steps by outcome o to successors[i, o],
a transient state or an ending. The totals X of what a run collects solve
X = B + Q X, with B what a state collects at once (its own reward and the
values of the endings it steps into) and Q the steps among transient states.

The chain is held in a few integer arrays and solved in one pass of sparse
LU over an order in which I - Q is lower triangular but for a few entries:

- SciPy's strongly connected components put every state after its
  successors, but for those of its own block (states that reach each other).
- A block of a run is a peak of the balance and the states below it that
  can climb back to exactly that peak: its first state found (the peak
  itself) goes last in the block, so the steps back to it are the only
  entries above the diagonal, and LU fills one entry a state for them.
- What still cycles without it (the balance walking up and down at one
  progression step) is ordered by reverse Cuthill-McKee, in which its matrix
  is banded and LU keeps to the band. A walk so wide that LU would fill it
  far beyond the chain's own entries is refused instead.

The pass takes whole blocks a piece at a time, each piece's steps into the
pieces before it moved to its right-hand side, so that LU's memory is that of
one piece. The residual of every state is checked at the end.

The chance of each ending comes from a second pass over the same pieces in
the opposite order: the expected visits v to each state from state 0 solve
v (I - Q) = e_0, which is I - Q transposed, lower triangular the other way;
a run ends in ending e with the chance that the visits step into it.

References: J. G. Kemeny and J. L. Snell, Finite Markov Chains (1960),
ch. III (absorbing chains, the fundamental matrix); R. E. Tarjan, Depth-first
search and linear graph algorithms, SIAM J. Comput. 1 (1972) (strongly
connected components); E. Cuthill and J. McKee, Reducing the bandwidth of
sparse symmetric matrices (1969), reversed as A. George proposed (1971);
X. S. Li, An overview of SuperLU, ACM TOMS 31 (2005) (the LU of each piece).
"""

from __future__ import annotations

from collections.abc import Callable
from dataclasses import dataclass

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spla
from scipy.sparse.csgraph import connected_components, reverse_cuthill_mckee

from ..base.errors import ChainError, TooWide
from .residual import check_finite, check_residual

# States LU factors at a time: a sixteenth of the chain, within these bounds
# (whole blocks, so a piece may be larger).
_PIECE = 1 << 19
_SMALLEST_PIECE = 1 << 12
_CHUNK = 1 << 16  # states a pass over the whole chain takes at a time
# The entries LU may add for the walks that cycle, as their profile bounds
# them (up to half again what LU adds): this keeps a chain of 10^7 states
# within a minute and the pieces LU takes within their memory.
_FILL_PER_STATE = 96
_FILL_ANYWAY = 1 << 24


@dataclass(frozen=True)
class Solution:
    totals: np.ndarray  # what a run from state 0 collects, one figure a column
    ending_chances: np.ndarray | None  # the chance of each ending, where asked for


def solve_outcomes(
    successors: np.ndarray,
    chances,
    ending_values: np.ndarray,
    groups: np.ndarray,
    group_rewards: np.ndarray,
    tolerance: float = 1e-12,
    progress: Callable[[int, int], None] | None = None,
    ending_chances: bool = False,
) -> Solution:
    """The totals collected from state 0: the columns of `ending_values`
    (what stepping into each ending collects), then those of `group_rewards`
    (what each visit to a state of that group collects); with
    `ending_chances`, also the chance that a run ends in each ending.

    successors: (n, m) int32; successors[i, o] >= 0 is a transient state,
    -1 - e is ending e. chances: the m outcomes' chances. groups: (n,) index
    of each state's row of group_rewards. progress(done, n) is told the
    states solved so far.
    """
    solver = _Solver(successors, [float(c) for c in chances], ending_values, groups, group_rewards)
    x = solver.solve(progress)
    solver.check(tolerance)
    if not ending_chances:
        return Solution(x, None)
    return Solution(x, solver.ending_chances(tolerance))


class _Solver:
    def __init__(self, successors, chances, ending_values, groups, group_rewards) -> None:
        self.succ = successors
        self.n, self.m = successors.shape
        self.p = np.asarray(chances, dtype=float)
        width = np.shape(ending_values)[-1]
        # A last row of zeros that transient successors read when B is added up.
        self.ends = np.vstack(
            [np.asarray(ending_values, dtype=float).reshape(-1, width), np.zeros((1, width))]
        )
        self.groups = groups
        self.rewards = np.asarray(group_rewards, dtype=float)
        self.columns = width + self.rewards.shape[1]
        self.fill = 0  # at most the entries LU adds for the walks that cycle

    def collected(self, succ: np.ndarray, rows: np.ndarray) -> np.ndarray:
        """B of the states `rows` (successors `succ`): the values of the
        endings stepped into, then the rewards."""
        ends = self.ends.shape[1]
        b = np.zeros((len(rows), self.columns))
        # Only the states that can end on this spin collect an ending's values.
        some = np.flatnonzero((succ < 0).any(axis=1))
        which = np.where(succ[some] < 0, -1 - succ[some], len(self.ends) - 1)
        part = self.p[0] * self.ends[which[:, 0]]
        for c in range(1, self.m):
            part += self.p[c] * self.ends[which[:, c]]
        b[some, :ends] = part
        b[:, ends:] = self.rewards[self.groups[rows]]
        return b

    # -- the order -----------------------------------------------------------

    def _graph(self, keep: np.ndarray | None = None, dtype=float) -> sp.csr_matrix:
        """The steps among transient states (those `keep` marks, of the
        flattened successors) as a sparse graph of ones of `dtype` (SciPy's
        components take floats, its Cuthill-McKee order any type)."""
        cols = self.succ.reshape(-1)
        alive = cols >= 0
        if keep is not None:
            alive &= keep
        indptr = np.zeros(self.n + 1, dtype=np.int64)
        np.cumsum(np.count_nonzero(alive.reshape(self.n, self.m), axis=1), out=indptr[1:])
        indices = cols[alive].astype(np.int32)
        del alive
        return sp.csr_matrix(
            (np.ones(indices.size, dtype=dtype), indices, indptr),
            shape=(self.n, self.n),
            copy=False,
        )

    def _blocks(self, keep=None):
        count, label = connected_components(self._graph(keep), directed=True, connection="strong")
        label = label.astype(np.int32)
        return label, np.bincount(label, minlength=count)[label] > 1

    def order(self) -> tuple[np.ndarray, np.ndarray]:
        """The states in the order of the pass, and each state's block."""
        block, cyclic = self._blocks()
        self._every_block_ends(block)
        if not cyclic.any():
            return np.argsort(block, kind="stable").astype(np.int32), block
        # The first state of each block goes last in it.
        in_cycles = np.flatnonzero(cyclic)
        first = np.full(int(block.max()) + 1, self.n, dtype=np.int64)
        np.minimum.at(first, block[in_cycles], in_cycles)
        del in_cycles
        last = np.zeros(self.n, dtype=bool)
        last[first[first < self.n]] = True
        del first
        back = np.zeros(self.succ.shape, dtype=bool)
        for s in range(0, self.n, _CHUNK):
            succ = self.succ[s : s + _CHUNK]
            to = np.maximum(succ, 0)
            back[s : s + _CHUNK] = (
                (succ >= 0) & last[to] & (block[to] == block[s : s + _CHUNK, None])
            )
        back = back.reshape(-1)
        inner, walking = self._blocks(~back)
        band = np.zeros(self.n, dtype=np.int32)
        if walking.any():
            within = np.zeros(self.succ.shape, dtype=bool)
            for s in range(0, self.n, _CHUNK):
                succ = self.succ[s : s + _CHUNK]
                to = np.maximum(succ, 0)
                within[s : s + _CHUNK] = (
                    (succ >= 0)
                    & walking[s : s + _CHUNK, None]
                    & (inner[to] == inner[s : s + _CHUNK, None])
                )
            graph = self._graph(within.reshape(-1) & ~back, dtype=np.int8)
            del within
            graph = (graph + graph.T).tocsr()
            band[reverse_cuthill_mckee(graph, symmetric_mode=True)] = np.arange(
                self.n, dtype=np.int32
            )
            self.fill = 2 * _profile(graph, band)
            del graph
        del back, walking
        return np.lexsort((band, inner, last, block)).astype(np.int32), block

    def _every_block_ends(self, block: np.ndarray) -> None:
        """A block that no step leaves holds runs that never end: its system
        is singular, and what LU makes of it is no answer."""
        leaves = np.zeros(int(block.max()) + 1, dtype=bool)
        for s in range(0, self.n, _CHUNK):
            succ = self.succ[s : s + _CHUNK]
            own = block[s : s + _CHUNK]
            out = (succ < 0) | (block[np.maximum(succ, 0)] != own[:, None])
            leaves[own[out.any(axis=1)]] = True
        if not leaves.all():
            raise ChainError("the chain has states that never end")

    # -- the pass -------------------------------------------------------------

    def solve(self, progress=None) -> np.ndarray:
        if progress is not None:
            progress(0, self.n)  # the order takes a few seconds of a large chain
        order, block = self.order()
        allowed = _FILL_PER_STATE * self.n + _FILL_ANYWAY
        self.pieces: list[tuple[int, int]] = []
        if self.fill > allowed:
            raise TooWide(
                f"LU would add up to {self.fill:,} entries for the chain's cycles, "
                f"more than the {allowed:,} allowed"
            )
        block = block[order]  # each position's block, ascending
        position = np.empty(self.n, dtype=np.int32)
        position[order] = np.arange(self.n, dtype=np.int32)
        self.in_order, self.position = order, position  # and each state's place in it
        self.x = np.empty((self.n, self.columns))
        piece = min(_PIECE, max(_SMALLEST_PIECE, self.n // 16))
        start = 0
        while start < self.n:
            end = min(self.n, start + piece)
            end = int(np.searchsorted(block, block[end - 1], side="right"))
            self._piece(start, end)
            self.pieces.append((start, end))
            start = end
            if progress is not None:
                progress(start, self.n)
        return self.x[position[0]]

    def _steps(self, start: int, end: int, succ: np.ndarray):
        """For each outcome, the rows of positions start..end-1 that step to
        a transient state and that state's position."""
        steps = []
        for c in range(self.m):
            on = np.flatnonzero(succ[:, c] >= 0)
            at = self.position[succ[on, c]]
            if np.any(at >= end):
                raise ChainError("the chain's blocks are not in order")
            steps.append((on, at))
        return steps

    def _piece(self, start: int, end: int) -> None:
        """Solve positions start..end-1, whose steps lead inside them or to
        positions already solved."""
        size = end - start
        rows = self.in_order[start:end]
        succ = self.succ[rows]
        rhs = self.collected(succ, rows)
        steps = self._steps(start, end, succ)
        del succ
        for c, (on, at) in enumerate(steps):
            solved = at < start
            rhs[on[solved]] += self.p[c] * self.x[at[solved]]
        lu = self._factor(start, end, steps)
        self.x[start:end] = lu.solve(rhs).reshape(size, self.columns)

    def _factor(self, start: int, end: int, steps):
        """The LU of I - Q among positions start..end-1, from their steps."""
        size = end - start
        r_parts, c_parts, v_parts = [np.arange(size)], [np.arange(size)], [np.ones(size)]
        for c, (on, at) in enumerate(steps):
            inside = at >= start
            r_parts.append(on[inside])
            c_parts.append(at[inside] - start)
            v_parts.append(np.full(int(inside.sum()), -self.p[c]))
        a = sp.csc_matrix(
            (np.concatenate(v_parts), (np.concatenate(r_parts), np.concatenate(c_parts))),
            shape=(size, size),
        )
        del r_parts, c_parts, v_parts
        try:
            return spla.splu(a, permc_spec="NATURAL", diag_pivot_thresh=0.0, relax=1, panel_size=1)
        except RuntimeError as exc:  # a zero pivot: some states never reach an ending
            raise ChainError(f"the chain has states that never end ({exc})") from None

    # -- the chance of each ending ---------------------------------------------

    def ending_chances(self, tolerance: float) -> np.ndarray:
        """The chance that a run from state 0 ends in each ending: the
        pieces last to first, each piece's visits v solving its part of
        v (I - Q) = e_0 once the later pieces have stepped into it."""
        endings = len(self.ends) - 1
        inflow = np.zeros(self.n)  # e_0 and the visits stepping in, by position
        inflow[self.position[0]] = 1.0
        visits = np.empty(self.n)
        reached = np.zeros(endings)
        for start, end in reversed(self.pieces):
            rows = self.in_order[start:end]
            succ = self.succ[rows]
            steps = self._steps(start, end, succ)
            lu = self._factor(start, end, steps)
            v = lu.solve(inflow[start:end], trans="T")
            visits[start:end] = v
            for c, (on, at) in enumerate(steps):
                earlier = at < start
                _scatter(inflow, at[earlier], self.p[c] * v[on[earlier]])
                off = np.flatnonzero(succ[:, c] < 0)
                reached += np.bincount(
                    -1 - succ[off, c], weights=self.p[c] * v[off], minlength=endings
                )
        check_finite(visits)
        self._check_visits(visits, tolerance)
        return reached

    def _check_visits(self, visits: np.ndarray, tolerance: float) -> None:
        """max |e_0 + v Q - v| within tolerance * max(1, max |v|), over every
        state, in a pass of its own."""
        inflow = np.zeros(self.n)
        inflow[self.position[0]] = 1.0
        for s in range(0, self.n, _CHUNK):
            rows = self.in_order[s : s + _CHUNK]
            succ = self.succ[rows]
            v = visits[s : s + _CHUNK]
            for c in range(self.m):
                on = np.flatnonzero(succ[:, c] >= 0)
                _scatter(inflow, self.position[succ[on, c]], self.p[c] * v[on])
        worst = float(np.max(np.abs(inflow - visits), initial=0.0))
        check_residual(worst, float(np.max(np.abs(visits), initial=0.0)), tolerance)

    # -- the check -----------------------------------------------------------

    def check(self, tolerance: float) -> None:
        """max |B - (I - Q) X| within tolerance * max(1, max |X|), over
        every state, in a pass of its own."""
        worst = 0.0
        largest = 1.0
        for s in range(0, self.n, _CHUNK):
            # In the order of the pass, where a state's successors lie near it.
            rows = self.in_order[s : s + _CHUNK]
            succ = self.succ[rows]
            x = self.x[s : s + _CHUNK]
            check_finite(x)
            r = self.collected(succ, rows) - x
            for c in range(self.m):
                on = np.flatnonzero(succ[:, c] >= 0)
                r[on] += self.p[c] * self.x[self.position[succ[on, c]]]
            worst = max(worst, float(np.max(np.abs(r), initial=0.0)))
            largest = max(largest, float(np.max(np.abs(x), initial=0.0)))
        check_residual(worst, largest, tolerance)


def _scatter(into: np.ndarray, at: np.ndarray, values: np.ndarray) -> None:
    """into[at] += values, repeated positions adding up; the positions a
    piece steps to lie close together, so the sum runs over their span only."""
    if not at.size:
        return
    low = int(at.min())
    into[low : int(at.max()) + 1] += np.bincount(at - low, weights=values)


def _profile(graph: sp.csr_matrix, position: np.ndarray) -> int:
    """The entries of a symmetric pattern's rows between each row's first
    entry and its diagonal, in the order `position` gives: what LU without
    pivoting can fill, in its L and as much in its U."""
    rows = np.flatnonzero(np.diff(graph.indptr))
    if not rows.size:
        return 0
    first = np.minimum.reduceat(position[graph.indices], graph.indptr[rows])
    return int(np.maximum(position[rows].astype(np.int64) - first, 0).sum())
