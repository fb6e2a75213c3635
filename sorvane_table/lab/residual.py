"""The one check every solved chain passes: the residual of its equations,
recomputed from the transitions in a pass of its own, small against the
largest figure solved."""

from __future__ import annotations

import numpy as np

from ..base.errors import ChainError


def check_finite(x: np.ndarray) -> None:
    if not np.all(np.isfinite(x)):
        raise ChainError("the chain's solution is not finite: some runs practically never end")


def check_residual(worst: float, largest: float, tolerance: float) -> None:
    """Refuses a solution whose worst residual exceeds tolerance times
    max(1, the largest figure solved)."""
    if not worst <= tolerance * max(1.0, largest):
        raise ChainError(f"the chain could not be solved to {tolerance:g} (residual {worst:.3g})")
