"""The wheel seed of each run of a session.

The first run of a session plays the session seed itself; every later run
gets a seed of its own, derived from the session seed and the run's number
(the same on every machine and in every process). `play --seed S` plays
exactly the run whose seed is S.
"""

from __future__ import annotations

import hashlib
import random
from collections.abc import Iterator, Sequence
from typing import overload

SEED_LIMIT = 10**12


def new_session_seed() -> int:
    return random.SystemRandom().randrange(10**6)


def run_seed(session_seed: int, index: int) -> int:
    """The seed of run `index` (from 1) of a session seeded with `session_seed`."""
    if index == 1:
        return session_seed
    digest = hashlib.sha256(f"sorvane-table/{session_seed}/{index}".encode()).digest()
    return int.from_bytes(digest[:8], "big") % SEED_LIMIT


class RunSeeds(Sequence[int]):
    """The seeds of the `runs` runs of a session, each derived when it is
    asked for: a session of any number of runs starts at once and holds no
    list of them."""

    def __init__(self, session_seed: int, runs: int) -> None:
        self.session_seed, self.runs = session_seed, runs

    def __len__(self) -> int:
        return self.runs

    @overload
    def __getitem__(self, index: int) -> int: ...
    @overload
    def __getitem__(self, index: slice) -> list[int]: ...
    def __getitem__(self, index):
        if isinstance(index, slice):
            return [self[i] for i in range(*index.indices(self.runs))]
        if index < 0:
            index += self.runs
        if not 0 <= index < self.runs:
            raise IndexError("run index out of range")
        return run_seed(self.session_seed, index + 1)

    def __iter__(self) -> Iterator[int]:
        for index in range(1, self.runs + 1):
            yield run_seed(self.session_seed, index)


def run_seeds(session_seed: int, runs: int) -> RunSeeds:
    return RunSeeds(session_seed, runs)
