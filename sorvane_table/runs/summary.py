"""What many runs add up to: outcomes, stops, the money won or lost per run
with its uncertainty, and the win rate with its Wilson interval."""

from __future__ import annotations

import math
import statistics
from collections import Counter
from dataclasses import dataclass
from typing import TYPE_CHECKING

from ..model.money import from_cents
from ..pictures.charts import OUTCOMES
from .stop import KINDS

if TYPE_CHECKING:
    from .one_run import RunResult

Z95 = statistics.NormalDist().inv_cdf(0.975)  # 1.96: both ends of a 95 % interval


def outcome_counts(results) -> Counter:
    counts = Counter({name: 0 for name in OUTCOMES})
    counts.update(r.outcome for r in results if r.outcome is not None)
    return counts


def stop_counts(results) -> Counter:
    counts = Counter({kind: 0 for kind in KINDS})
    counts.update(r.stop.kind for r in results)
    return counts


def wilson(successes: int, n: int, z: float = Z95) -> tuple[float, float]:
    """The Wilson score interval of a proportion: sound also near 0 and 1."""
    if n == 0:
        return (0.0, 1.0)
    p = successes / n
    centre = (p + z * z / (2 * n)) / (1 + z * z / n)
    half = z / (1 + z * z / n) * math.sqrt(p * (1 - p) / n + z * z / (4 * n * n))
    # With no successes (or no failures) the interval reaches 0 (or 1)
    # exactly; worked out in floats it would stop a rounding error short.
    low = 0.0 if successes == 0 else max(0.0, centre - half)
    high = 1.0 if successes == n else min(1.0, centre + half)
    return (low, high)


@dataclass(frozen=True)
class Money:
    n: int
    mean: float  # profit per run
    low: float  # its 95 % interval (normal approximation)
    high: float
    sd: float
    below_start: int  # runs that end below the starting balance
    worst: RunResult | None  # the run with the smallest profit, None without runs
    best: RunResult | None

    @classmethod
    def of(cls, results) -> Money:
        profits = [from_cents(r.profit_cents) for r in results]
        n = len(profits)
        mean = statistics.fmean(profits) if n else 0.0
        sd = statistics.stdev(profits) if n > 1 else 0.0
        half = Z95 * sd / math.sqrt(n) if n else 0.0
        worst = min(results, key=lambda r: r.profit_cents, default=None)
        best = max(results, key=lambda r: r.profit_cents, default=None)
        return cls(
            n,
            mean,
            mean - half,
            mean + half,
            sd,
            sum(1 for r in results if r.profit_cents < 0),
            worst,
            best,
        )


def spread(values) -> str:
    values = list(values)
    if not values:
        return "none"
    if all(isinstance(v, int) for v in values):
        return (
            f"min {min(values)}, median {statistics.median(values):g}, "
            f"mean {statistics.fmean(values):.1f}, max {max(values)}"
        )
    return (
        f"min {min(values):.2f}, median {statistics.median(values):.2f}, "
        f"mean {statistics.fmean(values):.2f}, max {max(values):.2f}"
    )


def _run(r) -> dict | None:
    if r is None:
        return None
    return {
        "seed": r.seed,
        "profit": from_cents(r.profit_cents),
        "final_balance": from_cents(r.table_cents),
        "outcome": r.outcome,
        "stop": r.stop.kind,
    }


def as_json(results, settings) -> dict:
    """The summary of a batch as plain data, for --json."""
    money = Money.of(results)
    n = len(results)
    won = outcome_counts(results)["Won"]
    low, high = wilson(won, n)
    return {
        "settings": settings.as_dict(),
        "runs": n,
        "outcomes": dict(outcome_counts(results)),
        "stops": dict(stop_counts(results)),
        "win_rate": {"value": won / n if n else None, "low": low, "high": high},
        "profit": {"mean": money.mean, "low": money.low, "high": money.high, "sd": money.sd},
        "below_start": {"runs": money.below_start, "share": money.below_start / n if n else None},
        "worst": _run(money.worst),
        "best": _run(money.best),
        "spins": [r.spins for r in results],
        "seeds": [r.seed for r in results],
        "ledger_agrees": all(r.ledger_agrees for r in results),
    }
