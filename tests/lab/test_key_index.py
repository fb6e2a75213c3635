"""The index of chain states against a dictionary that numbers keys in the
order they are first seen."""

import numpy as np
import pytest

from sorvane_table.lab.key_index import KeyIndex


@pytest.mark.parametrize(
    "seed, spread",
    [
        (1, 50),  # many repeats within and across calls
        (2, 1 << 40),  # nearly every key new
        (3, 1 << 62),  # keys of every size, negative ones too
    ],
)
def test_keys_are_numbered_as_a_dictionary_numbers_them(seed, spread):
    rng = np.random.default_rng(seed)
    index, seen = KeyIndex(capacity_bits=2), {}
    for size in [1, 7, 300, 5000, 0, 20000]:  # the table grows many times over
        keys = rng.integers(-spread, spread, size, dtype=np.int64)
        numbers, first = index.numbers(keys)
        expected_first = []
        for key in keys.tolist():
            expected_first.append(key not in seen)
            seen.setdefault(key, len(seen))
        assert numbers.tolist() == [seen[key] for key in keys.tolist()]
        assert first.tolist() == expected_first
        assert index.count == len(seen)
