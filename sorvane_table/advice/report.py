"""An answer as a person reads it (lines of text), as one JSON document and
as CSV rows for spreadsheets."""

from __future__ import annotations

import csv
import io
import math

from ..model.casino import CURRENCY
from .answer import Answer, per_hour, verdict
from .search import Setting

FIELDS = (
    "base_unit",
    "goal",
    "loss_limit",
    "progression",
    "refused",
    "exact_note",
    "on_front",
    "won",
    "profit_per_run",
    "house_take",
    "bets_per_run",
    "loss_per_hour",
    "below_start",
    "mean_loss_when_losing",
    "losses_survived",
    "streak_stake",
    "largest_stake",
    "largest_stake_chance",
    "ceiling",
    "best_staking",
)


def row(a: Answer, s: Setting) -> dict:
    f = s.figures or {}
    bound = a.bounds.get((s.settings.goal, s.settings.loss_limit), {})
    return {
        "base_unit": s.settings.base_unit,
        "goal": s.settings.goal,
        "loss_limit": s.settings.loss_limit,
        "progression": s.settings.progression_text,
        "refused": s.refused,
        "exact_note": s.note,
        "on_front": s in a.front,
        **{k: f.get(k) for k in FIELDS[7:11] + FIELDS[12:18]},
        "loss_per_hour": per_hour(s, a.spins_per_hour) if s.figures else None,
        "ceiling": bound.get("ceiling"),
        "best_staking": (bound.get("best_staking") or {}).get("chance"),
    }


def document(a: Answer) -> dict:
    q = a.question
    return _plain(
        {
            "question": {
                "table": q.table,
                "balance": q.balance,
                "goals": list(q.goals),
                "loss_limits": list(q.loss_limits),
                "base_units": list(q.base_units),
                "progressions": [list(p) for p in q.progressions],
                "spins_per_hour": a.spins_per_hour,
                "chance": a.chance,
            },
            "chances_are": "fractions",
            "settings": [{**s.as_dict(), "on_front": s in a.front} for s in a.settings],
            "front": [s.as_dict() for s in a.front],
            "bounds": list(a.bounds.values()),
            "flat_betting": [flat_entry(key, figures) for key, figures in a.flats.items()],
            "verdict": verdict(a),
        }
    )


def flat_entry(key, figures: dict | None) -> dict:
    """Flat betting's figures with the goal, loss limit and base unit they
    are for (several goals can share a base unit); None where not computed."""
    goal, loss_limit, unit = key
    missing = {"chance": None, "expected_loss": None, "expected_bets": None}
    return {"goal": goal, "loss_limit": loss_limit, **(figures or {"base_unit": unit, **missing})}


def csv_text(a: Answer) -> str:
    buffer = io.StringIO()
    writer = csv.DictWriter(buffer, fieldnames=FIELDS, lineterminator="\n")
    writer.writeheader()
    writer.writerows(row(a, s) for s in a.settings)
    return buffer.getvalue()


def _pct(p) -> str:
    if p is None:
        return "-"
    return "< 0.01 %" if 0 < p < 0.0001 else f"{100 * p:.2f} %"


def _money(v) -> str:
    return "-" if v is None else f"{v:.2f}"


def lines(a: Answer) -> list[str]:
    q = a.question
    refused = [s for s in a.settings if s.refused]
    inexact = [s for s in a.settings if not s.refused and not s.exact]
    out = [
        f"Advice: {q.table}, balance {q.balance} (amounts in {CURRENCY}): "
        f"{len(a.settings)} settings searched, "
        f"{len(a.exact)} with exact odds, {len(refused)} not played, "
        f"{len(inexact)} without exact odds.",
        "",
        *verdict(a),
        "",
        "The front (no other setting reaches as large a goal as often for less):",
        f"  {'unit':>5} {'goal':>6} {'limit':>6} {'prog':>6} {'chance':>9} {'ceiling':>9} "
        f"{'best':>9} {'profit':>8} {'take':>7} {'bets':>7} {'/hour':>7} "
        f"{'if lost':>9} {'streak':>6} {'largest':>8} {'its chance':>10}",
    ]
    for s in a.front:
        f = s.figures or {}
        bound = a.bounds.get((s.settings.goal, s.settings.loss_limit), {})
        out.append(
            f"  {s.settings.base_unit!s:>5} {'+' + str(s.settings.goal):>6} "
            f"{s.settings.loss_limit!s:>6} {s.settings.progression_text:>6} "
            f"{_pct(f['won']):>9} {_pct(bound.get('ceiling')):>9} "
            f"{_pct((bound.get('best_staking') or {}).get('chance')):>9} "
            f"{f['profit_per_run']:>+8.2f} {f['house_take']:>7.2f} {f['bets_per_run']:>7.1f} "
            f"{-per_hour(s, a.spins_per_hour):>+7.2f} {_money(f.get('mean_loss_when_losing')):>9} "
            f"{f['losses_survived']:>6} {_money(f.get('largest_stake')):>8} "
            f"{_pct(f.get('largest_stake_chance')):>10}"
        )
    out.append(
        "  chance: of reaching the goal; ceiling: what no staking beats; best: the best "
        "staking at this table; profit, take: expected a run, the house's take a run; "
        "/hour: expected profit an hour; if lost: mean loss of a run that ends below "
        "the start; streak: losses in a row survived from the start; largest, its chance: the "
        "largest stake a run can place and the chance that a run places it."
    )
    for s in refused[:5]:
        out.append(f"Not played: {s.label()}: {s.refused}")
    if len(refused) > 5:
        out.append(f"... and {len(refused) - 5} more not played (in the CSV and the JSON).")
    for s in inexact[:5]:
        out.append(f"No exact odds: {s.label()}: {s.note}")
    return out


def _plain(value):
    """JSON has no NaN: a figure that does not exist is null."""
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, dict):
        return {k: _plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_plain(v) for v in value]
    return value
