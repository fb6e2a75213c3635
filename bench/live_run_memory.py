"""A million-spin live run on a fast fake host: memory of the process and
of the interpreter's allocations, early in the run (after 10,000 spins, or
after the first spin of a shorter run) and at its end.

    ./dev build && .venv-3.12/bin/python bench/live_run_memory.py [SPINS]
"""

import pathlib
import resource
import sys
import time
import tracemalloc
import types

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))
from sorvane_table.host.locate import build_dir  # noqa: E402

BUILD = build_dir()
sys.path.insert(0, str(BUILD / "strategy_engine"))
sys.modules.setdefault("Corvello", types.ModuleType("Corvello"))
sys.modules.setdefault("Live_Graph", types.ModuleType("Live_Graph"))

import Sorvane  # noqa: E402

from support.lean_host import lean_host  # noqa: E402


def rss_mib():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


EARLY = 10_000  # spins before the first measurement


def run(spins, bet):
    marks = {}
    early = EARLY if spins >= EARLY else 1  # a shorter run: after its first spin

    def measure(n):
        if n in (early, spins):
            marks[n] = (tracemalloc.get_traced_memory()[0] / 2**20, rss_mib())

    result = (lambda n: 2) if bet else (lambda n: 10**20 + n)
    Sorvane.Corvello = lean_host(spins, bet=bet, on_result=measure, result=result)
    time.sleep = lambda s: None
    tracemalloc.start()
    start = time.perf_counter()
    Sorvane.Sorvane_Strategy("c", "t", "EUR", 0.01, 1000, 10**9, 10**9, [2.0], "to", "v", False)
    elapsed = time.perf_counter() - start
    tracemalloc.stop()
    (t0, r0), (t1, r1) = marks[early], marks[spins]
    kind = "a bet every spin" if bet else "no bets (results only)"
    print(
        f"{spins} spins, {kind}: {elapsed:.1f} s; traced {t0:.2f} -> {t1:.2f} MiB, "
        f"RSS {r0:.1f} -> {r1:.1f} MiB"
    )


if __name__ == "__main__":
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    if n < 1:
        sys.exit("live_run_memory.py: SPINS must be at least 1")
    run(n, bet=False)
    run(n, bet=True)
