"""A fingerprint of the table tool's results, to show that a change of code
leaves every result as it was.

It starts the tool as a person does (`python -m sorvane_table`, from this
checkout, with the build that `SORVANE_BUILD_DIR` or `build-<version>` holds)
and plays a grid of settings with fixed seeds: every table, several
progressions (with and without the double control), several base units, many
runs each, with every record written; then `odds` and a `sweep`. What varies
from one machine or minute to the next (times on this machine, dates) is
left out; everything else goes into one SHA-256 per part and one in all.

    .venv-3.12/bin/python tools/fingerprint.py            # prints the hashes
    .venv-3.12/bin/python tools/fingerprint.py --runs 10  # a quicker one

Two checkouts that print the same hashes for the same arguments gave the same
runs, stakes, balances, stops, records, pictures and exact odds.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import csv
import hashlib
import io
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent

TABLES = ("Talvori Simulator", "French Roulette", "European Roulette")
PROGRESSIONS = (("2",), ("37,2",), ("1.5",), ("0.5",), ("2", "--no-double"))
BASE_UNITS = ("0.1", "0.2", "1")

# Values that depend on this machine's speed or on the date, wherever they stand.
_VARYING_KEYS = {"wall_seconds", "date"}
_DATE_LINE = re.compile(rb"^(Date|Message-ID):.*$", re.MULTILINE)
_STAMP = re.compile(rb"\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}:\d{2}(\.\d+)?")
_SECONDS = re.compile(rb"\d+\.\d+ s on this machine[^<\"\n]*")


def _tool(args: list[str], cwd: pathlib.Path) -> bytes:
    env = dict(os.environ)
    env["PYTHONPATH"] = str(ROOT) + (os.pathsep + env["PYTHONPATH"] if "PYTHONPATH" in env else "")
    done = subprocess.run(
        [sys.executable, "-m", "sorvane_table", *args],
        cwd=cwd,
        env=env,
        capture_output=True,
        check=False,
    )
    if done.returncode not in (0, 3):
        raise SystemExit(
            f"fingerprint: {' '.join(args)} exited {done.returncode}:\n{done.stderr.decode()}"
        )
    return done.stdout


def _steady(doc):
    """The JSON document without the values that vary from run to run of it."""
    if isinstance(doc, dict):
        return {k: _steady(v) for k, v in doc.items() if k not in _VARYING_KEYS}
    if isinstance(doc, list):
        return [_steady(v) for v in doc]
    return doc


def _steady_bytes(data: bytes) -> bytes:
    data = _DATE_LINE.sub(b"", data)
    data = _STAMP.sub(b"<stamp>", data)
    return _SECONDS.sub(b"<seconds>", data)


def _csv_without(data: bytes, columns: tuple[str, ...]) -> bytes:
    rows = list(csv.reader(io.StringIO(data.decode())))
    if not rows:
        return b""
    keep = [i for i, name in enumerate(rows[0]) if name not in columns]
    return "\n".join(",".join(row[i] for i in keep if i < len(row)) for row in rows).encode()


# Set by --no-pictures: the pages are left out, every other file is kept.
_SKIPPED_SUFFIXES: set[str] = set()


def _folder_digest(folder: pathlib.Path) -> str:
    h = hashlib.sha256()
    # Hidden files (a lock, say) are the tool's housekeeping, not results.
    files = (
        p
        for p in folder.rglob("*")
        if p.is_file() and not p.name.startswith(".") and p.suffix not in _SKIPPED_SUFFIXES
    )
    for path in sorted(files):
        rel = path.relative_to(folder).as_posix()
        data = path.read_bytes()
        if path.name == "runs.csv":
            data = _csv_without(data, ("date",))
        elif path.suffix in (".eml", ".html", ".svg", ".json", ".csv"):
            data = _steady_bytes(data)
        h.update(rel.encode() + b"\0" + data + b"\0")
    return h.hexdigest()


def _play_case(case: tuple[str, tuple[str, ...], str], runs: int) -> tuple[str, str]:
    table, progression, unit = case
    name = f"play {table} / {' '.join(progression)} / {unit}"
    with tempfile.TemporaryDirectory() as tmp:
        where = pathlib.Path(tmp)
        settings = ["--table", table, "--base-unit", unit, "--progression", *progression]
        args = ["play", *settings, "--runs", str(runs), "--seed", "11", "--records", "all"]
        args += ["--out", "out", "--jobs", "2", "--json"]
        doc = json.loads(_tool(args, where))
        h = hashlib.sha256(json.dumps(_steady(doc), sort_keys=True).encode())
        h.update(_folder_digest(where / "out").encode())
        single = _tool(["play", *settings, "--seed", "7", "--out", "one", "--json"], where)
        h.update(json.dumps(_steady(json.loads(single)), sort_keys=True).encode())
        h.update(_folder_digest(where / "one").encode())
    return name, h.hexdigest()


def _odds_case(args: tuple[str, ...]) -> tuple[str, str]:
    with tempfile.TemporaryDirectory() as tmp:
        doc = json.loads(_tool(["odds", *args, "--json", "--jobs", "2"], pathlib.Path(tmp)))
    return "odds " + " ".join(args), hashlib.sha256(
        json.dumps(_steady(doc), sort_keys=True).encode()
    ).hexdigest()


def _sweep_case(args: tuple[str, ...]) -> tuple[str, str]:
    with tempfile.TemporaryDirectory() as tmp:
        where = pathlib.Path(tmp)
        doc = json.loads(_tool(["sweep", *args, "--out", "s", "--json", "--jobs", "2"], where))
        h = hashlib.sha256(json.dumps(_steady(doc), sort_keys=True).encode())
        h.update(_folder_digest(where / "s").encode())
    return "sweep " + " ".join(args), h.hexdigest()


_IN_PROCESS = r"""
import dataclasses, hashlib, importlib, pkgutil, sys
import sorvane_table

