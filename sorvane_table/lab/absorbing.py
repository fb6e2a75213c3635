"""Absorbing Markov chains: the chance of each ending and the expected values
collected on the way, from the transitions among the transient states.

With Q the transitions among transient states and B the columns of what each
state collects in one step (the chance of stepping into an ending, a reward),
the totals X solve (I - Q) X = B.

Most chains here never return to a state (a run's balance or step only moves
one way between two visits), so the states can be ordered so that every
transition leads to an earlier one: the strongly connected components that
SciPy finds come out in that order. I - Q is then triangular and one sweep of
substitution solves it, in time proportional to the transitions. Chains that
do return to a state are solved by sparse LU.
"""

from __future__ import annotations

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spla
from scipy.sparse.csgraph import connected_components


class ChainError(Exception):
    """The chain cannot be solved to the precision asked for."""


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
    order = _backward_order(n, q, rows, cols)
    if order is not None:
        x = _triangular(a, rhs, order)
    else:
        x = _lu(a, rhs)
    return _checked(a, rhs, x, tolerance)


def _backward_order(n, q, rows, cols):
    """An order of the states in which every transition leads to an earlier
    state or to itself, or None when the chain returns to a state."""
    _count, label = connected_components(q, directed=True, connection="strong")
    lr, lc = label[rows], label[cols]
    if np.any(lc > lr) or np.any((lc == lr) & (rows != cols)):
        return None
    return np.argsort(label, kind="stable")


def _triangular(a, rhs, order):
    n = a.shape[0]
    position = np.empty(n, dtype=np.int64)
    position[order] = np.arange(n)
    permuted = a[order][:, order].tocsr()
    solved = spla.spsolve_triangular(permuted, rhs[order], lower=True)
    return np.asarray(solved).reshape(rhs.shape)[position]


def _lu(a, rhs):
    try:
        return np.asarray(spla.splu(a.tocsc()).solve(rhs)).reshape(rhs.shape)
    except RuntimeError as exc:  # singular: some states never reach an ending
        raise ChainError(f"the chain has states that never end ({exc})") from None


def _checked(a, rhs, x, tolerance):
    if not np.all(np.isfinite(x)):
        raise ChainError("the chain's solution is not finite: some runs practically never end")
    residual = float(np.max(np.abs(rhs - a @ x), initial=0.0))
    if residual > tolerance * max(1.0, float(np.max(np.abs(x)))):
        raise ChainError(f"the chain could not be solved to {tolerance:g} (residual {residual:.3g})")
    return x
