"""Figures of an exact distribution of final balances."""

from __future__ import annotations

import math


def spread(final_balances) -> float:
    """The standard deviation of the final balance (so of the profit) over
    (balance, chance) pairs, NaN without any. Taken about the lowest balance,
    so that balances too large for floats to tell apart (ints) still differ."""
    if not final_balances:
        return math.nan
    low = final_balances[0][0]
    gains = [(float(b - low), p) for b, p in final_balances]
    mean = math.fsum(p * g for g, p in gains)
    return math.sqrt(math.fsum(p * (g - mean) ** 2 for g, p in gains))
