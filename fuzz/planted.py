"""Does the fuzzing find a fault tied to one short list of values? Plants a
crash for one progression alone (in the settings parser, the live run's
set-up or the table tool's parser) in a copy of the sources, never in these,
builds the copy for fuzzing, fuzzes the target in several runs side by side,
each from the seeds alone, and reports how long each took to find it.

    .venv-3.12/bin/python fuzz/planted.py [PLANT] [--runs 3] [--seconds 60]

Prints each run's time to find (from its start, the fuzzer's start-up
included) and the inputs it tried; exits 1 when a run did not find the
fault in time. Needs what ./dev fuzz needs (Clang; the copy's ./dev shares
this tree's .venv-3.12)."""

from __future__ import annotations

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VENV = ".venv-3.12"

# The crash: for [3.5, 0.25, 7.0] and nothing else, once the factors are
# floats. `out` and `kept` are the lists of factors kept; the mark printed
# tells the plant from any other fault.
CRASH_FOR_ONE_LIST = """\
    if (PyList_GET_SIZE({list}) == 3 && PyFloat_AS_DOUBLE(PyList_GET_ITEM({list}, 0)) == 3.5 &&
        PyFloat_AS_DOUBLE(PyList_GET_ITEM({list}, 1)) == 0.25 &&
        PyFloat_AS_DOUBLE(PyList_GET_ITEM({list}, 2)) == 7.0)
        fputs("planted fault reached\\n", stderr), abort();  // planted for the check
"""
PYTHON_CRASH_FOR_ONE_LIST = """\
    if factors == [3.5, 0.25, 7.0]:
        raise SystemError("planted fault reached")  # planted for the check
"""
MARK = "planted fault reached"


@dataclass(frozen=True)
class Plant:
    target: str  # the fuzz target that should find it
    source: str  # the file it goes into
    before: str  # the line it goes before (found exactly once)
    code: str


PLANTS = {
    "settings": Plant(
        "settings",
        "strategy_engine/settings.cpp",
        '    if (PyList_GET_SIZE(out.get()) == 0) return capi::check(Py_BuildValue("[d]", 2.0));',
        CRASH_FOR_ONE_LIST.format(list="out.get()"),
    ),
    "live_run": Plant(
        "live_run",
        "strategy_engine/live/live_run.cpp",
        '    if (PyList_GET_SIZE(kept.get()) == 0) return capi::check(Py_BuildValue("[d]", 2.0));',
        CRASH_FOR_ONE_LIST.format(list="kept.get()"),
    ),
    "table_inputs": Plant(
        "table_inputs",
        "sorvane_table/commands/inputs.py",
        "    return factors",
        PYTHON_CRASH_FOR_ONE_LIST,
    ),
}


def parse(argv: list[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="fuzz/planted.py",
        description=__doc__,
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    parser.add_argument("plant", nargs="?", default="settings", choices=sorted(PLANTS))
    parser.add_argument("--runs", type=int, default=3, help="runs side by side (default 3)")
    parser.add_argument("--seconds", type=int, default=60, help="each run's time (default 60)")
    return parser.parse_args(argv)


def planted_copy(plant: Plant, folder: str) -> str:
    """The sources with the plant, sharing this tree's virtual environment."""
    copy = os.path.join(folder, "src")
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT,
        check=True,
        capture_output=True,
    ).stdout.decode()
    for name in filter(None, listed.split("\0")):
        if os.path.isfile(os.path.join(ROOT, name)):
            os.makedirs(os.path.dirname(os.path.join(copy, name)), exist_ok=True)
            # times kept: the environment's install stamps stay newer
            shutil.copy2(os.path.join(ROOT, name), os.path.join(copy, name))
    os.symlink(os.path.join(ROOT, VENV), os.path.join(copy, VENV))
    path = os.path.join(copy, plant.source)
    with open(path) as f:
        lines = f.read().split("\n")
    at = [i for i, line in enumerate(lines) if line == plant.before]
    if len(at) != 1:
        raise SystemExit(
            f"planted.py: the line to plant before is in {plant.source} {len(at)} times"
        )
    lines[at[0] : at[0]] = plant.code.rstrip("\n").split("\n")
    with open(path, "w") as f:
        f.write("\n".join(lines))
    return copy


def build(copy: str) -> None:
    started = time.monotonic()
    subprocess.run(
        [os.path.join(copy, "dev"), "fuzz", "--list"], check=True, stdout=subprocess.DEVNULL
    )
    print(f"built the planted copy in {time.monotonic() - started:.0f} s", file=sys.stderr)


def fuzz(copy: str, plant: Plant, seconds: int, runs: int, folder: str) -> list[dict]:
    started, procs = [], []
    for run in range(runs):
        log = open(os.path.join(folder, f"run-{run}.log"), "w")
        work = os.path.join(folder, f"work-{run}")
        command = [
            os.path.join(copy, "dev"),
            "fuzz",
            plant.target,
            f"--seconds={seconds}",
            f"--work={work}",
        ]
        procs.append((subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT), log))
        started.append(time.monotonic())
    ended: dict[int, float] = {}
    while len(ended) < runs:  # each run's own end, whichever ends first
        for run, (proc, _) in enumerate(procs):
            if run not in ended and proc.poll() is not None:
                ended[run] = time.monotonic() - started[run]
        time.sleep(0.05)
    results = []
    for run, (_, log) in enumerate(procs):
        log.close()
        with open(log.name) as f:
            text = f.read()
        executed = re.findall(r"stat::number_of_executed_units:\s*(\d+)", text)
        results.append(
            dict(
                found=MARK in text,
                seconds=ended[run],
                executed=int(executed[-1]) if executed else None,
                log=log.name,
            )
        )
    return results


def main(argv: list[str]) -> int:
    args = parse(argv)
    plant = PLANTS[args.plant]
    folder = tempfile.mkdtemp(prefix="fuzz-planted-")
    try:
        copy = planted_copy(plant, folder)
        build(copy)
        load_before = os.getloadavg()[0]
        results = fuzz(copy, plant, args.seconds, args.runs, folder)
        load_after = os.getloadavg()[0]
        print(
            f"plant: {plant.source}, target: {plant.target}, "
            f"load average {load_before:.1f} then {load_after:.1f}"
        )
        for i, r in enumerate(results):
            said = (
                f"found in {r['seconds']:.1f} s"
                if r["found"]
                else f"not found in {r['seconds']:.1f} s"
            )
            print(f"run {i + 1}: {said}, {r['executed']} inputs")
        return 0 if all(r["found"] for r in results) else 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
