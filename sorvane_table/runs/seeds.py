"""The wheel seed of each run of a session.

The first run of a session plays the session seed itself; every later run
gets a seed of its own, derived from the session seed and the run's number
(the same on every machine and in every process). `play --seed S` plays
exactly the run whose seed is S.
"""

from __future__ import annotations

import hashlib
import random

SEED_LIMIT = 10**12


def new_session_seed() -> int:
    return random.SystemRandom().randrange(10**6)


def run_seed(session_seed: int, index: int) -> int:
    """The seed of run `index` (from 1) of a session seeded with `session_seed`."""
    if index == 1:
        return session_seed
    digest = hashlib.sha256(f"sorvane-table/{session_seed}/{index}".encode()).digest()
    return int.from_bytes(digest[:8], "big") % SEED_LIMIT


def run_seeds(session_seed: int, runs: int) -> list[int]:
    return [run_seed(session_seed, i) for i in range(1, runs + 1)]
