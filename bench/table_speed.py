"""Benchmark of the simulated table: what a spin costs on the table against
what the engine alone costs, and how many runs a second 1 and 8 worker
processes play.

The engine alone is measured twice, both in this process beside the table:
- replay: a host that hands back, call after call, the answers the table gave
  in the same runs (bench/replay_host.py), so the engine does the very same
  work (the same stakes, clicks and waits) while the host does nothing;
- lean: the do-nothing host of support/lean_host.py, on which the engine bets
  every spin but clicks no chip.
Each figure is the sum over chunks of runs of each chunk's best round, the
table and the replay of a chunk timed one right after the other.

    ./dev build && SORVANE_BUILD_DIR=build-3.12 .venv-3.12/bin/python bench/table_speed.py [RUNS]

RUNS (default 200) is the number of runs of each timed round; the scaling plays
600 runs a job (600 on one, 4800 on eight), three times each, taking turns.
"""

import functools
import os
import pathlib
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path[:0] = [str(ROOT), str(HERE)]

import replay_host  # noqa: E402

from sorvane_table.host.engine import load_sorvane  # noqa: E402
from sorvane_table.lab import workers  # noqa: E402
from sorvane_table.model.clock import VirtualClock  # noqa: E402
from sorvane_table.runs.one_run import play_once, play_run  # noqa: E402
from sorvane_table.runs.settings import RunSettings  # noqa: E402
from support.lean_host import lean_host  # noqa: E402

ROUNDS = 7
CHUNK = 20  # runs timed together
PARAMS = RunSettings()  # the tool's defaults
LEAN_SPINS = 20_000
SCALING_JOBS = (1, 8)
SCALING_RUNS_A_JOB = 600  # runs of each job: seconds of work, beside which starting weighs little
SCALING_ROUNDS = 3


def table_round(sorvane, seeds):
    """Seconds and wheel spins of one live run per seed on the table, with
    the ledger check on."""
    spins = 0
    started = time.perf_counter()
    for seed in seeds:
        result, session = play_once(sorvane, PARAMS, VirtualClock(0.0), seed)
        if not result.ledger_agrees:
            sys.exit(f"table_speed.py: the ledger check failed in the run of seed {seed}")
        spins += len(session.table.results)
    return time.perf_counter() - started, spins


def record_answers(sorvane, seeds):
    """The table's answers to every host call of the runs, and the runs'
    outcomes and final balances."""
    import Corvello

    answers = []
    sorvane.Corvello = replay_host.recording(Corvello, answers)
    try:
        ends = [_end(play_once(sorvane, PARAMS, VirtualClock(0.0), seed)[0]) for seed in seeds]
    finally:
        sorvane.Corvello = Corvello
    return answers, ends


def _end(result):
    return result.outcome, result.engine_balance


class _QuietTime:
    """time.sleep that returns at once and a time.time that stands still,
    for a host that is not a table."""

    def __enter__(self):
        self.saved = time.sleep, time.time
        time.sleep, time.time = (lambda seconds: None), (lambda: 0.0)

    def __exit__(self, *exc):
        time.sleep, time.time = self.saved


def replay_round(sorvane, answers, count):
    """Seconds of the same runs with the replaying host, and the runs' ends."""
    import Corvello
    import Live_Graph

    p = PARAMS
    saved = []
    sorvane.Corvello = replay_host.replaying(answers, saved)
    sorvane.Live_Graph = replay_host.silent_graph_module()
    try:
        with _QuietTime():
            started = time.perf_counter()
            for _ in range(count):
                sorvane.Sorvane_Strategy(
                    p.casino,
                    p.table,
                    p.currency,
                    p.base_unit,
                    p.balance,
                    p.goal,
                    p.loss_limit,
                    list(p.progression),
                    p.email,
                    "bench",
                    True,
                )
            seconds = time.perf_counter() - started
    finally:
        sorvane.Corvello, sorvane.Live_Graph = Corvello, Live_Graph
    return seconds, [(record[7], record[6]) for record in saved]


