"""A growing index of int64 keys, numbered 0, 1, 2, ... in the
order they are first seen, looked up a whole array at a time.

It is an open-addressing hash table held in two NumPy arrays (the keys and
their numbers), so a chain of millions of states is found without a Python
object per state: between 24 and 48 bytes a key, as the
table's load goes.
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
        while (self.count + keys.size) > _MAX_LOAD * (1 << self._bits):
            self._grow()
        slots = self._find(keys)
        known = self._used[slots] & (self._keys[slots] == keys)
        result = np.empty(keys.size, dtype=np.int64)
        result[known] = self._numbers[slots[known]]
        first = np.zeros(keys.size, dtype=bool)
        new = np.flatnonzero(~known)
        if new.size:
            # Claim an empty slot for every new key: equal keys claim the same
            # slot; among different keys that want one slot, one wins and the
            # others probe on.
            self._claim(keys[new], slots, new)
            where = slots[new]
            self._numbers[where] = keys.size  # larger than every position
            np.minimum.at(self._numbers, where, new)
            first[new] = self._numbers[where] == new
            starters = np.flatnonzero(first)
            self._numbers[slots[starters]] = self.count + np.arange(starters.size)
            self.count += starters.size
            result[new] = self._numbers[where]
        return result, first

    def _find(self, keys: np.ndarray, slots: np.ndarray | None = None) -> np.ndarray:
        """Each key's slot: where it is, or the empty slot its probe reaches
        (from its hashed slot, or from `slots`)."""
        slots = self._slots(keys) if slots is None else slots
        pending = np.arange(keys.size)
        while pending.size:
            at = slots[pending]
            going = self._used[at] & (self._keys[at] != keys[pending])
            pending = pending[going]
            slots[pending] = (slots[pending] + 1) & self._mask
        return slots

    def _claim(self, new_keys: np.ndarray, slots: np.ndarray, new: np.ndarray) -> None:
        pending = np.arange(new.size)
        while pending.size:
            where = slots[new[pending]]
            empty = ~self._used[where]
            self._keys[where[empty]] = new_keys[pending[empty]]
            self._used[where[empty]] = True
            lost = self._keys[where] != new_keys[pending]
            pending = pending[lost]
            if pending.size:
                moved = new[pending]
                slots[moved] = (slots[moved] + 1) & self._mask
                slots[moved] = self._find(new_keys[pending], slots[moved])

    def _grow(self) -> None:
        keys, numbers = self._keys[self._used], self._numbers[self._used]
        self._allocate(self._bits + 1)
        slots = self._slots(keys)
        pending = np.arange(keys.size)
        while pending.size:  # the keys are distinct: only collisions to resolve
            where = slots[pending]
            empty = ~self._used[where]
            self._keys[where[empty]] = keys[pending[empty]]
            self._used[where[empty]] = True
            won = self._keys[where] == keys[pending]
            self._numbers[where[won]] = numbers[pending[won]]
            pending = pending[~won]
            slots[pending] = (slots[pending] + 1) & self._mask

    def release(self) -> None:
        self._allocate(1)
