"""The strategy that `play` plays, exactly, for each base unit of the table
and the unit asked: what the chain gives for each, which units play refuses,
and the best unit by the chance of winning and by the expected profit."""

from __future__ import annotations

import dataclasses

from ..base.progress import Status
from ..model import casino as casino_mod
from ..runs import checks
from .live_chain import live_exact_or_reason


def exact_dict(odds) -> dict:
    """The chain's figures of one setting as plain values; chances (and the
    house's edges) are fractions, amounts are money."""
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
        "staked_per_run": odds.staked,
        "staked_numbers": odds.staked_numbers,
        "staked_chance": odds.staked_chance,
        "house_edge_numbers": odds.number_edge,
        "house_edge_chance": odds.chance_edge,
        "house_take": odds.house_take,
        # The exact distribution of the final balance: [balance, chance] pairs,
        # ascending, and the standard deviation of the profit it gives.
        "final_balance_distribution": [[b, p] for b, p in odds.final_balances],
        "profit_sd": odds.profit_sd,
    }


def unit_row(settings, base_unit, asked: bool, status: Status | None = None) -> dict:
    """One base unit with the other settings as asked: refused (and why) as
    play refuses it, or its exact figures (or why there are none)."""
    unit_settings = dataclasses.replace(settings, base_unit=base_unit)
    refused = checks.refusal(unit_settings)
    row = {"base_unit": base_unit, "asked": asked, "refused": refused}
    if refused is not None:
        return {**row, "exact": None, "exact_note": "play refuses it"}
    odds, note = live_exact_or_reason(unit_settings, status=status)
    return {**row, "exact": None if odds is None else exact_dict(odds), "exact_note": note}


def unit_rows(settings, status: Status | None = None) -> list[dict]:
    """The unit asked, unless it is one of the table's, then every unit of
    the table in its order, the one asked marked."""
    table_units = casino_mod.TABLES[settings.table].base_units
    rows = (
        []
        if settings.base_unit in table_units
        else [unit_row(settings, settings.base_unit, True, status)]
    )
    rows += [unit_row(settings, u, u == settings.base_unit, status) for u in table_units]
    return rows


def best_units(rows: list[dict]) -> dict:
    """The units with the highest exact chance of winning and the highest
    expected profit (the first among equals), among those played with exact
    figures; whether the two differ."""
    exact = [r for r in rows if r["exact"] is not None]
    if not exact:
        return {"best_by_won": None, "best_by_profit": None, "best_differ": False}
    by_won = max(exact, key=lambda r: r["exact"]["won"])
    by_profit = max(exact, key=lambda r: r["exact"]["profit_per_run"])
    return {
        "best_by_won": by_won["base_unit"],
        "best_by_profit": by_profit["base_unit"],
        "best_differ": by_won["base_unit"] != by_profit["base_unit"],
    }
