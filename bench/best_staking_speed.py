"""The best staking's search at a few spans from the loss floor to the goal,
two ways side by side: every improvement trying every stake (near rounds 0)
and near improvements between passes over every stake (the advisor's way).
Seconds each, their ratio, and the largest difference of the chances found.

    .venv-3.12/bin/python bench/best_staking_speed.py [--tables NAME ...] [--spans GOAL:LOSS ...]
"""

import argparse
import pathlib
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

from sorvane_table.advice import bounds  # noqa: E402

TABLES = ["European Roulette", "French Roulette"]
SPANS = ["20:80", "50:150", "100:300"]  # 10,000, 20,000 and 40,000 cents


def timed(goal, loss, table, near_rounds) -> tuple[float, bounds.Best]:
    start = time.perf_counter()
    best = bounds.best_staking(goal, loss, table, near_rounds=near_rounds)
    return time.perf_counter() - start, best


def main() -> None:
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--tables", nargs="+", default=TABLES)
    p.add_argument("--spans", nargs="+", default=SPANS, help="goal:loss limit, in money")
    args = p.parse_args()
    print(
        f"{'table':<18} {'span (cents)':>12} {'every stake':>12} {'near':>8} {'ratio':>6} "
        f"{'chance':>18} {'difference':>10}"
    )
    for table in args.tables:
        for span in args.spans:
            goal, loss = (float(v) for v in span.split(":"))
            cents = round(100 * goal) + round(100 * loss)
            every_s, every = timed(goal, loss, table, 0)
            near_s, near = timed(goal, loss, table, bounds.NEAR_ROUNDS)
            difference = abs(near.staking.chance - every.staking.chance)
            print(
                f"{table:<18} {cents:>12,} {every_s:>10.2f} s {near_s:>6.2f} s "
                f"{every_s / near_s:>5.1f}x {near.staking.chance:>18.15f} {difference:>10.1e}",
                flush=True,
            )


if __name__ == "__main__":
    main()
