"""The `odds` command: the engine's win-probability estimate for one base unit
and its best base unit among those the simulated table offers."""

from __future__ import annotations

import contextlib
import random
import sys
import time

from .options import add_run_amounts, check_run_amounts, printer

HELP = "chance of reaching the goal, and the best base unit"
DESCRIPTION = ("Estimate the chance of reaching the goal for one base unit and find the "
               "table's best base unit.")


def add_arguments(p) -> None:
    add_run_amounts(p)
    p.add_argument("--username", default="player", help="passed on to the engine")


def main(args) -> int:
    from .. import casino as casino_mod
    from .. import engine
    from ..clock import VirtualClock
    from ..hostcore import HostSession, activate
    from ..money import to_cents
    from ..report import emit_json

    check_run_amounts(args)
    say = printer(args)
    sorvane = engine.load_sorvane()
    if args.seed is not None:
        random.seed(args.seed)  # the simulator draws from the standard generator
    # The base-unit search asks the host for the table's base units.
    activate(HostSession(VirtualClock(), to_cents(args.balance), None, table_name=args.table))
    say(f"Odds of reaching +{args.goal} from {args.balance} before losing {args.loss_limit} "
        f"(1000 simulated runs each)")
    # The engine tells on stdout that it is calculating: with --json that goes
    # to stderr, so that stdout holds the document alone.
    engine_out = sys.stderr if args.json else sys.stdout
    started = time.perf_counter()
    with contextlib.redirect_stdout(engine_out):
        pct = sorvane.Sorvane_Percentage(args.base_unit, args.balance, args.goal,
                                         args.loss_limit, args.username, False)
    say(f"Base unit {args.base_unit}: {pct}% ({_took(time.perf_counter() - started)})")
    started = time.perf_counter()
    with contextlib.redirect_stdout(engine_out):
        best, best_pct = sorvane.Sorvane_Optimal_Base_Unit(
            casino_mod.CASINO, args.table, casino_mod.CURRENCY, args.balance, args.goal,
            args.loss_limit, args.username)
    units = list(casino_mod.TABLES[args.table].base_units)
    say(f"Best base unit on {args.table} (of {', '.join(map(str, units))}): {best} with "
        f"{best_pct}% ({_took(time.perf_counter() - started)})")
    if args.json:
        emit_json({"table": args.table, "balance": args.balance, "goal": args.goal,
                   "loss_limit": args.loss_limit, "seed": args.seed, "runs_per_estimate": 1000,
                   "estimate": {"base_unit": args.base_unit, "percent": pct},
                   "best": {"base_unit": best, "percent": best_pct, "of": units}})
    return 0


def _took(seconds: float) -> str:
    return f"{seconds:.2f} s" if seconds >= 1 else f"{seconds * 1000:.1f} ms"
