"""Every exact figure that `odds` and `sweep` print, on a fixed grid of
settings, to show that a change of the lab leaves them as they were.

The grid spans the three tables, int and float amounts, base units from a
cent to a euro, progressions that grow, that end in 1.0 and that end in a
factor below 1, several goals and loss limits, and settings the chains refuse
(each refusal keeps its reason). For each setting it records the live chain's
figures (those `odds` shows per unit and `sweep` per cell) and the engine
scheme's. Every chain on it is small enough to solve in about a second.

    PYTHONPATH=. .venv-3.12/bin/python tools/exact_grid.py --out grid.json
    PYTHONPATH=. .venv-3.12/bin/python tools/exact_grid.py --out new.json --solver reference
    PYTHONPATH=. .venv-3.12/bin/python tools/exact_grid.py --compare grid.json new.json

The compare mode exits 0 when every figure present in both files agrees to
1e-12 (relative to the figure's size where it exceeds 1; counts exactly) and
every setting exact in the first is exact in the second; it lists what
differs, and figures only one of the two has, on stdout.
"""

from __future__ import annotations

import argparse
import dataclasses
import inspect
import json
import math
import sys
import time

from sorvane_table.base.errors import NoExactOdds
from sorvane_table.lab import engine_chain, live_chain
from sorvane_table.lab.strategy_units import exact_dict
from sorvane_table.runs.settings import RunSettings

TOLERANCE = 1e-12

SIM, FRENCH, EUROPEAN = "Talvori Simulator", "French Roulette", "European Roulette"
GROWING, GENTLE, ENDS_IN_ONE, ENDS_BELOW_ONE = (2.0,), (1.5,), (2.0, 2.0, 1.0), (2.0, 3.0, 0.5)

# (table, base unit, balance, goal, loss limit, progression)
GRID = [
    (SIM, 0.1, 100, 10, 50, GROWING),  # the defaults of every command
    (SIM, 0.2, 40, 4, 20, GENTLE),
    (SIM, 0.1, 100, 10, 50, ENDS_IN_ONE),
    (SIM, 0.1, 100, 10, 50, ENDS_BELOW_ONE),  # refused: too many states
    (SIM, 0.1, 40, 4, 20, (2.0, 0.1)),
    (SIM, 0.05, 100, 10, 50, GROWING),
    (SIM, 0.2, 100, 10, 50, GROWING),
    (SIM, 0.5, 100, 20, 80, GROWING),
    (SIM, 1, 100, 20, 80, GROWING),  # an int base unit
    (SIM, 1.0, 100, 20, 80, GROWING),
    (SIM, 0.1, 100.0, 10.0, 50.0, GROWING),  # float amounts
    (SIM, 0.1, 100, 5, 30, GROWING),
    (SIM, 0.1, 100, 25, 90, GROWING),
    (SIM, 0.1, 50, 10, 50, GROWING),  # the loss limit is the whole balance
    (SIM, 0.1, 100, 10, 50, (1.1,)),
    (SIM, 0.1, 100, 10, 50, (3.0,)),
    (SIM, 0.1, 100, 10, 50, (1.0,)),  # a flat stake
    (SIM, 0.1, 100, 10, 50, (2.0, 1.0)),
    (SIM, 0.1, 100, 10, 50, (1.5, 2.5, 1.0)),
    (SIM, 0.1, 100, 10, 50, (2.0, 0.5)),
    (SIM, 0.1, 100, 10, 50, (0.5,)),  # stakes shrink to nothing
    (SIM, 0.25, 60, 15, 40, (2.0, 1.5)),
    (SIM, 0.01, 20, 1, 5, GROWING),
    (SIM, 0.03, 30, 2, 10, GENTLE),
    (SIM, 0.1, 100, 10, 50, (2.0, 2.0, 2.0, 2.0, 1.0)),
    (SIM, 0.15, 75.5, 7.25, 33.3, GROWING),  # cents in every amount
    (SIM, 0.1, 100, 0.05, 50, GROWING),  # a goal below one stake
    (SIM, 0.1, 100, 10, 1, GROWING),  # a loss limit below one stake
    (FRENCH, 0.1, 100, 10, 50, GROWING),
    (FRENCH, 0.1, 100, 10, 50, ENDS_IN_ONE),
    (FRENCH, 0.5, 100, 10, 80, (2.0, 2.0, 0.1)),
    (FRENCH, 1, 300, 40, 250, ENDS_BELOW_ONE),
    (FRENCH, 0.2, 150, 30, 100, GENTLE),
    (FRENCH, 1, 200, 50, 150, GROWING),
    (FRENCH, 0.05, 40, 4, 20, (2.0, 1.0)),
    (FRENCH, 0.5, 100, 10, 60, (1.5, 0.75)),
    (EUROPEAN, 0.1, 100, 10, 50, GROWING),
    (EUROPEAN, 0.1, 100, 10, 50, ENDS_IN_ONE),
    (EUROPEAN, 1, 300, 40, 250, ENDS_BELOW_ONE),
    (EUROPEAN, 0.2, 40, 4, 20, GENTLE),
    (EUROPEAN, 0.25, 100, 20, 70, GROWING),
    (EUROPEAN, 1, 100, 10, 50, GROWING),
    (EUROPEAN, 0.05, 50, 5, 25, (2.0, 2.0, 1.0)),
    (EUROPEAN, 0.2, 40, 4, 20, (1.25,)),
    (EUROPEAN, 0.3, 90, 9, 45, (2.0, 0.9)),
    # Large stakes: the table maximum stops runs.
    (SIM, 10, 5000, 500, 4000, GROWING),
    (EUROPEAN, 5, 2000, 200, 1500, GROWING),
    (FRENCH, 8, 3000, 300, 2500, (3.0,)),
    # Refused or trivial: each keeps its reason or its immediate answer.
    (SIM, 0.1, 100, 10, 150, GROWING),  # loss limit beyond the balance
    (SIM, 0.1, 100, 0, 50, GROWING),  # no goal: the run stops at once
    (SIM, 0.0, 100, 10, 50, GROWING),  # nothing to stake
    (SIM, 0.1, 1e12, 10, 50, GROWING),  # beyond what floats keep to the cent
    (SIM, 0.01, 100000, 10000, 90000, GROWING),  # far too many states
]

