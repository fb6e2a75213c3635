"""The sizes of chain the lab solves: one place for every solver."""

from __future__ import annotations

# States of a chain the native kernel explores and solves (within 8 GB).
MAX_STATES = 100_000_000
# What the SciPy reference affords (about 130 bytes a state, and a minute at
# this size): it answers no larger chain, whatever limit the caller allows.
REFERENCE_MAX_STATES = 20_000_000


def too_many_states(limit: int) -> str:
    """Why a chain is refused for its size, and what makes it smaller. The
    balance is not named: the chain spans the goal above it and the loss
    limit below it, so it has as many states at any balance (but for the
    rounding of float amounts, which moves it either way)."""
    return (
        f"the chain has more than {limit:,} states: a larger base unit, or a "
        "smaller goal or loss limit, makes it smaller"
    )
