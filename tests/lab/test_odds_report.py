"""What `odds` says: without exact odds, with few runs, with tiny chances,
and what runs that end at their starting balance count as."""

import copy
import math
import statistics

import pytest
from scipy.stats import t

from sorvane_table.commands.odds_lines import pct, report_lines, strategy_lines
from sorvane_table.lab.live_chain import live_odds
from sorvane_table.lab.odds import odds_report
from sorvane_table.lab.strategy_units import best_units
from sorvane_table.lab.sweep_cells import RunEnd, tally_end
from sorvane_table.runs.one_run import play_results
from sorvane_table.runs.seeds import run_seeds
from sorvane_table.runs.settings import RunSettings
from sorvane_table.runs.summary import Money, Tally


def test_without_exact_odds_the_reason_is_shown_beside_the_measured_odds(table_host):
    # A loss limit beyond the balance: the engine would stake chips the
    # table refuses, so the chain does not follow it, and the runs show the
    # ledger's disagreement.
    settings = RunSettings(1, 100, 10, 150, (2.0,), table="European Roulette")
    doc, ledger_agrees = odds_report(table_host, settings, seed=3, runs=5, username="u")
    assert doc["strategy"]["exact"] is None
    assert "larger than the balance" in doc["strategy"]["exact_note"]
    assert doc["strategy"]["measured"]["runs"] == 5
    assert not ledger_agrees
    lines = report_lines(doc)
    assert any(
        line.startswith("  Exact odds not available: the loss limit is larger") for line in lines
    )
    assert any(line.startswith("  5 live runs: Won") for line in lines)
    assert any(
        line.startswith("  Ledger: the engine's balance and the table's ledger") for line in lines
    )


def test_runs_that_stop_before_their_first_bet_are_not_below_the_start(table_host):
    # odds --base-unit 100 --balance 1000 --goal 10 --loss-limit 500: 100
    # straight up is over every table's limit, so each run ends where it began.
    settings = RunSettings(100, 1000, 10, 500, (2.0,))
    doc, ledger_agrees = odds_report(table_host, settings, seed=3, runs=5, username="u")
    exact, measured = live_odds(settings), doc["strategy"]["measured"]
    assert (exact.tied, exact.below_start) == (1.0, 0.0)
    assert (measured["runs"], measured["profit_per_run"], measured["below_start"]) == (5, 0.0, 0.0)
    assert ledger_agrees
    assert any(
        line.startswith("  5 live runs: ") and line.endswith("below the start 0.0 %")
        for line in report_lines(doc)
    )


def tally_of(ends):
    tally = Tally()
    for end in ends:
        tally_end(tally, end)
    return tally


def test_only_a_run_that_ends_under_its_start_is_below_it():
    ends = [RunEnd(False, cents, True) for cents in (-1, 0, 1)]
    assert Money.of(tally_of(ends)).below_start == 1
    assert Money.of(tally_of(ends[1:])).below_start == 0


@pytest.fixture
def two_runs(table_host):
    """odds at the defaults measured by two live runs, and those runs as play
    sums them up."""
    settings = RunSettings()
    doc, _ = odds_report(table_host, settings, seed=5, runs=2, username="u")
    tally = Tally.of(play_results(settings, run_seeds(5, 2)))
    return doc, tally


def test_the_profit_interval_of_a_few_runs_is_students_t(two_runs):
    doc, tally = two_runs
    m = doc["strategy"]["measured"]
    profits = list(tally.profits)
    mean, sd = statistics.fmean(profits), statistics.stdev(profits)
    low, high = t.interval(0.95, 1, loc=mean, scale=sd / math.sqrt(2))
    assert (m["profit_low"], m["profit_high"]) == pytest.approx((low, high), rel=1e-12)
    # about 6.5 times as wide as the normal approximation that play shows
    assert (high - low) / (2 * 1.959964 * sd / math.sqrt(2)) == pytest.approx(6.48, abs=0.01)


def test_an_exact_chance_outside_the_measured_interval_is_put_in_proportion(two_runs):
    doc, _ = two_runs
    note = "in about 1 session in 20"
    exact = doc["strategy"]["exact"]["won"]
    m = doc["strategy"]["measured"]
    inside = m["win_low"] <= exact <= m["win_high"]
    assert inside == (not any(note in line for line in report_lines(doc)))
    # the same measured runs with an interval that misses the exact chance
    missed = copy.deepcopy(doc)
    missed["strategy"]["measured"].update(win_low=exact + 0.01, win_high=exact + 0.2)
    assert any(note in line for line in report_lines(missed))


