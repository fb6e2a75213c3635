"""The `odds` command: the engine's estimate of its own simplified scheme
beside that scheme's exact chance and noise, and the odds of the strategy that
`play` really plays on the simulated table, exact and measured."""

from __future__ import annotations

from . import inputs
from .options import add_progression, add_run_amounts, add_workers, check_run_amounts, mapper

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
    p.add_argument("--username", default="player", help="passed on to the engine")
    add_workers(p)


def main(args) -> int:
    from ..host import engine
    from ..lab.odds import odds_report, report_lines
    from ..runs.seeds import new_session_seed
    from ..runs.settings import RunSettings
    from .output import emit_json

    check_run_amounts(args)
    settings = RunSettings(
        args.base_unit,
        args.balance,
        args.goal,
        args.loss_limit,
        tuple(args.progression),
        table=args.table,
    )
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
