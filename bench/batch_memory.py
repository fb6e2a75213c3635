"""Peak memory of `play --runs N --records none` at two run counts, side by
side in one run: a batch's summary is folded as its runs arrive, so the
larger count should need about the memory of the smaller.

Each count runs the tool as a person starts it, in a process of its own;
the figure is the largest resident size any of its processes reached (the
tool itself, or one of its workers).

    ./dev bench memory                       # 2*10^4 and 2*10^5 runs
    ./dev bench memory --sizes 2000,20000    # quicker
"""

from __future__ import annotations

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Started once per count: its children's peak is then that count's alone.
_MEASURE = """
import resource, subprocess, sys
done = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
if done.returncode:
    sys.exit(done.stderr.decode())
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
"""


def peak_kib(runs: int, jobs: int) -> tuple[int, float]:
    env = dict(os.environ, PYTHONPATH=str(ROOT))
    tool = [sys.executable, "-m", "sorvane_table", "play", "--runs", str(runs)]
    tool += ["--records", "none", "--seed", "1", "--jobs", str(jobs)]
    with tempfile.TemporaryDirectory() as where:
        started = time.perf_counter()
        done = subprocess.run(
            [sys.executable, "-c", _MEASURE, *tool],
            cwd=where,
            env=env,
            capture_output=True,
            text=True,
        )
        seconds = time.perf_counter() - started
    if done.returncode:
        raise SystemExit(f"batch_memory: play --runs {runs} failed: {done.stderr}")
    return int(done.stdout), seconds


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument(
        "--sizes",
        default="20000,200000",
        help="two run counts, smaller first (default 20000,200000)",
    )
    p.add_argument(
        "--jobs",
        type=int,
        default=min(8, os.cpu_count() or 1),
        help="worker processes (default: up to 8)",
    )
    args = p.parse_args()
    small, large = (int(n) for n in args.sizes.split(","))
    print(f"play --runs N --records none --jobs {args.jobs}: peak resident memory")
    figures = []
    for runs in (small, large):
        kib, seconds = peak_kib(runs, args.jobs)
        figures.append(kib)
        print(f"  N = {runs:>9,}: {kib / 1024:7.1f} MiB  ({seconds:6.1f} s)", flush=True)
    ratio = figures[1] / figures[0]
    print(f"  {large:,} runs need {ratio:.2f}x the memory of {small:,} (target: at most 1.25x)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
