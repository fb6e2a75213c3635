"""Absorbing chains in which every state has the same few outcomes with fixed
chances (a spin of the wheel): state i steps by outcome o to successors[i, o],
a transient state or an ending. The totals X of what a run collects solve
X = B + Q X, with B what a state collects at once (its own reward and the
values of the endings it steps into) and Q the steps among transient states.

The chain is held in a few integer arrays, a dozen bytes or so a state, and
solved level by level: SciPy's strongly connected components order it so
that every step leads to an earlier state or one of its own block (states
that reach each other); a level is every component whose successors are all
solved, and its one-state components are solved together by vectorised
substitution, its blocks by sparse LU in a banded order. The substitution adds a state's terms
in the order that SciPy's triangular solve adds them, so an acyclic chain gets
the very floats that solve() in absorbing.py gives. The residual of every
state is checked at the end.
"""

from __future__ import annotations

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spla
from scipy.sparse.csgraph import connected_components, reverse_cuthill_mckee

from ..base.errors import ChainError

_NONE = np.iinfo(np.int32).max  # sorts after every state
_CHUNK = 1 << 16  # states a pass over the whole chain takes at a time


def solve_outcomes(
    successors: np.ndarray,
    chances,
    ending_values: np.ndarray,
    groups: np.ndarray,
    group_rewards: np.ndarray,
    tolerance: float = 1e-12,
) -> np.ndarray:
    """The totals collected from state 0: the columns of `ending_values`
    (what stepping into each ending collects), then those of `group_rewards`
    (what each visit to a state of that group collects).

    successors: (n, m) int32; successors[i, o] >= 0 is a transient state,
    -1 - e is ending e. chances: the m outcomes' chances, in the order their
    steps are added up. groups: (n,) index of each state's row of group_rewards.
    """
    solver = _Solver(successors, [float(c) for c in chances], ending_values, groups, group_rewards)
    x = solver.solve()
    solver.check(tolerance)
    return x


