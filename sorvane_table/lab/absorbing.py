"""Absorbing Markov chains: the chance of each ending and the expected values
collected on the way, from the transitions among the transient states.

With Q the transitions among transient states and B the columns of what each
state collects in one step (the chance of stepping into an ending, a reward),
the totals X solve (I - Q) X = B.

Most chains here never return to a state (a run's balance or step only moves
one way between two visits), so the states can be ordered so that every
transition leads to an earlier one: the strongly connected components that
SciPy finds come out in that order. I - Q is then triangular and one sweep of
substitution solves it, in time proportional to the transitions. A chain that
does return to a state is block triangular in that order, with a block per set
of states that reach each other: the blocks are solved one after the other,
each by LU, with what the earlier ones gave.

References: J. G. Kemeny and J. L. Snell, Finite Markov Chains (1960),
ch. III; R. E. Tarjan, Depth-first search and linear graph algorithms,
SIAM J. Comput. 1 (1972); X. S. Li, An overview of SuperLU, ACM TOMS 31 (2005).
"""

from __future__ import annotations

import itertools

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spla
from scipy.sparse.csgraph import connected_components

from ..base.errors import ChainError
from .residual import check_finite, check_residual


def solve(n: int, rows, cols, probs, rhs, tolerance: float = 1e-12) -> np.ndarray:
    """X with (I - Q) X = rhs, where Q[rows[i], cols[i]] += probs[i] (n x n)
    and rhs has n rows (one column per quantity)."""
    rhs = np.asarray(rhs, dtype=float)
    if n == 0:
        return np.zeros_like(rhs)
    rows = np.asarray(rows, dtype=np.int64)
    cols = np.asarray(cols, dtype=np.int64)
    probs = np.asarray(probs, dtype=float)
    q = sp.csr_matrix((probs, (rows, cols)), shape=(n, n))
    a = (sp.identity(n, format="csr") - q).tocsr()
    ordered = _backward_order(q, rows, cols)
    if ordered is None:  # no usable order: let SuperLU choose one
        return _checked(a, rhs, _lu(a.tocsc(), rhs, "COLAMD"), tolerance)
    order, label = ordered
    position = np.empty(n, dtype=np.int64)
    position[order] = np.arange(n)
    permuted = a[order][:, order].tocsr()
    x = _block_substitution(permuted, rhs[order], label[order])
    return _checked(a, rhs, x[position], tolerance)


def _backward_order(q, rows, cols):
    """An order of the states in which every transition leads to an earlier
    state or to one of its own block (states that reach each other), with
    each state's block; None when the components are not in that order."""
    count, label = connected_components(q, directed=True, connection="strong")
    if not np.any(label[cols] > label[rows]):
        return np.argsort(label, kind="stable"), label
    if not np.any(label[cols] < label[rows]):  # the transposed chain: the other way round
        label = (count - 1 - label).astype(label.dtype)
        return np.argsort(label, kind="stable"), label
    return None


def _block_substitution(a, rhs, label):
    """Solve the block lower triangular system block by block: runs of
    one-state blocks by triangular substitution, larger blocks by LU."""
    n = a.shape[0]
    x = np.zeros_like(rhs)
    sizes = np.bincount(label)
    big = np.flatnonzero(sizes[label] > 1)  # positions inside blocks of several states
    cuts = [0]
    if big.size:
        starts = big[np.r_[True, label[big[1:]] != label[big[:-1]]]]
        for s in starts:
            e = s + sizes[label[s]]
            cuts.extend([s, e])
    cuts.append(n)
    for s, e in itertools.pairwise(cuts):
        if s == e:
            continue
        rows = a[s:e]
        local = rhs[s:e] - rows @ x  # x is still 0 from s on
        block = rows[:, s:e]
        if e - s > 1 and sizes[label[s]] > 1:
            x[s:e] = _lu(block.tocsc(), local, "COLAMD").reshape(local.shape)
        else:
            x[s:e] = np.asarray(spla.spsolve_triangular(block.tocsr(), local, lower=True)).reshape(
                local.shape
            )
    return x


def _lu(a, rhs, ordering):
    try:
        lu = spla.splu(a, permc_spec=ordering, diag_pivot_thresh=0.0)
    except RuntimeError as exc:  # singular: some states never reach an ending
        raise ChainError(f"the chain has states that never end ({exc})") from None
    return lu.solve(rhs)


def _checked(a, rhs, x, tolerance):
    check_finite(x)
    residual = float(np.max(np.abs(rhs - a @ x), initial=0.0))
    check_residual(residual, float(np.max(np.abs(x), initial=0.0)), tolerance)
    return x
