"""Numbers that describe many runs."""

from __future__ import annotations

import statistics
from collections import Counter

from .graph import OUTCOMES


def outcome_counts(results) -> Counter:
    counts = Counter({name: 0 for name in OUTCOMES})
    counts.update(r.outcome for r in results)
    return counts


def spread(values) -> str:
    values = list(values)
    if not values:
        return "none"
    if all(isinstance(v, int) for v in values):
        return (f"min {min(values)}, median {statistics.median(values):g}, "
                f"mean {statistics.fmean(values):.1f}, max {max(values)}")
    return (f"min {min(values):.2f}, median {statistics.median(values):.2f}, "
            f"mean {statistics.fmean(values):.2f}, max {max(values):.2f}")