# The engine scheme's argument sets: (base unit, balance, goal, loss limit).
SCHEME_GRID = sorted(
    {(b, bal, goal, loss) for _, b, bal, goal, loss, _ in GRID if abs(bal) < 1e6 and loss < 1e4}
    | {
        (25, 1000, 100, 500),
        (50, 1000, 200, 800),
        (1, 100, 10, 50),
        (2, 100, 30, 90),
        (0.3, 10, 1, 5),
        (1.5, 100, 10, 50),
        (5, 100, 100, 100),
    },
    key=repr,
)


def _call(function, *args, solver=None, **kwargs):
    """The function called with solver= where it takes one."""
    if solver is not None and "solver" in inspect.signature(function).parameters:
        kwargs["solver"] = solver
    return function(*args, **kwargs)


def _plain(value):
    if isinstance(value, float) and not math.isfinite(value):
        return repr(value)
    if isinstance(value, dict):
        return {str(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_plain(v) for v in value]
    return value


def live_figures(settings: RunSettings, solver) -> dict:
    """Everything `odds` shows of one unit (and `sweep` of a cell), with the
    fields a newer lab adds (distribution, stops), or the reason there are none."""
    try:
        odds = _call(live_chain.live_odds, settings, solver=solver)
    except NoExactOdds as exc:
        return {"exact": None, "note": str(exc), "error": type(exc).__name__}
    doc = exact_dict(odds)
    for extra in ("final_balances", "profit_sd", "stops"):
        if hasattr(odds, extra):
            doc[extra] = getattr(odds, extra)
    return {"exact": _plain(doc), "note": None}


def scheme_figures(args, solver) -> dict:
    try:
        odds = _call(engine_chain.engine_scheme_odds, *args, solver=solver)
    except NoExactOdds as exc:
        return {"exact": None, "note": str(exc), "error": type(exc).__name__}
    doc = {k: v for k, v in dataclasses.asdict(odds).items()}
    if hasattr(odds, "profit_sd"):
        doc["profit_sd"] = odds.profit_sd
    return {"exact": _plain(doc), "note": None}


def compute(solver) -> dict:
    cases = []
    started = time.perf_counter()
    for i, (table, base_unit, balance, goal, loss, prog) in enumerate(GRID, 1):
        settings = RunSettings(base_unit, balance, goal, loss, prog, table=table)
        t = time.perf_counter()
        figures = live_figures(settings, solver)
        print(
            f"live {i}/{len(GRID)}: {settings.describe()} on {table}: "
            f"{time.perf_counter() - t:.2f} s",
            file=sys.stderr,
        )
        cases.append({"settings": _plain(settings.as_dict()), **figures})
    schemes = []
    for i, args in enumerate(SCHEME_GRID, 1):
        t = time.perf_counter()
        figures = scheme_figures(args, solver)
        print(
            f"scheme {i}/{len(SCHEME_GRID)}: {args}: {time.perf_counter() - t:.2f} s",
            file=sys.stderr,
        )
        schemes.append({"args": list(args), **figures})
    print(f"grid done in {time.perf_counter() - started:.1f} s", file=sys.stderr)
    return {"live": cases, "scheme": schemes}


def _differs(a, b) -> bool:
    if isinstance(a, bool) or isinstance(b, bool) or isinstance(a, str) or isinstance(b, str):
        return a != b
    if isinstance(a, int) and isinstance(b, int):
        return a != b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) > TOLERANCE * max(1.0, abs(a), abs(b))
    if isinstance(a, list) and isinstance(b, list):
        return len(a) != len(b) or any(_differs(x, y) for x, y in zip(a, b, strict=True))
    if isinstance(a, dict) and isinstance(b, dict):
        return any(_differs(a[k], b[k]) for k in a.keys() & b.keys())
    return a != b


