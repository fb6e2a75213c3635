"""The advisor at the defaults (the table's six base units, ten goals and ten
loss limits: 600 settings, 400 of them played) against the same search made
one `odds` at a time (one `odds --runs 1` a goal and loss limit, each giving
every base unit), side by side: seconds each and their ratio. Both are the
tool started as a person starts it.

    .venv-3.12/bin/python bench/advise_speed.py [--table NAME] [--balance B] [--jobs J]
"""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))

from sorvane_table.advice.search import question  # noqa: E402


def timed(args, cwd) -> float:
    start = time.perf_counter()
    done = subprocess.run(
        [sys.executable, "-m", "sorvane_table", *args],
        cwd=cwd,
        env={**os.environ, "PYTHONPATH": str(ROOT)},
        capture_output=True,
        text=True,
    )
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)} failed: {done.stderr.strip()}")
    return time.perf_counter() - start


def main() -> None:
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--table", default="Talvori Simulator")
    p.add_argument("--balance", default="100")
    p.add_argument("--jobs", help="the advisor's worker processes (default: one a processor)")
    args = p.parse_args()
    q = question(args.table, float(args.balance) if "." in args.balance else int(args.balance))
    common = ["--table", args.table, "--balance", args.balance]
    with tempfile.TemporaryDirectory() as cwd:
        jobs = ["--jobs", args.jobs] if args.jobs else []
        advise = timed(["advise", *common, *jobs, "--out", "advice"], cwd)
        print(f"advise:          {advise:8.2f} s for {q.size()} settings", flush=True)
        one_by_one = 0.0
        for goal in q.goals:
            for loss in q.loss_limits:
                one_by_one += timed(
                    [
                        "odds",
                        *common,
                        "--goal",
                        str(goal),
                        "--loss-limit",
                        str(loss),
                        "--runs",
                        "1",
                        "--seed",
                        "1",
                    ],
                    cwd,
                )
        pairs = len(q.goals) * len(q.loss_limits)
        print(f"odds one by one: {one_by_one:8.2f} s for {pairs} goals and loss limits")
        print(f"odds one by one / advise: {one_by_one / advise:.1f}x")


if __name__ == "__main__":
    main()
