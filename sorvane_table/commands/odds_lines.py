"""The lines `odds` prints from its document: the strategy played, for every
base unit, with the best ones named; the odds measured at the settings asked;
then the engine's own scheme, which the host's "optimal base unit" button
computes, with its pick beside the strategy's best."""

from __future__ import annotations

from .odds_picture import distribution_lines


def pct(p, digits=2) -> str:
    """A chance (a fraction) as a percentage; one too small to show is
    "< 0.01 %", not a 0.00 % that reads as impossible."""
    if p is None:
        return "n/a"
    smallest = 10.0**-digits
    if 0 < 100 * p < smallest / 2:
        return f"< {smallest:.{digits}f} %"
    return f"{100 * p:.{digits}f} %"


def report_lines(doc) -> list[str]:
    s = doc["settings"]
    prog = ",".join(f"{f:g}" for f in s["progression"])
    lines = [
        f"Odds on {s['table']}: +{s['goal']} from {s['balance']} before losing "
        f"{s['loss_limit']}, base unit {s['base_unit']}, progression {prog} "
        f"(seed {doc['seed']})",
        "",
    ]
    lines += strategy_lines(doc["strategy"], s["table"])
    picture = distribution_lines(doc["strategy"]["exact"], s)
    lines += [""] + picture if picture else []
    lines.append("")
    lines += scheme_lines(doc["engine_scheme"], doc["strategy"])
    return lines


def _label(row) -> str:
    return f"{row['base_unit']} asked" if row["asked"] else str(row["base_unit"])


# The stops of a run as play tells them, each a column: what the engine's
# outcome "Table Limit" lumps together (a loss floor, a table maximum) apart.
STOP_COLUMNS = (
    ("goal", "Won", 9),
    ("loss floor", "loss floor", 12),
    ("table maximum", "table max", 11),
)
NOTHING = ("nothing to stake", "nothing", 9)  # a column only where some unit has it


def strategy_head(nothing: bool) -> str:
    stops = STOP_COLUMNS + ((NOTHING,) if nothing else ())
    return (
        f"  {'base unit':<11}"
        + "".join(f"{title:>{width}}" for _, title, width in stops)
        + f"{'profit/run':>12}{'below start':>13}{'bets/run':>10}{'staked/run':>12}"
    )


def _shows_nothing(units) -> bool:
    return any(r["exact"] is not None and r["exact"]["stops"][NOTHING[0]] > 0 for r in units)


def _strategy_row(row, nothing: bool = False) -> str:
    label = _label(row)
    if row["refused"] is not None:
        # The reason without the advice that follows it (--json has it whole).
        why = row["refused"].split(": the run would stop")[0]
        return f"  {label:<11}refused, as play refuses it: {why}"
    e = row["exact"]
    if e is None:
        return f"  {label:<11}no exact odds: {row['exact_note']}"
    stops = STOP_COLUMNS + ((NOTHING,) if nothing else ())
    return (
        f"  {label:<11}"
        + "".join(f"{pct(e['stops'][kind]):>{width}}" for kind, _, width in stops)
        + f"{e['profit_per_run']:>+12.2f}"
        f"{pct(e['below_start']):>13}{e['bets_per_run']:>10.1f}{e['staked_per_run']:>12.2f}"
    )


def house_line(e) -> str:
    """What the house keeps of the stakes of a run: a fair game less its edge
    on every stake, so the expected profit is about minus this."""
    return (
        f"  At the unit asked: expected staked {e['staked_per_run']:.2f}, of which the house "
        f"keeps {pct(e['house_edge_numbers'])} on the numbers and {pct(e['house_edge_chance'])} "
        f"on the chance ({e['house_take']:.2f} a run; expected profit "
        f"{e['profit_per_run']:+.2f})"
    )


def _by_unit(live, unit):
    return next(r for r in live["units"] if r["base_unit"] == unit)


def best_line(live) -> str:
    won, profit = live["best_by_won"], live["best_by_profit"]
    if won is None:
        return "  No base unit has exact odds here: no best one can be named."
    won_text = f"{won} ({pct(_by_unit(live, won)['exact']['won'])} won)"
    profit_text = f"{_by_unit(live, profit)['exact']['profit_per_run']:+.2f} per run"
    if not live["best_differ"]:
        return (
            f"  Best base unit for this strategy: {won}, by the chance of winning "
            f"({pct(_by_unit(live, won)['exact']['won'])}) and by the expected profit "
            f"({profit_text})"
        )
    return (
        f"  Best base unit by the chance of winning: {won_text}; by the expected "
        f"profit: {profit} ({profit_text}). They differ: choose by what matters to you."
    )


