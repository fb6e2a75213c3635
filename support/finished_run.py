"""A finished run's result as the tool has it after a run, made up, for
tests of what the tool writes from it."""

from sorvane_table.host.capture import EMAIL_FIELDS
from sorvane_table.runs.one_run import RunResult
from sorvane_table.runs.settings import RunSettings
from sorvane_table.runs.stop import Stop

RECORD = ["22/12/2026", "Talvori", "Sorvane", 0.1, 100.0, 10.0, 110.2, "Won", "0h 10m 00s"]


def finished(seed=5, outcome="Won", final=110.2):
    settings = RunSettings(0.1, 100, 10, 50, (37.0, 2.0))
    mail = dict(
        zip(
            EMAIL_FIELDS,
            [
                "Talvori",
                "Talvori Simulator",
                "me@example.com",
                outcome,
                "EUR",
                0.1,
                100.0,
                final,
                10.0,
                "0h 10m 00s",
                "Sorvane",
                "sorvane@localhost",
            ],
            strict=True,
        )
    )
    return RunResult(
        seed=seed,
        settings=settings,
        outcome=outcome,
        stop=Stop("goal", "reached"),
        engine_balance=final,
        table_cents=round(final * 100),
        spins=2,
        bets=2,
        largest_stake_cents=700,
        table_seconds=70.0,
        wall_seconds=0.01,
        points=4,
        mismatches=[],
        refused=[],
        curve_spins=[0, 1, 2],
        curve_balances=[100.0, 99.5, final],
        record=RECORD[:6] + [final, outcome, RECORD[8]],
        email=mail,
    )
