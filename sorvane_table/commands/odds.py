"""The `odds` command: the engine's estimate of its own simplified scheme
beside that scheme's exact chance and noise, and the odds of the strategy that
`play` really plays on the simulated table, exact and measured."""

from __future__ import annotations

from . import inputs
from .options import (
    add_progression,
    add_run_amounts,
    add_workers,
    check_workers,
    mapper,
    run_settings,
)

HELP = "exact and measured odds of reaching the goal"
DESCRIPTION = (
    "The engine's 1000-run estimate of its own simplified scheme (13 numbers, "
    "Fibonacci stakes) beside that scheme's exact chance and the range such "
    "estimates wander in, for the base unit asked and every base unit of the table; "
    "then the strategy that play plays on the simulated table: its exact odds and "
    "its odds measured by live runs."
)
DEFAULT_RUNS = 2000


def add_arguments(p) -> None:
    add_run_amounts(p)
    add_progression(p)
    p.add_argument(
        "--runs",
        type=inputs.count,
        default=DEFAULT_RUNS,
        metavar="N",
        help=f"live runs that measure the strategy (default {DEFAULT_RUNS})",
    )
    p.add_argument(
        "--username", type=inputs.one_line, default="player", help="passed on to the engine"
    )
    add_workers(p)


def main(args) -> int:
    import sys

    from ..host import engine
    from ..lab.odds import odds_report
    from ..runs import checks
    from ..runs.seeds import new_session_seed
    from .output import emit_json

    settings = run_settings(args)
    # A setting that play refuses is refused here too, in the same words.
    checks.check(settings, lambda line: print(f"sorvane-table: {line}", file=sys.stderr))
    check_workers(args)
    sorvane = engine.load_sorvane()
    seed = args.seed if args.seed is not None else new_session_seed()
    doc, ok = odds_report(sorvane, settings, seed, args.runs, args.username, mapper(args))
    if args.json:
        emit_json(doc)
    else:
        for line in report_lines(doc):
            print(line)
    from .exits import LEDGER_MISMATCH, OK

    return OK if ok else LEDGER_MISMATCH


def _pct(p, digits=2) -> str:
    """A chance as a percentage; one too small to show is "< 0.01 %", not
    a 0.00 % that reads as impossible."""
    if p is None:
        return "n/a"
    smallest = 10.0**-digits
    if 0 < 100 * p < smallest / 2:
        return f"< {smallest:.{digits}f} %"
    return f"{100 * p:.{digits}f} %"


def report_lines(doc) -> list[str]:
    s, scheme, live = doc["settings"], doc["engine_scheme"], doc["strategy"]
    prog = ",".join(f"{f:g}" for f in s["progression"])
    lines = [
        f"Odds on {s['table']}: +{s['goal']} from {s['balance']} before losing "
        f"{s['loss_limit']}, base unit {s['base_unit']}, progression {prog} "
        f"(seed {doc['seed']})",
        "",
        "The engine's estimate of its own simplified scheme (13 numbers, Fibonacci "
        "stakes), not of the strategy played:",
        f"  {'base unit':<12}{'exact':>10}{'estimate':>11}   95 % of 1000-run estimates",
    ]
    asked = scheme["asked"]
    rows = [] if scheme["asked_in_table"] else [(f"{asked['base_unit']} asked", asked)]
    rows += [
        (
            f"{u['base_unit']} asked"
            if scheme["asked_in_table"] and u == asked
            else str(u["base_unit"]),
            u,
        )
        for u in scheme["units"]
    ]
    lines += ["  " + _unit_line(label, u) for label, u in rows]
    if "best_base_unit" in scheme:
        lines.append(
            f"  Truly best base unit: {scheme['best_base_unit']} "
            f"({_pct(scheme['best_exact'])}); a 1000-run search picks a worse one "
            f"{_pct(scheme['another_picked'], 1)} of the time"
        )
    pick = scheme["engine_pick"]
    lines += [
        f"  The engine's search picked {pick['base_unit']} with {pick['estimate']} %",
        "",
        f"The strategy on this table (what play plays on {s['table']}):",
    ]
    exact = live["exact"]
    if exact is None:
        lines.append(f"  Exact:    not available: {live['exact_note']}")
    else:
        lines.append(
            f"  Exact:    Won {_pct(exact['won'])}, profit "
            f"{exact['profit_per_run']:+.2f} per run, below the start "
            f"{_pct(exact['below_start'])}, {exact['bets_per_run']:.1f} bets per run"
        )
    m = live["measured"]
    if m["profit_low"] is None:
        profit_range = "no interval from one run"
    else:
        profit_range = f"95 %: {m['profit_low']:+.2f} to {m['profit_high']:+.2f}"
    lines.append(
        f"  Measured: {m['runs']} live runs: Won {_pct(m['win_rate'], 1)} "
        f"(95 %: {_pct(m['win_low'], 1)} to {_pct(m['win_high'], 1)}), profit "
        f"{m['profit_per_run']:+.2f} per run ({profit_range}), below the start "
        f"{_pct(m['below_start'], 1)}"
    )
    if exact is not None and not m["win_low"] <= exact["won"] <= m["win_high"]:
        lines.append(
            "  The exact chance lies outside the measured 95 % interval: that happens "
            "in about 1 session in 20, by the luck of the runs alone."
        )
    if not m["ledger_agrees"]:
        lines.append(
            "  Ledger:   the engine's balance and the table's ledger disagreed "
            "(play --runs shows where)"
        )
    return lines


def _unit_line(label, u) -> str:
    exact = _pct(u["exact"])
    if not u["admitted"]:
        return (
            f"{label:<12}{exact:>10}{'0.0 %':>11}   not simulated by the search (above "
            "the goal, the balance or the loss limit)"
        )
    estimate = "" if u["estimate"] is None else f"{u['estimate']} %"
    spread = (
        f"{u['range_low']} to {u['range_high']} %"
        if u["range_low"] is not None
        else f"no exact chance: {u['exact_note']}"
    )
    return f"{label:<12}{exact:>10}{estimate:>11}   {spread}"
