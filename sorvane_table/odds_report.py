"""What `odds` finds out, as one document: the engine's simplified scheme
(exact chances, the engine's estimates and their noise, its base-unit search)
and the strategy on the table (exact odds, measured odds); and its lines for
people."""

from __future__ import annotations

import contextlib
import dataclasses
import math
import random
import sys

from . import casino as casino_mod
from .clock import VirtualClock
from .hostcore import HostSession, activate
from .lab import estimate_noise
from .lab.figures import search_figures, unit_dict, unit_odds
from .lab.live_chain import live_exact_or_reason
from .lab.status import Status
from .money import to_cents
from .play_batch import play_results
from .progress import Progress
from .seeds import run_seeds
from .summary import Money, wilson


def odds_report(sorvane, settings, seed: int, runs: int, username: str, mapper=map):
    """The document, and whether the engine and the table's ledger agreed in
    every measured run; `mapper` maps the measured runs over their seeds, in
    their order (on worker processes, say)."""
    status = Status("exact odds of the strategy")
    exact, note = live_exact_or_reason(settings, status=status)
    status.close()
    measured, agree = _measured(settings, seed, runs, mapper)
    doc = {
        "settings": settings.as_dict(),
        "seed": seed,
        "engine_scheme": _engine_scheme(sorvane, settings, username, seed),
        "strategy": {
            "exact": None if exact is None else _exact(exact),
            "exact_note": note,
            "measured": measured,
        },
    }
    return _plain(doc), agree


def _engine_scheme(sorvane, s, username, seed) -> dict:
    random.seed(seed)  # the simulator draws from the standard generator
    # The base-unit search asks the host for the table's base units.
    activate(HostSession(VirtualClock(), to_cents(s.balance), None, table_name=s.table))
    amounts = (s.balance, s.goal, s.loss_limit)
    status = Status("exact chance of the engine's scheme")

    def estimate(unit):
        # The engine tells on stdout that it is calculating; stdout is ours.
        with contextlib.redirect_stdout(sys.stderr):
            return sorvane.Sorvane_Percentage(unit, *amounts, username, True)

    asked = unit_odds(s.base_unit, *amounts, estimate(s.base_unit), status)
    units = []
    for unit in casino_mod.TABLES[s.table].base_units:
        row = unit_odds(unit, *amounts, None, status)
        units.append(dataclasses.replace(row, estimate=estimate(unit) if row.admitted else 0.0))
    status.close()
    with contextlib.redirect_stdout(sys.stderr):
        pick, pick_pct = sorvane.Sorvane_Optimal_Base_Unit(
            casino_mod.CASINO, s.table, casino_mod.CURRENCY, *amounts, username
        )
    return {
        "runs_per_estimate": estimate_noise.RUNS,
        "asked": unit_dict(asked),
        "units": [unit_dict(u) for u in units],
        **search_figures(units),
        "engine_pick": {"base_unit": pick, "estimate": pick_pct},
    }


def _measured(settings, seed, runs, mapper):
    results = []
    progress = Progress(runs)
    for index, result in enumerate(play_results(settings, run_seeds(seed, runs), mapper), 1):
        results.append(result)
        progress.update(index, "live runs")
    progress.close()
    n = len(results)
    won = sum(1 for r in results if r.outcome == "Won")
    low, high = wilson(won, n)
    money = Money.of(results)
    agree = all(r.ledger_agrees for r in results)
    return {
        "runs": n,
        "won": won,
        "win_rate": won / n,
        "win_low": low,
        "win_high": high,
        "profit_per_run": money.mean,
        "profit_low": money.low,
        "profit_high": money.high,
        "below_start": money.below_start / n,
        "ledger_agrees": agree,
    }, agree


def _exact(odds) -> dict:
    return {
        "won": odds.won,
        "lost": odds.lost,
        "tied": odds.tied,
        "table_limit": odds.table_limit,
        "below_start": odds.below_start,
        "final_balance": odds.expected_final,
        "profit_per_run": odds.expected_profit,
        "bets_per_run": odds.expected_spins,
        "states": odds.states,
        "staked_numbers": odds.staked_numbers,
        "staked_chance": odds.staked_chance,
        "house_edge_numbers": odds.number_edge,
        "house_edge_chance": odds.chance_edge,
        "house_take": odds.house_take,
    }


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
    rows = [(f"{scheme['asked']['base_unit']} asked", scheme["asked"])]
    rows += [(str(u["base_unit"]), u) for u in scheme["units"]]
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
        lines.append(
            f"            expected staked "
            f"{exact['staked_numbers'] + exact['staked_chance']:.2f}, of which the house "
            f"keeps {_pct(exact['house_edge_numbers'])} on the numbers and "
            f"{_pct(exact['house_edge_chance'])} on the chance"
        )
    m = live["measured"]
    lines.append(
        f"  Measured: {m['runs']} live runs: Won {_pct(m['win_rate'], 1)} "
        f"(95 %: {_pct(m['win_low'], 1)} to {_pct(m['win_high'], 1)}), profit "
        f"{m['profit_per_run']:+.2f} per run (95 %: {m['profit_low']:+.2f} to "
        f"{m['profit_high']:+.2f}), below the start {_pct(m['below_start'], 1)}"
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