class _Solver:
    def __init__(self, successors, chances, ending_values, groups, group_rewards) -> None:
        self.succ = successors
        self.n, self.m = successors.shape
        self.p = chances
        self.ends = np.vstack(
            [
                np.asarray(ending_values, dtype=float).reshape(-1, np.shape(ending_values)[-1]),
                np.zeros((1, np.shape(ending_values)[-1])),
            ]
        )
        self.groups = groups
        self.rewards = np.asarray(group_rewards, dtype=float)
        self.columns = self.ends.shape[1] + self.rewards.shape[1]
        self.pairs = [(a, b) for a in range(self.m) for b in range(a + 1, self.m)]
        self.pattern_chances, self.pattern_first = self._pattern_tables()
        self.pattern = np.empty(self.n, dtype=np.uint8 if len(self.pairs) <= 8 else np.uint32)
        self.y = np.zeros((self.n, self.columns))  # x divided by the scale below
        # 1 / (1 - chance of staying put), for states that can step to
        # themselves (created when the first such state is met).
        self.scale: np.ndarray | None = None
        self.loops = False  # whether some state can step to itself

    # -- one state's row ---------------------------------------------------------

    def _chances(self, rows: np.ndarray, succ: np.ndarray):
        """Each row's steps among transient states with the chances of outcomes
        that lead to the same state added up (in outcome order), and which
        columns carry them (the first of equal successors)."""
        code = self.pattern[rows]
        return self.pattern_chances[code], self.pattern_first[code] & (succ >= 0)

    def _collected(self, rows: np.ndarray, succ: np.ndarray) -> np.ndarray:
        """B of `rows`: ending values added in outcome order, then rewards."""
        ends = self.ends.shape[1]
        b = np.empty((rows.size, self.columns))
        # Transient successors read a row of zeros: adding it changes nothing.
        which = np.where(succ < 0, -1 - succ, len(self.ends) - 1)
        b[:, :ends] = self.p[0] * self.ends[which[:, 0]]
        for c in range(1, self.m):
            b[:, :ends] += self.p[c] * self.ends[which[:, c]]
        b[:, ends:] = self.rewards[self.groups[rows]]
        return b

    def _pattern_tables(self):
        """For each pattern of equal successors (a bit for each pair of
        outcomes), the chance that each outcome's column carries (its own
        and those of later equal outcomes, added in order) and whether it is
        the first of its equals."""
        size = 1 << len(self.pairs)
        chances = np.zeros((size, self.m))
        first = np.ones((size, self.m), dtype=bool)
        for code in range(size):
            same = {pair for bit, pair in enumerate(self.pairs) if code >> bit & 1}
            for c in range(self.m):
                total = self.p[c]
                for later in range(c + 1, self.m):
                    if (c, later) in same:
                        total = total + self.p[later]
                chances[code, c] = total
                first[code, c] = not any((e, c) in same for e in range(c))
        return chances, first

    def _patterns(self, succ: np.ndarray) -> np.ndarray:
        code = np.zeros(len(succ), dtype=np.int64)
        for bit, (a, b) in enumerate(self.pairs):
            code += (succ[:, a] == succ[:, b]).astype(np.int64) << bit
        return code.astype(self.pattern.dtype)

    def _scale_of(self, states: np.ndarray):
        return 1.0 if self.scale is None else self.scale[states]

    # -- the order -----------------------------------------------------------

    def _graph(self):
        """Q's pattern as CSR (successor columns sorted, one entry per
        successor), with the row of each entry."""
        indptr = np.zeros(self.n + 1, dtype=np.int32)
        parts = []
        for s in range(0, self.n, _CHUNK):
            succ = self.succ[s : s + _CHUNK]
            self.pattern[s : s + len(succ)] = self._patterns(succ)
            _q, alive = self._chances(np.arange(s, s + len(succ)), succ)
            here = np.arange(s, s + len(succ))[:, None]
            self.loops = self.loops or bool(np.any(alive & (succ == here)))
            cols = np.where(alive, succ, _NONE)
            cols.sort(axis=1)
            indptr[s + 1 : s + 1 + len(succ)] = alive.sum(axis=1)
            parts.append(cols[cols != _NONE].astype(np.int32))
        np.cumsum(indptr, out=indptr)
        indices = np.concatenate(parts) if parts else np.zeros(0, dtype=np.int32)
        return indptr, indices

    def solve(self) -> np.ndarray:
        indptr, indices = self._graph()
        graph = sp.csr_matrix(
            (np.ones(indices.size), indices, indptr), shape=(self.n, self.n), copy=False
        )
        count, label = connected_components(graph, directed=True, connection="strong")
        del graph
        self.label = label = label.astype(np.int32)
        rows = np.repeat(np.arange(self.n, dtype=np.int32), np.diff(indptr))
        if np.any(label[indices] > label[rows]):
            raise ChainError("the chain's blocks are not in order")
        cross = label[indices] != label[rows]
        pred_src, pred_ptr, out_count = _predecessors(rows, indices, cross, label, self.n, count)
        del rows, indices, indptr, cross
        sizes = np.bincount(label, minlength=count).astype(np.int32)
        members = np.argsort(label, kind="stable").astype(np.int32)
        first = np.zeros(count + 1, dtype=np.int32)
        np.cumsum(sizes, out=first[1:])
        frontier = np.flatnonzero(out_count == 0)
        cyclic = bool(np.max(sizes, initial=0) > 1)
        solved = 0
        while frontier.size:
            if cyclic:
                single = frontier[sizes[frontier] == 1]
                several = frontier[sizes[frontier] > 1]
            else:
                single, several = frontier, frontier[:0]
            states = members[first[single]]
            if single.size:
                self._substitute(states)
            if several.size:
                block_states = members[_ranges(first[several], sizes[several])]
                self._blocks(block_states)
                states = np.concatenate([states, block_states])
            solved += states.size
            starts = pred_ptr[states]
            preds = pred_src[_ranges(starts, pred_ptr[states + 1] - starts)]
            comps = label[preds]
            np.subtract.at(out_count, comps, 1)
            frontier = np.unique(comps[out_count[comps] == 0])
        if solved != self.n:
            raise ChainError("the chain's blocks could not be ordered")
        return self.y[0] * (1.0 if self.scale is None else self.scale[0])

    # -- the levels -----------------------------------------------------------

    def _substitute(self, states: np.ndarray) -> None:
        """One-state components whose successors are solved: each state's
        terms added in the order of its successors' components."""
        succ = self.succ[states]
        q, alive = self._chances(states, succ)
        y = self._collected(states, succ)
        if not self.loops:
            other, stays = alive, states[:0]
        else:
            own = alive & (succ == states[:, None])
            other = alive & ~own
            stays = np.flatnonzero(own.any(axis=1))
        if stays.size:  # 1 - q of the step to itself
            if self.scale is None:
                self.scale = np.ones(self.n)
            diag = 1.0 - np.where(own[stays], q[stays], 0.0).sum(axis=1)
            if np.any(diag == 0):
                raise ChainError("the chain has states that never end")
            self.scale[states[stays]] = 1 / diag
        target = np.maximum(succ, 0)
        order = np.argsort(np.where(other, self.label[target], _NONE), axis=1)
        target = np.take_along_axis(target, order, axis=1)
        coef = np.take_along_axis(np.where(other, q, 0.0), order, axis=1)
        if self.scale is not None:
            coef *= self.scale[target]
        for c in range(self.m):
            # Rows without a c-th successor add 0 times some solved state.
            y += coef[:, c, None] * self.y[target[:, c]]
        self.y[states] = y

    def _blocks(self, states: np.ndarray) -> None:
        """Blocks of states that reach each other, all solved at once by LU:
        (I - Q_block) x = B + (steps out of the block) x."""
        succ = self.succ[states]
        q, alive = self._chances(states, succ)
        rhs = self._collected(states, succ)
        block_label = self.label[states]
        local = np.searchsorted(np.sort(states), np.maximum(succ, 0))
        by_state = np.argsort(states)
        r_idx, c_idx, vals = (
            [np.arange(states.size)],
            [np.arange(states.size)],
            [np.ones(states.size)],
        )
        for c in range(self.m):
            rows = np.flatnonzero(alive[:, c])
            j = succ[rows, c]
            inside = self.label[j] == block_label[rows]
            r_in = rows[inside]
            r_idx.append(r_in)
            c_idx.append(by_state[local[r_in, c]])
            vals.append(-q[r_in, c])
            out = rows[~inside]
            jo = j[~inside]
            rhs[out] += (q[out, c] * self._scale_of(jo))[:, None] * self.y[jo]
        a = sp.csr_matrix(
            (np.concatenate(vals), (np.concatenate(r_idx), np.concatenate(c_idx))),
            shape=(states.size, states.size),
        )
        # A block is a walk of the balance up and down by a few fixed amounts:
        # in Cuthill-McKee order its matrix is banded, and LU keeps to the band.
        band = reverse_cuthill_mckee(a, symmetric_mode=False)
        try:
            lu = spla.splu(a[band][:, band].tocsc(), permc_spec="NATURAL", diag_pivot_thresh=0.0)
        except RuntimeError as exc:
            raise ChainError(f"the chain has states that never end ({exc})") from None
        x = np.empty_like(rhs)
        x[band] = lu.solve(rhs[band])
        self.y[states] = x
        if self.scale is not None:
            self.scale[states] = 1.0

    # -- the check -----------------------------------------------------------

    def check(self, tolerance: float) -> None:
        """max |B - (I - Q) X| within tolerance * max(1, max |X|)."""
        worst = 0.0
        largest = 1.0
        for s in range(0, self.n, _CHUNK):
            rows = np.arange(s, min(self.n, s + _CHUNK))
            succ = self.succ[rows]
            q, alive = self._chances(rows, succ)
            x = self.y[rows] * np.reshape(self._scale_of(rows), (-1, 1))
            if not np.all(np.isfinite(x)):
                raise ChainError(
                    "the chain's solution is not finite: some runs practically never end"
                )
            r = self._collected(rows, succ) - x
            for c in range(self.m):
                on = np.flatnonzero(alive[:, c])
                j = succ[on, c]
                r[on] += q[on, c, None] * (self.y[j] * np.reshape(self._scale_of(j), (-1, 1)))
            worst = max(worst, float(np.max(np.abs(r), initial=0.0)))
            largest = max(largest, float(np.max(np.abs(x), initial=0.0)))
        if worst > tolerance * largest:
            raise ChainError(
                f"the chain could not be solved to {tolerance:g} (residual {worst:.3g})"
            )


def _ranges(starts: np.ndarray, lengths: np.ndarray) -> np.ndarray:
    """The indices starts[i] .. starts[i] + lengths[i] - 1 of every i, in order."""
    total = int(lengths.sum())
    if total == 0:
        return np.zeros(0, dtype=np.int64)
    offsets = np.repeat(np.asarray(starts, dtype=np.int64) - np.cumsum(lengths) + lengths, lengths)
    return offsets + np.arange(total)


def _predecessors(rows, cols, cross, label, n, count):
    """For each state, the states that step to it from another component
    (CSR over the successor), and each component's count of such steps out."""
    src, dst = rows[cross], cols[cross]
    out_count = np.bincount(label[src], minlength=count).astype(np.int32)
    by_dst = np.argsort(dst, kind="stable")
    pred_src = src[by_dst]
    pred_ptr = np.zeros(n + 1, dtype=np.int32)
    np.cumsum(np.bincount(dst, minlength=n), out=pred_ptr[1:])
    return pred_src, pred_ptr, out_count
