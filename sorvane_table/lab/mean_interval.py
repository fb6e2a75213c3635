"""The 95 % interval of a mean from a sample: Student's t, which stays honest
at a few runs where the normal approximation is far too narrow (two runs:
about 6.5 times wider)."""

from __future__ import annotations

import math

from scipy.stats import t as student_t


def student_interval(
    mean: float, sd: float, n: int, confidence: float = 0.95
) -> tuple[float, float]:
    """The interval of the mean of `n` values with sample standard deviation
    `sd`; unbounded (infinite ends) with fewer than two values, where the
    spread is unknown."""
    if n < 2:
        return (-math.inf, math.inf)
    half = float(student_t.ppf(0.5 + confidence / 2, n - 1)) * sd / math.sqrt(n)
    return (mean - half, mean + half)
