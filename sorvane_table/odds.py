"""The `odds` command: the engine's win-probability estimate for one base unit
and its best base unit among those the simulated table offers."""

from __future__ import annotations

import random
import time

from . import casino as casino_mod
from . import engine
from .clock import VirtualClock
from .hostcore import HostSession, activate
from .money import to_cents


def command(args, say=print) -> int:
    sorvane = engine.load_sorvane()
    if args.seed is not None:
        random.seed(args.seed)  # the simulator draws from the standard generator
    # The base-unit search asks the host for the table's base units.
    activate(HostSession(VirtualClock(), to_cents(args.balance), None, table_name=args.table))
    say(f"Odds of reaching +{args.goal} from {args.balance} before losing {args.loss_limit} "
        f"(1000 simulated runs each)")
    started = time.perf_counter()
    pct = sorvane.Sorvane_Percentage(args.base_unit, args.balance, args.goal, args.loss_limit,
                                     args.username, False)
    took = time.perf_counter() - started
    say(f"Base unit {args.base_unit}: {pct}% ({_took(took)})")
    started = time.perf_counter()
    best, best_pct = sorvane.Sorvane_Optimal_Base_Unit(
        casino_mod.CASINO, args.table, casino_mod.CURRENCY, args.balance, args.goal,
        args.loss_limit, args.username)
    took = time.perf_counter() - started
    units = ", ".join(str(u) for u in casino_mod.TABLES[args.table].base_units)
    say(f"Best base unit on {args.table} (of {units}): {best} with {best_pct}% ({_took(took)})")
    return 0


def _took(seconds: float) -> str:
    return f"{seconds:.2f} s" if seconds >= 1 else f"{seconds * 1000:.1f} ms"
