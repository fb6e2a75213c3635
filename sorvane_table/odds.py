"""The `odds` command: the engine's estimate of its own simplified scheme
beside its exact chance and noise, and the odds of the strategy that `play`
really plays on the simulated table, exact and measured."""

from __future__ import annotations

import contextlib
import json
import math
import random
import sys

from . import casino as casino_mod
from . import engine
from .clock import VirtualClock
from .exits import LEDGER_MISMATCH
from .hostcore import HostSession, activate
from .lab.figures import measured, search_figures, unit_dict, unit_odds
from .lab.live_chain import live_exact_or_reason
from .lab.status import Status
from .money import to_cents
from .play import run_seed
from .progress import Progress
from .runner import RunParams, play_once


def command(args, say=print) -> int:
    sorvane = engine.load_sorvane()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(10**6)
    settings = RunParams(args.base_unit, args.balance, args.goal, args.loss_limit,
                         args.progression, table=args.table)
    scheme = _engine_scheme(sorvane, settings, args.username, seed)
    exact, note = live_exact_or_reason(settings, status=Status("exact odds of the strategy"))
    outcomes, finals, agree = _live_runs(sorvane, settings, args.runs, seed)
    report = {
        "settings": {"base_unit": settings.base_unit, "balance": settings.balance,
                     "goal": settings.goal, "loss_limit": settings.loss_limit,
                     "progression": list(settings.progression), "table": settings.table,
                     "seed": seed},
        "engine_scheme": scheme,
        "strategy": {
            "exact": None if exact is None else _exact_dict(exact),
            "exact_note": note,
            "measured": measured(outcomes, finals, float(round(settings.balance, 2))),
            "ledger_agrees": agree,
        },
    }
    if args.json:
        say(json.dumps(_plain(report), indent=2))
    else:
        for line in _lines(report):
            say(line)
    return 0 if agree else LEDGER_MISMATCH


def _engine_scheme(sorvane, s: RunParams, username, seed) -> dict:
    """Exact chances of the engine's scheme and the engine's own estimates,
    for the base unit asked and for every base unit of the table."""
    random.seed(seed)  # the simulator draws from the standard generator
    # The base-unit search asks the host for the table's base units.
    activate(HostSession(VirtualClock(), to_cents(s.balance), None, table_name=s.table))
    status = Status("exact chance of the engine's scheme")
    amounts = (s.balance, s.goal, s.loss_limit)

    def estimate(unit):
        with contextlib.redirect_stdout(sys.stderr):  # the engine's waiting lines
            return sorvane.Sorvane_Percentage(unit, *amounts, username, True)

    asked = unit_odds(s.base_unit, *amounts, estimate(s.base_unit), status)
    units = []
    for unit in casino_mod.TABLES[s.table].base_units:
        row = unit_odds(unit, *amounts, None, status)
        units.append(row.__class__(**{**unit_dict(row),
                                      "estimate": estimate(unit) if row.admitted else 0.0}))
    status.close()
    with contextlib.redirect_stdout(sys.stderr):
        pick, pick_pct = sorvane.Sorvane_Optimal_Base_Unit(
            casino_mod.CASINO, s.table, casino_mod.CURRENCY, *amounts, username)
    return {"asked": unit_dict(asked), "units": [unit_dict(u) for u in units],
            **search_figures(units),
            "engine_pick": {"base_unit": pick, "estimate": pick_pct}}


def _live_runs(sorvane, s: RunParams, runs: int, seed):
    outcomes, finals, agree = [], [], True
    progress = Progress(runs)
    clock = VirtualClock()
    for index in range(1, runs + 1):
        result, _session = play_once(sorvane, s, clock, run_seed(seed, index), f"odds-{index}")
        outcomes.append(result.outcome)
        finals.append(result.engine_balance)
        agree = agree and result.ledger_agrees
        progress.update(index, "live runs")
    progress.close()
    return outcomes, finals, agree


def _exact_dict(odds) -> dict:
    return {"won": odds.won, "lost": odds.lost, "tied": odds.tied,
            "table_limit": odds.table_limit, "below_start": odds.below_start,
            "expected_final": odds.expected_final, "expected_profit": odds.expected_profit,
            "expected_bets": odds.expected_spins, "states": odds.states}


def _plain(value):
    """JSON has no NaN: a figure that does not exist is null."""
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, dict):
        return {k: _plain(v) for k, v in value.items()}
    if isinstance(value, list):
        return [_plain(v) for v in value]
    return value


def _pct(p, digits=2) -> str:
    return "n/a" if p is None else f"{100 * p:.{digits}f} %"


def _lines(report) -> list[str]:
    s, scheme, live = report["settings"], report["engine_scheme"], report["strategy"]
    prog = ",".join(f"{f:g}" for f in s["progression"])
    lines = [f"Odds on {s['table']}: +{s['goal']} from {s['balance']} before losing "
             f"{s['loss_limit']}, base unit {s['base_unit']}, progression {prog}", "",
             "The engine's estimate of its own simplified scheme (13 numbers, Fibonacci stakes; "
             "not the strategy that play plays):",
             f"  {'base unit':<12}{'exact':>10}{'estimate':>11}   95 % of 1000-run estimates"]
    for label, u in [(f"{scheme['asked']['base_unit']} asked", scheme["asked"])] + \
            [(str(u["base_unit"]), u) for u in scheme["units"]]:
        lines.append("  " + _unit_line(label, u))
    if "best_base_unit" in scheme:
        lines.append(f"  Truly best base unit: {scheme['best_base_unit']} "
                     f"({_pct(scheme['best_exact'])}); a 1000-run search picks a worse one "
                     f"{_pct(scheme['another_picked'], 1)} of the time")
    pick = scheme["engine_pick"]
    lines += [f"  The engine's search picked {pick['base_unit']} with {pick['estimate']} %", "",
              f"The strategy on this table (what play plays, on {s['table']}):"]
    exact = live["exact"]
    if exact is None:
        lines.append(f"  Exact:    not available: {live['exact_note']}")
    else:
        lines.append(f"  Exact:    Won {_pct(exact['won'])}, final balance "
                     f"{exact['expected_final']:.2f} on average (profit "
                     f"{exact['expected_profit']:+.2f} per run), below the start "
                     f"{_pct(exact['below_start'])}, {exact['expected_bets']:.1f} bets per run")
    m = live["measured"]
    if m["runs"]:
        lines.append(f"  Measured: {m['runs']} live runs: Won {_pct(m['win_rate'], 1)} "
                     f"(95 %: {_pct(m['win_low'], 1)} to {_pct(m['win_high'], 1)}), profit "
                     f"{m['profit_per_run']:+.2f} per run, below the start "
                     f"{_pct(m['below_start'], 1)}")
    if not live["ledger_agrees"]:
        lines.append("  Ledger: the engine's balance and the table's ledger disagreed in some "
                     "runs (see play --runs)")
    return lines


def _unit_line(label, u) -> str:
    if u["exact"] is None:
        exact = "n/a"
    else:
        exact = _pct(u["exact"])
    if not u["admitted"]:
        return f"{label:<12}{exact:>10}{'0.0 %':>11}   not simulated by the search (above the " \
               "goal, the balance or the loss limit)"
    estimate = "" if u["estimate"] is None else f"{u['estimate']} %"
    rng = (f"{u['range_low']} to {u['range_high']} %" if u["range_low"] is not None
           else u["exact_note"])
    return f"{label:<12}{exact:>10}{estimate:>11}   {rng}"
