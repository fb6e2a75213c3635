"""How far the engine's 1000-run estimates stray from the chances they
estimate, and how often its base-unit search picks a unit that is not the
best.

`Sorvane_Percentage` counts the "yes" runs among 1000 independent simulated
runs, so its count follows Binomial(1000, p); the estimate is
round(count * 100 / 1000, 2), one value per count and in the same order.
`Sorvane_Optimal_Base_Unit` gives a unit that is not admitted 0.0 without
simulating, takes the largest estimate and, among equal ones, the first unit
in the table's order.
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np
from scipy.stats import binom

RUNS = 1000  # simulated runs behind one estimate


def estimate_of(count: int, runs: int = RUNS) -> float:
    """The percentage the engine reports for `count` "yes" runs."""
    return round(count * 100 / runs, 2)


@dataclass(frozen=True)
class EstimateRange:
    low: float  # percent
    high: float  # percent
    coverage: float  # chance that an estimate falls in [low, high]


def estimate_range(chance: float, runs: int = RUNS, confidence: float = 0.95) -> EstimateRange:
    """The central range that a `runs`-run estimate of `chance` falls in with
    at least the given confidence (from the binomial distribution)."""
    low, high = (int(v) for v in binom.interval(confidence, runs, chance))
    coverage = float(binom.cdf(high, runs, chance) - binom.cdf(low - 1, runs, chance))
    return EstimateRange(estimate_of(low, runs), estimate_of(high, runs), coverage)


def pick_chances(chances, admitted, runs: int = RUNS) -> list[float]:
    """For each unit, the chance that the base-unit search returns it: the
    estimates are independent binomial counts (a unit not admitted counts 0),
    the largest wins and the first among equals."""
    ks = np.arange(runs + 1)
    pmf, below, upto = [], [], []
    for p, ok in zip(chances, admitted):
        if ok:
            mass = binom.pmf(ks, runs, p)
        else:
            mass = np.zeros(runs + 1)
            mass[0] = 1.0
        cdf = np.cumsum(mass)
        pmf.append(mass)
        upto.append(cdf)  # P(K <= k)
        below.append(cdf - mass)  # P(K < k)
    picks = []
    for j in range(len(pmf)):
        weight = pmf[j].copy()
        for i in range(len(pmf)):
            if i < j:
                weight *= below[i]
            elif i > j:
                weight *= upto[i]
        picks.append(float(weight.sum()))
    return picks


@dataclass(frozen=True)
class SearchNoise:
    best_index: int  # the unit with the highest true chance (first among equals)
    picks: list  # chance that the search returns each unit
    wrong_pick: float  # chance that it returns a unit truly worse than the best


def search_noise(chances, admitted, runs: int = RUNS) -> SearchNoise:
    """Which unit is truly best, and how often a search picks a worse one."""
    true = [p if ok else 0.0 for p, ok in zip(chances, admitted)]
    best = max(true)
    best_index = true.index(best)
    picks = pick_chances(chances, admitted, runs)
    wrong = sum(q for q, p in zip(picks, true) if p < best)
    return SearchNoise(best_index, picks, float(wrong))