def lean_round(sorvane):
    import Corvello

    sorvane.Corvello = lean_host(LEAN_SPINS, bet=True, result=lambda n: 2)
    try:
        with _QuietTime():
            started = time.perf_counter()
            sorvane.Sorvane_Strategy(
                "c", "t", "EUR", 0.01, 1000, 10**9, 10**9, [2.0], "to", "v", False
            )
            return time.perf_counter() - started
    finally:
        sorvane.Corvello = Corvello


def scaling():
    """Runs a second with each number of jobs (the best of SCALING_ROUNDS, the
    numbers of jobs taking turns so that each meets the machine's changing
    load), and whether all gave the same results."""
    rates = {jobs: 0.0 for jobs in SCALING_JOBS}
    outputs = {}
    play = functools.partial(play_run, PARAMS)
    for _ in range(SCALING_ROUNDS):
        for jobs in SCALING_JOBS:
            runs = SCALING_RUNS_A_JOB * jobs
            started = time.perf_counter()
            results = list(workers.ordered(play, range(1, runs + 1), jobs=jobs))
            rates[jobs] = max(rates[jobs], runs / (time.perf_counter() - started))
            outputs[jobs] = [
                (r.outcome, r.table_cents, r.spins) for r in results[:SCALING_RUNS_A_JOB]
            ]
    return rates, len({repr(o) for o in outputs.values()}) == 1


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    sorvane = load_sorvane()
    # The runs are timed in chunks, the table and the replay of each chunk one
    # right after the other, so that both meet the same load on a shared
    # machine; each chunk keeps its best round.
    chunks = [range(start, min(start + CHUNK, runs + 1)) for start in range(1, runs + 1, CHUNK)]
    recorded = [record_answers(sorvane, chunk) for chunk in chunks]
    best_table = [float("inf")] * len(chunks)
    best_replay = [float("inf")] * len(chunks)
    best_lean = float("inf")
    spins = 0
    for _ in range(ROUNDS):
        spins = 0
        for i, (chunk, (answers, ends)) in enumerate(zip(chunks, recorded, strict=True)):
            seconds, chunk_spins = table_round(sorvane, chunk)
            best_table[i] = min(best_table[i], seconds)
            spins += chunk_spins
            seconds, replayed = replay_round(sorvane, answers, len(chunk))
            if replayed != ends:
                sys.exit("table_speed.py: the replayed runs did not end as the table's did")
            best_replay[i] = min(best_replay[i], seconds)
        best_lean = min(best_lean, lean_round(sorvane))
    best = {"table": sum(best_table), "replay": sum(best_replay), "lean": best_lean}
    per_spin = {
        "table": best["table"] / spins,
        "replay": best["replay"] / spins,
        "lean": best["lean"] / LEAN_SPINS,
    }
    load = os.getloadavg()[0]
    print(
        f"{runs} runs, {spins} spins; best of {ROUNDS} rounds a chunk; load average {load:.1f} "
        f"on {os.cpu_count()} processors"
    )
    for name, label in (
        ("table", "on the table (ledger check on)"),
        ("replay", "engine alone, same runs (replaying host)"),
        ("lean", "engine alone, no chips (support/lean_host.py)"),
    ):
        print(f"  {label:46s} {per_spin[name] * 1e6:7.2f} us a spin")
    print(
        f"table / engine alone: {per_spin['table'] / per_spin['replay']:.2f}x (replay), "
        f"{per_spin['table'] / per_spin['lean']:.2f}x (lean)"
    )
    rates, same = scaling()
    first, last = SCALING_JOBS
    print(
        f"throughput: {rates[first]:.0f} runs/s with {first} job, {rates[last]:.0f} runs/s with "
        f"{last} jobs: {rates[last] / rates[first]:.2f}x; same results: {same}"
    )


if __name__ == "__main__":
    main()
