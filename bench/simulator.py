"""Benchmark of the simulator: the extension module against the plain-Python
oracle and against the floor, a C++ loop that makes only the same draws.

Run by `./dev bench`. Every case starts from the same seeded generator state;
each measurement is the best of several repetitions, all in this process.
"""

import contextlib
import ctypes
import os
import pathlib
import random
import resource
import subprocess
import sys
import time
import tracemalloc

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT))
from sorvane_table.host.locate import build_dir  # noqa: E402

BUILD = build_dir()
sys.path.insert(0, str(BUILD / "strategy_engine"))
sys.path.insert(0, str(HERE))

from support.fake_host import Host  # noqa: E402

_host = Host()
sys.modules.setdefault("Corvello", _host.corvello)
sys.modules.setdefault("Live_Graph", _host.live_graph)

import Sorvane  # noqa: E402

from support import oracle  # noqa: E402

SEEDS = (1, 2, 3)
REPEAT = 25  # rounds of each timing; the best of them counts
BASE_UNITS = [0.1, 0.2, 0.5, 1, 2, 5, 10, 25]


def build_floor():
    """Compiles floor.cpp into a shared library next to the module build."""
    out = BUILD / "bench" / "libsimfloor.so"
    out.parent.mkdir(parents=True, exist_ok=True)
    src = HERE / "floor.cpp"
    header = ROOT / "strategy_engine" / "sim" / "mt19937.hpp"
    if not out.exists() or out.stat().st_mtime < max(src.stat().st_mtime, header.stat().st_mtime):
        subprocess.run(
            ["g++", "-O3", "-std=c++20", "-shared", "-fPIC", f"-I{ROOT}", str(src), "-o", str(out)],
            check=True,
        )
    lib = ctypes.CDLL(str(out))
    for name in ("floor_textbook", "floor_sifted"):
        f = getattr(lib, name)
        f.restype = ctypes.c_uint64
        f.argtypes = [
            ctypes.POINTER(ctypes.c_uint32),
            ctypes.POINTER(ctypes.c_int),
            ctypes.c_uint64,
        ]
    return lib


class Counting:
    """The random module, counting the draws."""

    def __init__(self):
        self.draws = 0

    def randint(self, a, b):
        self.draws += 1
        return random.randint(a, b)


def cases():
    host = Host()
    host.answer_with("get_base_units", lambda *a: list(BASE_UNITS))
    optimal_args = ("casino", "table", "EUR", 1000, 500, 1000, "u")
    return [
        (
            "Percentage(0.1, 100, 50, 100)",
            "Sorvane_Percentage",
            (0.1, 100, 50, 100, "u", True),
            None,
        ),
        (
            "Percentage(1, 1000, 500, 1000)",
            "Sorvane_Percentage",
            (1, 1000, 500, 1000, "u", True),
            None,
        ),
        (
            "Optimal_Base_Unit(8 units, 1000, 500, 1000)",
            "Sorvane_Optimal_Base_Unit",
            optimal_args,
            host.corvello,
        ),
    ]


def timed_call(run, seed):
    """(seconds, (result, generator state after)) of one run on a freshly
    seeded generator."""
    random.seed(seed)
    t = time.perf_counter()
    result = run()
    seconds = time.perf_counter() - t
    return seconds, (result, random.getstate()[1])


def timed_floor(function, seed, draws):
    """(seconds, state after) of one floor loop from the seeded state."""
    random.seed(seed)
    state = random.getstate()[1]
    words = (ctypes.c_uint32 * 624)(*state[:624])
    index = ctypes.c_int(state[624])
    t = time.perf_counter()
    function(words, ctypes.byref(index), draws)
    return time.perf_counter() - t, (*words, index.value)


def best_in_turn(timers, repeat):
    """The best (seconds, result) of each timer over `repeat` rounds. The
    timers take turns within each round, so that a slow spell of the machine
    falls on all of them alike instead of on one."""
    best = [(float("inf"), None)] * len(timers)
    for _ in range(repeat):
        for n, timer in enumerate(timers):
            seconds, result = timer()
            if seconds < best[n][0]:
                best[n] = (seconds, result)
    return best


def main():
    lib = build_floor()
    with open(os.devnull, "w") as devnull:
        worst = compare(lib, devnull)
    print(
        f"worst oracle/module: {worst[0]:.0f}x (target >= 50x); "
        f"worst module/floor: {worst[1]:.2f}x (target <= 2x)"
    )
    memory()


def compare(lib, devnull):
    """Prints one line per case and seed; returns the worst oracle/module
    and module/floor ratios. What the estimates print goes to `devnull`."""
    print(
        f"{'case':46} {'seed':>4} {'draws':>9} {'module':>10} {'oracle':>10} {'floor':>10}"
        f" {'oracle/module':>13} {'module/floor':>12}"
    )
    worst_speedup, worst_floor_ratio = float("inf"), 0.0
    for label, name, args, corvello in cases():
        if corvello is not None:
            Sorvane.Corvello = corvello
        for seed in SEEDS:
            counter = Counting()
            with contextlib.redirect_stdout(devnull):
                random.seed(seed)
                counted = getattr(oracle.Namespace(counter, corvello), name)(*args)
                draws = counter.draws
                oracle_t, (theirs, oracle_state) = timed_call(
                    lambda corvello=corvello, name=name, args=args: getattr(
                        oracle.Namespace(random, corvello), name
                    )(*args),
                    seed,
                )
                (module_t, (mine, module_state)), (text_t, text_state), (sift_t, sift_state) = (
                    best_in_turn(
                        [
                            lambda name=name, args=args, seed=seed: timed_call(
                                lambda: getattr(Sorvane, name)(*args), seed
                            ),
                            lambda seed=seed, draws=draws: timed_floor(
                                lib.floor_textbook, seed, draws
                            ),
                            lambda seed=seed, draws=draws: timed_floor(
                                lib.floor_sifted, seed, draws
                            ),
                        ],
                        REPEAT,
                    )
                )
            assert mine == theirs == counted, (label, seed, mine, theirs, counted)
            assert module_state == oracle_state == tuple(text_state) == tuple(sift_state), label
            floor_t = min(text_t, sift_t)
            worst_speedup = min(worst_speedup, oracle_t / module_t)
            worst_floor_ratio = max(worst_floor_ratio, module_t / floor_t)
            print(
                f"{label:46} {seed:>4} {draws:>9} {module_t * 1e3:>8.2f}ms"
                f" {oracle_t * 1e3:>8.1f}ms {floor_t * 1e3:>8.2f}ms"
                f" {oracle_t / module_t:>12.0f}x {module_t / floor_t:>11.2f}x"
                f"   (textbook floor {text_t * 1e3:.2f}ms)"
            )
    return worst_speedup, worst_floor_ratio


def memory():
    """Peak memory: the process high-water mark, and what Python objects a
    run of 10 estimates holds at most (flat however many runs are made)."""
    tracemalloc.start()
    for _ in range(10):
        Sorvane.Sorvane_Percentage(1, 1000, 500, 1000, "u", True)
    _, peak = tracemalloc.get_traced_memory()
    tracemalloc.stop()
    rss = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(
        f"peak traced Python memory over 10 percentages: {peak / 1024:.1f} KiB; "
        f"process peak RSS: {rss / 1024:.1f} MiB"
    )


if __name__ == "__main__":
    main()
