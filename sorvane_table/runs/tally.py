"""What many runs add up to, kept as they arrive: a run's result is folded in
and then dropped, so that a batch of any size needs the same memory.

The figures come out exactly as if every value had been kept in a list:
values are kept as counts of equal values (amounts are whole cents, spins
whole numbers, so a batch has few distinct values however many runs it has),
and the mean, the standard deviation and the median are worked out from the
counts the way the `statistics` module works them out from the list.
"""

from __future__ import annotations

import itertools
import statistics
from collections import Counter
from collections.abc import Iterable, Iterator

# Lists of one entry a run (the seeds and spins of --json) are kept up to
# this many runs; runs.csv has them for any number.
LISTED_RUNS = 10_000
EXAMPLES = 5  # ledger disagreements and refused chips kept to show


class Values:
    """A multiset of numbers: their count, mean, standard deviation, median,
    least and greatest, as the `statistics` module gives them for a list."""

    def __init__(self, values: Iterable = ()) -> None:
        self.counts: Counter = Counter()
        self.n = 0
        for value in values:
            self.add(value)

    def add(self, value, times: int = 1) -> None:
        self.counts[value] += times
        self.n += times

    def __len__(self) -> int:
        return self.n

    def __iter__(self) -> Iterator:
        """Every value, as often as it was added, smallest first."""
        for value in sorted(self.counts):
            yield from itertools.repeat(value, self.counts[value])

    def mean(self) -> float:
        return statistics.fmean(self) if self.n else 0.0

    def stdev(self) -> float:
        # The sum of squares is exact rational arithmetic over every value:
        # one pass over the counts gives what the whole list would.
        return statistics.stdev(iter(self)) if self.n > 1 else 0.0

    def median(self):
        """statistics.median of the values: the middle one, or the mean of
        the two middle ones."""
        middle = self.n // 2
        seen = 0
        below = None
        for value in sorted(self.counts):
            seen += self.counts[value]
            if self.n % 2 and seen > middle:
                return value
            if not self.n % 2:
                if below is None and seen >= middle:
                    below = value
                if seen > middle:
                    return (below + value) / 2
        raise statistics.StatisticsError("no median for empty data")

    def least(self):
        return min(self.counts)

    def greatest(self):
        return max(self.counts)

    def all_ints(self) -> bool:
        return all(isinstance(v, int) for v in self.counts)
