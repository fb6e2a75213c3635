"""The sizes of chain the lab solves: one place for every solver."""

from __future__ import annotations

# States of a chain the native kernel explores and solves (within 8 GB).
MAX_STATES = 100_000_000
# What the SciPy reference affords (about 130 bytes a state, and a minute at
# this size): it answers no larger chain, whatever limit the caller allows.
REFERENCE_MAX_STATES = 20_000_000