def find(name):
    # The function's module may move; it is found by its name.
    for info in pkgutil.walk_packages(sorvane_table.__path__, "sorvane_table."):
        if "host_ui" in info.name or info.name.endswith("__main__"):
            continue
        module = importlib.import_module(info.name)
        if hasattr(module, name) and getattr(module, name).__module__ == info.name:
            return getattr(module, name)
    raise SystemExit("fingerprint: no " + name)

play_run, RunSettings = find("play_run"), find("RunSettings")
h = hashlib.sha256()
for table in sys.argv[1].split("|"):
    for progression in ((2.0,), (37.0, 2.0), (1.5,), (0.5,)):
        for unit in (0.1, 0.2, 1):
            for double in (True, False):
                settings = RunSettings(unit, 100, 10, 50, progression, table=table,
                                       double_control=double)
                for seed in range(int(sys.argv[2])):
                    fields = dataclasses.asdict(play_run(settings, seed))
                    fields.pop("wall_seconds")
                    h.update(repr(sorted(fields.items())).encode())
print(h.hexdigest())
"""


def _results_case(table: str, seeds: int) -> tuple[str, str]:
    env = dict(os.environ)
    env["PYTHONPATH"] = str(ROOT) + (os.pathsep + env["PYTHONPATH"] if "PYTHONPATH" in env else "")
    done = subprocess.run(
        [sys.executable, "-c", _IN_PROCESS, table, str(seeds)],
        env=env,
        capture_output=True,
        check=True,
        text=True,
    )
    return f"results of {seeds} seeds a setting on {table}", done.stdout.strip()


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--runs", type=int, default=30, help="runs per play setting (default 30)")
    p.add_argument("--parallel", type=int, default=4, help="tool processes at once (default 4)")
    p.add_argument("--verbose", action="store_true", help="print every part's hash")
    p.add_argument(
        "--no-pictures",
        action="store_true",
        help="leave the HTML pages out (for a change that redraws them and nothing else)",
    )
    opts = p.parse_args()
    if opts.no_pictures:
        _SKIPPED_SUFFIXES.add(".html")

    cases = [(t, pr, u) for t in TABLES for pr in PROGRESSIONS for u in BASE_UNITS]
    odds = [
        ("--runs", "200", "--seed", "3"),
        ("--runs", "200", "--seed", "3", "--table", "European Roulette", "--progression", "37,2"),
        ("--runs", "100", "--seed", "4", "--base-unit", "0.5", "--goal", "5"),
    ]
    sweeps = [
        ("--base-unit", "0.1,0.2", "--goal", "5:15:5", "--runs", "40", "--seed", "1"),
        ("--table", ",".join(TABLES), "--progression", "2/37,2", "--runs", "40", "--seed", "2"),
    ]
    with concurrent.futures.ThreadPoolExecutor(opts.parallel) as pool:
        parts = list(pool.map(lambda c: _play_case(c, opts.runs), cases))
        parts += list(pool.map(_odds_case, odds))
        parts += list(pool.map(_sweep_case, sweeps))
        parts += list(pool.map(lambda t: _results_case(t, opts.runs), TABLES))
    total = hashlib.sha256()
    for name, digest in parts:
        total.update(name.encode() + b"\0" + digest.encode())
        if opts.verbose:
            print(f"{digest[:16]}  {name}")
    print(f"{total.hexdigest()}  all {len(parts)} parts, {opts.runs} runs per play setting")
    return 0


if __name__ == "__main__":
    sys.exit(main())
