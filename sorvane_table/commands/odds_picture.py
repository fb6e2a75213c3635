"""A small picture, in the terminal, of where the runs at the unit asked
end: the exact chance of the final balance in a few equal ranges, with the
start and the goal marked, and the spread of the profit."""

from __future__ import annotations

import math

RANGES = 10  # ranges of the final balance at most
BAR = 32  # characters of the widest bar


def _pct(p: float) -> str:
    if 0 < p < 0.00005:
        return "< 0.01 %"
    return f"{100 * p:.2f} %"


def _round_width(cents: int) -> int:
    """The least of 1, 2 or 5 times a power of ten cents that is at least `cents`."""
    power = 1
    while True:
        for step in (1, 2, 5):
            if step * power >= cents:
                return step * power
        power *= 10


def distribution_lines(exact, settings) -> list[str]:
    """The picture of `exact` (the figures of one unit, as --json has them)
    for a run with `settings` (as --json has them); none without figures."""
    if exact is None or not exact.get("final_balance_distribution"):
        return []
    pairs = [(round(b * 100), p) for b, p in exact["final_balance_distribution"]]
    width = _round_width(math.ceil((pairs[-1][0] - pairs[0][0] + 1) / RANGES))
    low = pairs[0][0] // width * width  # the ranges start at a multiple of their width
    high = pairs[-1][0]
    count = (high - low) // width + 1
    chances = [0.0] * count
    for c, p in pairs:
        chances[(c - low) // width] += p
    start = round(settings["balance"] * 100)
    goal = start + round(settings["goal"] * 100)
    most = max(chances)
    lines = [
        f"Where a run ends at the unit asked, exact (profit per run "
        f"{exact['profit_per_run']:+.2f}, standard deviation {exact['profit_sd']:.2f}):"
    ]
    for i, p in enumerate(chances):
        a = low + i * width
        b = min(high, a + width - 1)
        span = f"{a / 100:.2f}" if a == b else f"{a / 100:.2f} to {b / 100:.2f}"
        bar = "#" * (round(BAR * p / most) if p > 0 else 0)
        if p > 0 and not bar:
            bar = "."  # some chance, too small for a whole mark
        marks = [name for name, c in (("start", start), ("goal", goal)) if a <= c <= b]
        mark = f"  <- {' and '.join(marks)}" if marks else ""
        lines.append(f"  {span:>21}  {bar:<{BAR}} {_pct(p):>9}{mark}")
    return lines
