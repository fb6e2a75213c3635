"""What `odds` finds out, as one document: the strategy that `play` plays
(exact odds for every base unit of the table, the best units, the odds
measured at the settings asked), then the engine's simplified scheme that the
host's "optimal base unit" button computes (exact chances, the engine's
estimates and their noise, its pick). Every chance is a fraction."""

from __future__ import annotations

import contextlib
import dataclasses
import math
import random
import sys

from ..base.progress import Progress, Status
from ..host.session import HostSession, activate
from ..model import casino as casino_mod
from ..model.clock import VirtualClock
from ..model.money import to_cents
from ..runs.one_run import play_results
from ..runs.seeds import run_seeds
from ..runs.summary import Money, Tally, wilson
from . import estimate_noise
from .figures import search_figures, unit_dict, unit_odds
from .mean_interval import student_interval
from .strategy_units import best_units, unit_rows


def odds_report(
    sorvane, settings, seed: int, runs: int, username: str, mapper=map, refused: str | None = None
):
    """The document, and whether the engine and the table's ledger agreed in
    every measured run; `mapper` maps the measured runs over their seeds, in
    their order (on worker processes, say). No runs (`runs` 0) is the exact
    odds alone: nothing is measured and the engine makes no estimates.
    Settings that play `refused` (the reason) are not measured either; the
    other units still get their exact odds."""
    status = Status("exact odds of the strategy")
    units = unit_rows(settings, status=status)
    status.close()
    asked = next(u for u in units if u["asked"])
    if refused is not None:
        measured, agree = None, True
        measured_note = f"play refuses base unit {settings.base_unit}: {refused}"
    elif not runs:
        measured, agree, measured_note = None, True, "no live runs (--runs 0): exact odds alone"
    else:
        measured, agree = _measured(settings, seed, runs, mapper)
        measured_note = None
    doc = {
        "settings": settings.as_dict(),
        "seed": seed,
        "chances_are": "fractions",
        "strategy": {
            "units": units,
            **best_units(units),
            "exact": asked["exact"],
            "exact_note": asked["exact_note"],
            "measured": measured,
            "measured_note": measured_note,
        },
        "engine_scheme": _engine_scheme(sorvane, settings, username, seed, estimates=runs > 0),
    }
    return _plain(doc), agree


def _engine_scheme(sorvane, s, username, seed, estimates: bool = True) -> dict:
    """The scheme's exact chances and the ranges of its estimates for every
    unit; with `estimates`, the engine's own estimates and its pick too."""
    random.seed(seed)  # the simulator draws from the standard generator
    # The base-unit search asks the host for the table's base units.
    activate(HostSession(VirtualClock(), to_cents(s.balance), None, table_name=s.table))
    amounts = (s.balance, s.goal, s.loss_limit)
    status = Status("exact chance of the engine's scheme")

    def estimate(unit):
        if not estimates:
            return None
        # The engine tells on stdout that it is calculating; stdout is ours.
        with contextlib.redirect_stdout(sys.stderr):
            return sorvane.Sorvane_Percentage(unit, *amounts, username, True)

    table_units = casino_mod.TABLES[s.table].base_units
    # A unit asked that is one of the table's is that row itself: one estimate
    # of it, not two that differ by the luck of their draws.
    in_table = s.base_unit in table_units
    asked = None if in_table else unit_odds(s.base_unit, *amounts, estimate(s.base_unit), status)
    units = []
    for unit in table_units:
        row = unit_odds(unit, *amounts, None, status)
        shown = estimate(unit) if row.admitted else 0.0 if estimates else None
        units.append(dataclasses.replace(row, estimate=shown))
        if in_table and unit == s.base_unit and asked is None:
            asked = units[-1]
    assert asked is not None
    status.close()
    engine_pick = None
    if estimates:
        with contextlib.redirect_stdout(sys.stderr):
            pick, pick_pct = sorvane.Sorvane_Optimal_Base_Unit(
                casino_mod.CASINO, s.table, casino_mod.CURRENCY, *amounts, username
            )
        engine_pick = {"base_unit": pick, "estimate": pick_pct / 100}
    return {
        "runs_per_estimate": estimate_noise.RUNS,
        "asked": unit_dict(asked),
        "asked_in_table": in_table,
        "units": [unit_dict(u) for u in units],
        **search_figures(units),
        "engine_pick": engine_pick,
    }


def _measured(settings, seed, runs, mapper):
    tally = Tally()
    progress = Progress(runs)
    for index, result in enumerate(play_results(settings, run_seeds(seed, runs), mapper), 1):
        tally.add(result)
        progress.update(index, "live runs")
    progress.close()
    n, won = tally.n, tally.won
    low, high = wilson(won, n)
    money = Money.of(tally)
    profit_low, profit_high = student_interval(money.mean, money.sd, n)
    agree = tally.ledger_agrees
    return {
        "runs": n,
        "won": won,
        "win_rate": won / n,
        "win_low": low,
        "win_high": high,
        "profit_per_run": money.mean,
        "profit_low": profit_low,
        "profit_high": profit_high,
        "below_start": money.below_start / n,
        "ledger_agrees": agree,
    }, agree


def _plain(value):
    """JSON has no NaN: a figure that does not exist is null."""
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, dict):
        return {k: _plain(v) for k, v in value.items()}
    if isinstance(value, list):
        return [_plain(v) for v in value]
    return value
