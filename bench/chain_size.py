"""The exact chain of the strategy played at three sizes, about 10^5, 10^6
and 10^7 transient states, side by side: states, seconds and the peak
memory the chain added to the process (bytes a state). Each size runs in a
process of its own, so that each peak is its own.

    .venv-3.12/bin/python bench/chain_size.py [--sizes small,medium,large]
"""

import argparse
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# name -> base unit, balance, goal, loss limit, progression, table
CHAINS = {
    "small": (0.1, 100, 1, 20, (1.5,), "Talvori Simulator"),
    "medium": (0.5, 100, 10, 50, (1.2,), "European Roulette"),
    "large": (0.1, 100, 10, 50, (1.5,), "Talvori Simulator"),
}

_ONE = r"""
import sys, time
from sorvane_table.lab.live_chain import live_odds
from sorvane_table.runs.settings import RunSettings

def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) * 1024
    return 0

unit, balance, goal, loss, progression, table = eval(sys.argv[1])
settings = RunSettings(unit, balance, goal, loss, progression, table=table)
before = status("VmRSS:")
start = time.perf_counter()
odds = live_odds(settings, max_states=20_000_000)
seconds = time.perf_counter() - start
print(odds.states, seconds, status("VmHWM:") - before)
"""


def measure(args) -> tuple[int, float, int]:
    done = subprocess.run(
        [sys.executable, "-c", _ONE, repr(args)],
        cwd=ROOT,
        capture_output=True,
        text=True,
        check=True,
    )
    states, seconds, peak = done.stdout.split()
    return int(states), float(seconds), int(peak)


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--sizes", default=",".join(CHAINS), help="which of small,medium,large")
    opts = p.parse_args()
    print(f"{'chain':<8}{'states':>12}{'seconds':>10}{'peak MB':>10}{'bytes/state':>13}  settings")
    for name in opts.sizes.split(","):
        args = CHAINS[name]
        states, seconds, peak = measure(args)
        print(
            f"{name:<8}{states:>12,}{seconds:>10.1f}{peak / 2**20:>10.0f}"
            f"{peak / max(1, states):>13.0f}  {args}",
            flush=True,
        )
    return 0


if __name__ == "__main__":
    sys.exit(main())
