"""A growing index of int64 keys, numbered 0, 1, 2, ... in the
order they are first seen, looked up a whole array at a time.

It is an open-addressing hash table held in two NumPy arrays (the keys and
their numbers) and a mask of the slots in use, so a chain of millions of
states is found without a Python object per state: 13 bytes a slot, between
26 and 52 bytes a key as the table fills from a quarter to a half.
"""

from __future__ import annotations

import numpy as np

_MULTIPLIER = np.uint64(0x9E3779B97F4A7C15)  # Fibonacci hashing: spreads nearby keys apart
_MAX_LOAD = 0.5


class KeyIndex:
    def __init__(self, capacity_bits: int = 12) -> None:
        self.count = 0
        self._allocate(capacity_bits)

    def _allocate(self, bits: int) -> None:
        self._bits = bits
        self._mask = (1 << bits) - 1
        self._keys = np.zeros(1 << bits, dtype=np.int64)
        self._used = np.zeros(1 << bits, dtype=bool)
        self._numbers = np.zeros(1 << bits, dtype=np.int32)

    def _slots(self, keys: np.ndarray) -> np.ndarray:
        hashed = keys.astype(np.uint64) * _MULTIPLIER
        return (hashed >> np.uint64(64 - self._bits)).astype(np.int64)

    def numbers(self, keys: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
        """The number of every key (new keys numbered after the known ones, in
        the order of their first occurrence in `keys`), and which positions
        of `keys` hold the first occurrence of a new key."""
        keys = np.asarray(keys, dtype=np.int64)
        # Each distinct key is looked up once.
        distinct, first_at, where = np.unique(keys, return_index=True, return_inverse=True)
        while (self.count + distinct.size) > _MAX_LOAD * (1 << self._bits):
            self._grow()
        slots = self._find(distinct)
        known = self._used[slots]
        numbers = np.empty(distinct.size, dtype=np.int64)
        numbers[known] = self._numbers[slots[known]]
        first = np.zeros(keys.size, dtype=bool)
        new = np.flatnonzero(~known)
        if new.size:
            # Numbered in the order of their first occurrence.
            new = new[np.argsort(first_at[new], kind="stable")]
            numbers[new] = self.count + np.arange(new.size)
            self.count += new.size
            self._insert(distinct[new], numbers[new], slots[new])
            first[first_at[new]] = True
        return numbers[where.reshape(-1)], first

    def _find(self, keys: np.ndarray) -> np.ndarray:
        """Each key's slot: where it is, or the first empty slot of its probe."""
        slots = self._slots(keys)
        pending = np.arange(keys.size)
        while pending.size:
            at = slots[pending]
            going = self._used[at] & (self._keys[at] != keys[pending])
            pending = pending[going]
            slots[pending] = (slots[pending] + 1) & self._mask
        return slots

    def _insert(self, keys: np.ndarray, numbers: np.ndarray, slots: np.ndarray) -> None:
        """Put distinct new keys into the table from the empty slots their
        probes reached: of several that reach one slot, one takes it and the
        others probe on to the next empty one."""
        pending = np.arange(keys.size)
        while pending.size:
            where = slots[pending]
            empty = ~self._used[where]
            self._keys[where[empty]] = keys[pending[empty]]
            self._used[where[empty]] = True
            placed = self._keys[where] == keys[pending]  # the keys are distinct
            self._numbers[where[placed]] = numbers[pending[placed]]
            pending = pending[~placed]
            slots[pending] = (slots[pending] + 1) & self._mask

    def _grow(self) -> None:
        keys, numbers = self._keys[self._used], self._numbers[self._used]
        self._allocate(self._bits + 1)
        self._insert(keys, numbers, self._slots(keys))

    def release(self) -> None:
        self._allocate(1)
