"""The `odds` command: the engine's estimate of its own simplified scheme
beside that scheme's exact chance and noise, and the odds of the strategy that
`play` really plays on the simulated table, exact and measured."""

from __future__ import annotations

from . import inputs
from .options import (
    add_settings,
    add_workers,
    check_workers,
    mapper,
    run_settings,
)

HELP = "exact and measured odds of reaching the goal, for every base unit"
DESCRIPTION = (
    "The strategy that play plays, exactly, for the base unit asked and every base "
    "unit of the table (the chance of each outcome, the profit per run, the chance "
    "of ending below the start, the bets per run), with the best unit by the chance "
    "of winning and by the expected profit, and the units play refuses; then its "
    "odds measured by live runs at the settings asked (the profit interval by "
    "Student's t); then what the host's \"optimal base unit\" button computes: the "
    "engine's 1000-run estimates of its own simplified scheme (13 numbers, Fibonacci "
    "stakes) beside that scheme's exact chance and the range such estimates wander "
    "in, and its pick beside the unit best for the strategy played. A base unit "
    "that play refuses is not measured; the other units still get their exact "
    "odds. --runs 0 gives the exact odds alone. --json gives every chance as a "
    "fraction."
)
DEFAULT_RUNS = 2000


def add_arguments(p) -> None:
    add_settings(p)
    p.add_argument(
        "--runs",
        type=inputs.runs_or_zero,
        default=DEFAULT_RUNS,
        metavar="N",
        help=f"live runs that measure the strategy (default {DEFAULT_RUNS}); 0 plays none "
        "and gives the exact odds alone",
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
    from .odds_lines import report_lines
    from .output import emit_json

    settings = run_settings(args)
    # A base unit that play refuses is not measured (the report says why in
    # play's words); the warnings play gives are given here too.
    refused = checks.refusal(settings)
    if refused is None:
        for line in checks.warnings(settings):
            print(f"sorvane-table: warning: {line}", file=sys.stderr)
    if args.runs and refused is None:
        check_workers(args)
    sorvane = engine.load_sorvane()
    seed = args.seed if args.seed is not None else new_session_seed()
    doc, ok = odds_report(
        sorvane, settings, seed, args.runs, args.username, mapper(args), refused=refused
    )
    if args.json:
        emit_json(doc)
    else:
        for line in report_lines(doc):
            print(line)
    from .exits import LEDGER_MISMATCH, OK

    return OK if ok else LEDGER_MISMATCH