def loss_lines(units) -> list[str]:
    """What every base unit with exact odds loses on average, a run and an
    hour at the simulated table's pace: the best unit loses too."""
    from ..advice.answer import SPINS_PER_HOUR

    exact = [r["exact"] for r in units if r["exact"] is not None]
    if not exact or any(e["profit_per_run"] >= 0 or not e["bets_per_run"] for e in exact):
        return []
    a_run = sorted(-e["profit_per_run"] for e in exact)
    an_hour = sorted(-e["profit_per_run"] / e["bets_per_run"] * SPINS_PER_HOUR for e in exact)
    every = "Every base unit" if len(exact) == len(units) else "Every base unit with exact odds"
    return [
        f"  {every} loses on average: from {a_run[0]:.2f} to {a_run[-1]:.2f} a run, from "
        f"{an_hour[0]:.2f} to {an_hour[-1]:.2f} an hour at {SPINS_PER_HOUR} spins an hour; "
        "no base unit nor progression changes the house's edge on every stake"
    ]


def strategy_lines(live, table) -> list[str]:
    nothing = _shows_nothing(live["units"])
    lines = [
        f"The strategy that play plays on {table}, exact, for every base unit of the table:",
        strategy_head(nothing),
    ]
    lines += [_strategy_row(r, nothing) for r in live["units"]]
    lines.append(
        "  (the stops as play tells them; the engine records most of those but the goal as "
        "Table Limit)"
    )
    best = best_line(live)
    if live["best_by_won"] is not None and any(
        r["exact"] is None and r["refused"] is None for r in live["units"]
    ):
        best += " (among the units with exact odds)"
    lines.append(best)
    lines += loss_lines(live["units"])
    if live["exact"] is not None:
        lines.append(house_line(live["exact"]))
    lines.append("")
    lines.append("Measured at the settings asked:")
    exact = live["exact"]
    m = live["measured"]
    if m is None:
        lines.append(f"  Not measured: {live['measured_note']}")
        return lines
    if m["profit_low"] is None:
        profit_range = "no interval from one run"
    else:
        profit_range = f"95 %: {m['profit_low']:+.2f} to {m['profit_high']:+.2f}"
    lines.append(
        f"  {m['runs']} live runs: Won {pct(m['win_rate'], 1)} "
        f"(95 %: {pct(m['win_low'], 1)} to {pct(m['win_high'], 1)}), profit "
        f"{m['profit_per_run']:+.2f} per run ({profit_range}), below the start "
        f"{pct(m['below_start'], 1)}"
    )
    if exact is None:
        lines.append(f"  Exact odds not available: {live['exact_note']}")
    elif not m["win_low"] <= exact["won"] <= m["win_high"]:
        lines.append(
            f"  The exact chance ({pct(exact['won'])}) lies outside the measured 95 % "
            "interval: that happens in about 1 session in 20, by the luck of the runs alone."
        )
    if not m["ledger_agrees"]:
        lines.append(
            "  Ledger: the engine's balance and the table's ledger disagreed "
            "(play --runs shows where)"
        )
    return lines


def scheme_lines(scheme, live) -> list[str]:
    lines = [
        "What the host's \"optimal base unit\" button computes: the engine's estimate of",
        "its own simplified scheme (13 numbers, Fibonacci stakes), not of the strategy played:",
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
            f"  Truly best for that scheme: {scheme['best_base_unit']} "
            f"({pct(scheme['best_exact'])}); a 1000-run search picks a worse one "
            f"{pct(scheme['another_picked'], 1)} of the time"
        )
    pick = scheme["engine_pick"]
    if pick is None:
        lines.append("  No estimates and no search: --runs 0 gives the exact chances alone")
        return lines
    best = live["best_by_won"]
    beside = (
        "no best unit for the strategy played (no exact odds)"
        if best is None
        else f"the best for the strategy played is {best}"
        + ("" if not live["best_differ"] else f" (by expected profit {live['best_by_profit']})")
    )
    lines.append(
        f"  The button picked {pick['base_unit']} ({pct(pick['estimate'])} estimated); {beside}"
    )
    return lines


def _unit_line(label, u) -> str:
    exact = pct(u["exact"])
    if not u["admitted"]:
        return (
            f"{label:<12}{exact:>10}{'0.00 %' if u['estimate'] is not None else '-':>11}   "
            "not simulated by the search (above "
            "the goal, the balance or the loss limit)"
        )
    estimate = "-" if u["estimate"] is None else pct(u["estimate"])
    spread = (
        f"{pct(u['range_low'])} to {pct(u['range_high'])}"
        if u["range_low"] is not None
        else f"no exact chance: {u['exact_note']}"
    )
    return f"{label:<12}{exact:>10}{estimate:>11}   {spread}"
