"""What `odds` says when the strategy's odds cannot be exact."""

from sorvane_table.commands.odds import report_lines
from sorvane_table.lab.odds import odds_report
from sorvane_table.runs.settings import RunSettings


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
