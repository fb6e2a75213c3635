"""What many runs add up to: outcomes, stops, the money won or lost per run
with its uncertainty, and the win rate with its Wilson interval."""

from __future__ import annotations

import math
import statistics
from collections import Counter
from collections.abc import Iterable
from dataclasses import dataclass
from typing import TYPE_CHECKING

from ..model.money import from_cents
from ..pictures.charts import OUTCOMES
from .stop import KINDS
from .tally import EXAMPLES, LISTED_RUNS, Values

if TYPE_CHECKING:
    from .one_run import RunResult

Z95 = statistics.NormalDist().inv_cdf(0.975)  # 1.96: both ends of a 95 % interval


def wilson(successes: int, n: int, z: float = Z95) -> tuple[float, float]:
    """The Wilson score interval of a proportion: sound also near 0 and 1.

    Reference: E. B. Wilson, Probable inference, the law of succession, and
    statistical inference, J. Amer. Statist. Assoc. 22 (1927) 209-212.
    """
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


class Tally:
    """The runs of a batch (or of a sweep's cell), folded in one at a time in
    the order of their seeds and then dropped: what the summary, the
    pictures and --json need, in a size that does not grow with the runs."""

    def __init__(self) -> None:
        self.n = 0
        self.won = 0
        self.outcomes = Counter({name: 0 for name in OUTCOMES})
        self.stops = Counter({kind: 0 for kind in KINDS})
        self.profits = Values()  # profit per run, in the currency
        self.below_start = 0  # runs that end below the starting balance
        self.worst: RunResult | None = None  # the first run of the smallest profit
        self.best: RunResult | None = None  # the first run of the largest
        self.finals, self.largest, self.spins = Values(), Values(), Values()
        self.ledger_agrees = True
        self.points = 0  # points of the balance curves checked against the ledger
        self.mismatches: list = []  # (seed, point): the first few that disagree
        self.mismatch_count = 0
        self.refused: list = []  # (seed, chip): the first few chips the table refused
        self.refused_count = 0
        self.seeds: list[int] | None = []  # per run, while the batch is small
        self.spin_list: list[int] | None = []

    @classmethod
    def of(cls, results: Iterable) -> Tally:
        tally = cls()
        for result in results:
            tally.add(result)
        return tally

    def add(self, r: RunResult) -> None:
        """One finished run of a batch."""
        self.add_money(r.profit_cents, r.outcome == "Won", r.ledger_agrees, r)
        if r.outcome is not None:
            self.outcomes[r.outcome] += 1
        self.stops[r.stop.kind] += 1
        self.finals.add(from_cents(r.table_cents))
        self.largest.add(from_cents(r.largest_stake_cents))
        self.spins.add(r.spins)
        self.points += r.points
        self.mismatch_count += len(r.mismatches)
        self.refused_count += len(r.refused)
        for point in r.mismatches[: EXAMPLES - len(self.mismatches)]:
            self.mismatches.append((r.seed, point))
        for chip in r.refused[: EXAMPLES - len(self.refused)]:
            self.refused.append((r.seed, chip))
        if self.seeds is not None and self.spin_list is not None:
            if self.n > LISTED_RUNS:
                self.seeds = self.spin_list = None
            else:
                self.seeds.append(r.seed)
                self.spin_list.append(r.spins)

    def add_money(self, profit_cents: int, won: bool, ledger_agrees: bool, run=None) -> None:
        """What every run adds: its profit, whether it won, whether the ledger
        agreed; `run` is kept when it is the worst or the best so far."""
        self.n += 1
        self.won += won
        self.profits.add(from_cents(profit_cents))
        self.below_start += profit_cents < 0
        self.ledger_agrees = self.ledger_agrees and ledger_agrees
        if run is not None:
            if self.worst is None or profit_cents < self.worst.profit_cents:
                self.worst = run
            if self.best is None or profit_cents > self.best.profit_cents:
                self.best = run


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
    def of(cls, tally: Tally) -> Money:
        n = tally.n
        mean = tally.profits.mean()
        sd = tally.profits.stdev()
        half = Z95 * sd / math.sqrt(n) if n else 0.0
        return cls(
            n, mean, mean - half, mean + half, sd, tally.below_start, tally.worst, tally.best
        )


def spread(values: Values) -> str:
    if not values.n:
        return "none"
    if values.all_ints():
        return (
            f"min {values.least()}, median {values.median():g}, "
            f"mean {values.mean():.1f}, max {values.greatest()}"
        )
    return (
        f"min {values.least():.2f}, median {values.median():.2f}, "
        f"mean {values.mean():.2f}, max {values.greatest():.2f}"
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


def as_json(tally: Tally, settings) -> dict:
    """The summary of a batch as plain data, for --json. The seeds and spins
    of every run are listed while the batch is small (runs.csv has them
    for any number of runs)."""
    money = Money.of(tally)
    n = tally.n
    low, high = wilson(tally.won, n)
    doc = {
        "settings": settings.as_dict(),
        "runs": n,
        "outcomes": dict(tally.outcomes),
        "stops": dict(tally.stops),
        "win_rate": {"value": tally.won / n if n else None, "low": low, "high": high},
        "profit": {"mean": money.mean, "low": money.low, "high": money.high, "sd": money.sd},
        "below_start": {"runs": money.below_start, "share": money.below_start / n if n else None},
        "worst": _run(money.worst),
        "best": _run(money.best),
        "spins": tally.spin_list,
        "seeds": tally.seeds,
        "ledger_agrees": tally.ledger_agrees,
    }
    if tally.seeds is None:
        del doc["spins"], doc["seeds"]
    return doc