@pytest.mark.parametrize(
    "p, digits, shown",
    [
        (0.0, 2, "0.00 %"),
        (4e-5, 2, "< 0.01 %"),
        (5e-5, 2, "0.01 %"),
        (4e-4, 1, "< 0.1 %"),
        (0.39404, 2, "39.40 %"),
        (None, 2, "n/a"),
    ],
)
def test_a_chance_too_small_to_show_is_not_shown_as_zero(p, digits, shown):
    assert pct(p, digits) == shown


@pytest.mark.parametrize(
    "settings, units",
    [
        # a unit not among the table's comes first, then the table's own
        (RunSettings(0.3, 100, 10, 50, (2.0,)), [0.3, 0.1, 0.2, 0.5, 1, 2, 5]),
        (RunSettings(1, 100, 10, 50, (2.0,), table="European Roulette"), [0.1, 0.2, 0.5, 1, 2, 5]),
    ],
)
def test_every_unit_of_the_table_and_the_one_asked(table_host, settings, units):
    doc, _ = odds_report(table_host, settings, seed=2, runs=3, username="u")
    rows = doc["strategy"]["units"]
    assert [r["base_unit"] for r in rows] == units
    assert [r["asked"] for r in rows] == [u == settings.base_unit for u in units]
    asked = next(r for r in rows if r["asked"])
    assert doc["strategy"]["exact"] == asked["exact"]
    assert asked["exact"]["won"] == live_odds(settings).won
    scheme = doc["engine_scheme"]
    assert scheme["asked_in_table"] == (settings.base_unit in units[-6:])
    assert scheme["asked"]["base_unit"] == settings.base_unit
    text = report_lines(doc)
    assert sum(f"{settings.base_unit} asked" in line for line in text) == 2


def _exact(won, profit):
    lost = 1 - won
    return {
        "won": won,
        "lost": 0.0,
        "tied": 0.0,
        "table_limit": lost,
        "stops": {"goal": won, "loss floor": lost, "table maximum": 0.0, "nothing to stake": 0.0},
        "below_start": lost,
        "profit_per_run": profit,
        "bets_per_run": 9.0,
        "staked_per_run": 100.0,
    }


def test_the_best_unit_is_named_among_those_with_exact_odds():
    rows = [
        {"base_unit": 0.1, "asked": True, "refused": None, "exact": None, "exact_note": "big"},
        {
            "base_unit": 1,
            "asked": False,
            "refused": None,
            "exact": _exact(0.6, -5.0),
        },
        {
            "base_unit": 2,
            "asked": False,
            "refused": None,
            "exact": _exact(0.5, -1.0),
        },
        {"base_unit": 5, "asked": False, "refused": "over the floor", "exact": None},
    ]
    best = best_units(rows)
    assert best == {"best_by_won": 1, "best_by_profit": 2, "best_differ": True}
    line = strategy_lines(
        {"units": rows, **best, "exact": None, "exact_note": "big", "measured": MEASURED}, "T"
    )
    said = next(x for x in line if x.startswith("  Best base unit by the chance of winning"))
    assert said == (
        "  Best base unit by the chance of winning: 1 (60.00 % won); by the expected profit: "
        "2 (-1.00 per run). They differ: choose by what matters to you. (among the units "
        "with exact odds)"
    )


MEASURED = {
    "runs": 3,
    "win_rate": 1 / 3,
    "win_low": 0.06,
    "win_high": 0.79,
    "profit_per_run": -2.0,
    "profit_low": -9.0,
    "profit_high": 5.0,
    "below_start": 2 / 3,
    "ledger_agrees": True,
}


@pytest.mark.parametrize(
    "table, chance_edge",
    [("Talvori Simulator", "1.35 %"), ("European Roulette", "2.70 %")],
)
def test_the_house_take_is_shown_beside_the_expected_profit(table_host, table, chance_edge):
    settings = RunSettings(0.5, 100, 10, 50, (2.0,), table=table)
    doc, _agrees = odds_report(table_host, settings, seed=3, runs=2, username="u")
    exact = doc["strategy"]["exact"]
    # Wald's identity: what the house keeps of the stakes is the expected loss
    assert exact["house_take"] == pytest.approx(-exact["profit_per_run"], abs=1e-3)
    staked = exact["staked_numbers"] + exact["staked_chance"]
    assert exact["staked_per_run"] == staked > 0
    lines = report_lines(doc)
    asked = next(line for line in lines if line.startswith("  0.5 asked"))
    assert "staked/run" in lines[3] and asked.endswith(f"{staked:.2f}")
    assert any(
        line.startswith(
            f"  At the unit asked: expected staked {staked:.2f}, of which the house keeps "
            f"2.70 % on the numbers and {chance_edge} on the chance"
        )
        for line in lines
    )
