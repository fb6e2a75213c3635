"""What `odds` says of the strategy's exact odds: the house's take beside
the expected profit, or why there are no exact odds."""

import pytest

from sorvane_table.odds_report import odds_report, report_lines
from sorvane_table.settings import RunSettings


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
    line = (
        f"            expected staked {staked:.2f}, of which the house keeps 2.70 % "
        f"on the numbers and {chance_edge} on the chance"
    )
    assert line in report_lines(doc)
