"""What `odds` says when the strategy's odds cannot be exact, and what runs
that end at their starting balance count as."""

from sorvane_table.commands.odds import report_lines
from sorvane_table.lab.odds import odds_report
from sorvane_table.lab.sweep_cells import RunEnd, tally_end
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
        line.startswith("  Exact:    not available: the loss limit is larger") for line in lines
    )
    assert any(line.startswith("  Measured: 5 live runs: Won") for line in lines)
    assert any(
        line.startswith("  Ledger:   the engine's balance and the table's ledger") for line in lines
    )


def test_runs_that_stop_before_their_first_bet_are_not_below_the_start(table_host):
    # odds --base-unit 100 --balance 1000 --goal 10 --loss-limit 500: 100
    # straight up is over every table's limit, so each run ends where it began.
    settings = RunSettings(100, 1000, 10, 500, (2.0,))
    doc, ledger_agrees = odds_report(table_host, settings, seed=3, runs=5, username="u")
    exact, measured = doc["strategy"]["exact"], doc["strategy"]["measured"]
    assert (exact["tied"], exact["below_start"]) == (1.0, 0.0)
    assert (measured["runs"], measured["profit_per_run"], measured["below_start"]) == (5, 0.0, 0.0)
    assert ledger_agrees
    lines = report_lines(doc)
    assert any(line.startswith("  Exact: ") and "below the start 0.00 %," in line for line in lines)
    assert any(
        line.startswith("  Measured: ") and line.endswith("below the start 0.0 %") for line in lines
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
