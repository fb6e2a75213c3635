"""The exact chains at three sizes, about 10^5, 10^6 and 10^7 transient
states, side by side: the strategy played (live) and the engine's own scheme
(what the host's button computes), each solved by the native kernel and by
the SciPy reference, with states, seconds and the peak memory the chain
added to the process (bytes a state), each size's time and bytes a state as
a ratio to the smallest's of the same solver, and a line
`native / reference: N.Nx at S states` for each size. Each chain runs in a
process of its own, so that each peak is its own; a native solve shorter
than 0.2 s is repeated and its best time kept.

    .venv-3.12/bin/python bench/chain_size.py [--sizes small,medium,large]
        [--chains live,engine] [--solvers native,reference]
"""

import argparse
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# size -> base unit, balance, goal, loss limit, progression, table
LIVE = {
    "small": (0.1, 100, 1, 20, (1.5,), "Talvori Simulator"),
    "medium": (0.5, 100, 10, 50, (1.2,), "European Roulette"),
    "large": (0.1, 100, 12, 50, (1.5,), "Talvori Simulator"),
}
# size -> base unit, balance, goal, loss limit
ENGINE = {
    "small": (0.02, 100, 10, 50),
    "medium": (0.01, 100, 15, 70),
    "large": (0.005, 300, 30, 250),
}

_ONE = r"""
import sys, time
from sorvane_table.runs.settings import RunSettings
from functools import partial
from sorvane_table.lab.engine_chain import engine_scheme_odds
from sorvane_table.lab.live_chain import live_odds
live_odds = partial(live_odds, solver=sys.argv[3])
engine_scheme_odds = partial(engine_scheme_odds, solver=sys.argv[3])

def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) * 1024
    return 0

kind, args = sys.argv[1], eval(sys.argv[2])
before = status("VmRSS:")

def solve():
    if kind == "live":
        unit, balance, goal, loss, progression, table = args
        return live_odds(RunSettings(unit, balance, goal, loss, progression, table=table))
    return engine_scheme_odds(*args)

best = None
for _ in range(5):
    start = time.perf_counter()
    odds = solve()
    seconds = time.perf_counter() - start
    best = seconds if best is None else min(best, seconds)
    if sys.argv[3] != "native" or seconds > 0.2:
        break
print(odds.states, best, status("VmHWM:") - before)
"""


def measure(kind: str, args, solver: str) -> tuple[int, float, int]:
    done = subprocess.run(
        [sys.executable, "-c", _ONE, kind, repr(args), solver],
        cwd=ROOT,
        capture_output=True,
        text=True,
        check=True,
    )
    states, seconds, peak = done.stdout.split()
    return int(states), float(seconds), int(peak)


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--sizes", default=",".join(LIVE), help="which of small,medium,large")
    p.add_argument(
        "--chains", default="live,engine", help="which of live (the strategy), engine (its scheme)"
    )
    p.add_argument(
        "--solvers", default="native,reference", help="which of native (the kernel), reference"
    )
    opts = p.parse_args()
    solvers = opts.solvers.split(",")
    print(
        f"{'chain':<8}{'size':<8}{'solver':<11}{'states':>12}{'seconds':>10}{'µs/state':>10}"
        f"{'peak MB':>9}{'B/state':>9}{'time ×':>8}{'B ×':>6}  settings"
    )
    for kind in opts.chains.split(","):
        first: dict[str, tuple[float, float]] = {}
        for name in opts.sizes.split(","):
            args = (LIVE if kind == "live" else ENGINE)[name]
            took = {}
            for solver in solvers:
                states, seconds, peak = measure(kind, args, solver)
                took[solver] = seconds
                per_state, bytes_state = seconds / max(1, states) * 1e6, peak / max(1, states)
                ref = first.setdefault(solver, (per_state, max(bytes_state, 1e-9)))
                print(
                    f"{kind:<8}{name:<8}{solver:<11}{states:>12,}{seconds:>10.3f}"
                    f"{per_state:>10.3f}{peak / 2**20:>9.0f}{bytes_state:>9.1f}"
                    f"{per_state / ref[0]:>8.2f}{bytes_state / ref[1]:>6.2f}  {args}",
                    flush=True,
                )
            if {"native", "reference"} <= took.keys():
                ratio = took["reference"] / max(took["native"], 1e-9)
                print(f"native / reference: {ratio:.1f}x at {states:,} states", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