def compare(old: dict, new: dict) -> int:
    """Prints what differs between two grids; 0 when the figures agree."""
    failures, notes, only = [], [], set()
    for part in ("live", "scheme"):
        if len(old[part]) != len(new[part]):
            failures.append(f"{part}: {len(old[part])} cases against {len(new[part])}")
            continue
        for i, (a, b) in enumerate(zip(old[part], new[part], strict=True)):
            where = a.get("settings") or a.get("args")
            if where != (b.get("settings") or b.get("args")):
                failures.append(f"{part} {i}: different settings")
                continue
            if a["exact"] is None or b["exact"] is None:
                if (a["exact"] is None) != (b["exact"] is None):
                    gained = a["exact"] is None
                    (notes if gained else failures).append(
                        f"{part} {i} {where}: "
                        + ("now exact" if gained else f"no longer exact: {b['note']}")
                    )
                elif a["note"] != b["note"]:
                    notes.append(f"{part} {i} {where}: reason\n  {a['note']}\n  {b['note']}")
                continue
            only |= {f"{part}.{k}" for k in a["exact"].keys() ^ b["exact"].keys()}
            for key in sorted(a["exact"].keys() & b["exact"].keys()):
                if _differs(a["exact"][key], b["exact"][key]):
                    failures.append(
                        f"{part} {i} {where}: {key} {a['exact'][key]!r} != {b['exact'][key]!r}"
                    )
    for line in notes:
        print("note:", line)
    if only:
        print("figures in one file only:", ", ".join(sorted(only)))
    for line in failures:
        print("DIFFERS:", line)
    cases = len(old["live"]) + len(old["scheme"])
    print(
        f"{cases} cases: " + ("equal to 1e-12" if not failures else f"{len(failures)} differences")
    )
    return 1 if failures else 0


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", help="write the grid's figures to this JSON file")
    parser.add_argument(
        "--solver", help="solver= for the chains that take one (auto, native, reference)"
    )
    parser.add_argument("--compare", nargs=2, metavar=("OLD", "NEW"), help="compare two grids")
    args = parser.parse_args(argv)
    if args.compare:
        with open(args.compare[0]) as a, open(args.compare[1]) as b:
            return compare(json.load(a), json.load(b))
    doc = compute(args.solver)
    text = json.dumps(doc, indent=1)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text + "\n")
    else:
        print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
