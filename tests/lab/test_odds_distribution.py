"""The exact distribution of the final balance that `odds` gives: in its
--json document (the tool started as a person starts it) as the chain gives
it, and in the picture of the text output, whose ranges add up to it."""

import math

import pytest

from sorvane_table.commands.odds_picture import BAR, distribution_lines
from sorvane_table.lab.live_chain import live_odds
from sorvane_table.lab.strategy_units import exact_dict
from sorvane_table.runs.settings import RunSettings
from support.tool import tool, tool_json

ARGS = ("odds", "--base-unit", "0.5", "--goal", "20", "--loss-limit", "80", "--seed", "3")


def test_odds_json_gives_the_final_balance_distribution_and_profit_sd(tmp_path):
    doc = tool_json(*ARGS, "--runs", "10", cwd=tmp_path)
    exact = doc["strategy"]["exact"]
    odds = live_odds(RunSettings(0.5, 100, 20, 80, (2.0,)))
    assert exact["final_balance_distribution"] == [[b, p] for b, p in odds.final_balances]
    pairs = exact["final_balance_distribution"]
    assert [b for b, _ in pairs] == sorted({b for b, _ in pairs})
    assert math.fsum(p for _, p in pairs) == pytest.approx(1.0, abs=1e-12)
    mean = math.fsum(b * p for b, p in pairs)
    assert mean == pytest.approx(exact["final_balance"], abs=1e-9)
    sd = math.sqrt(math.fsum(p * (b - mean) ** 2 for b, p in pairs))
    assert exact["profit_sd"] == pytest.approx(sd, rel=1e-9)
    # every unit of the table has its own
    for row in doc["strategy"]["units"]:
        if row["exact"] is not None:
            assert row["exact"]["final_balance_distribution"]


def test_odds_text_pictures_the_distribution(tmp_path):
    done = tool(*ARGS, "--runs", "10", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    at = next(i for i, line in enumerate(lines) if line.startswith("Where a run ends"))
    odds = live_odds(RunSettings(0.5, 100, 20, 80, (2.0,)))
    assert f"standard deviation {odds.profit_sd:.2f}" in lines[at]
    rows = [parse(row) for row in lines[at + 1 : lines.index("", at)]]
    shown = [float(chance.split()[0]) for _, _, chance, _ in rows]
    assert math.fsum(shown) == pytest.approx(100, abs=0.005 * len(rows))
    assert [mark for *_, mark in rows if mark] in (
        [["start"], ["goal"]],
        [["start", "goal"]],
    )


def parse(row):
    """(range, bar, chance, marks) of a row of the picture."""
    span, bar, chance, mark = (
        row[2:23],
        row[25 : 25 + BAR],
        row[26 + BAR : 35 + BAR],
        row[35 + BAR :],
    )
    return (
        span.strip(),
        bar.strip(),
        chance.strip(),
        mark.removeprefix("  <- ").split(" and ") if mark else [],
    )


def picture(pairs, balance=100, goal=10):
    exact = {"final_balance_distribution": pairs, "profit_per_run": 0.0, "profit_sd": 0.0}
    return distribution_lines(exact, {"balance": balance, "goal": goal})[1:]


@pytest.mark.parametrize(
    "pairs, ranges",
    [
        # one final balance: one range of one cent
        ([[100.0, 1.0]], ["100.00"]),
        # 65 to 110: ranges of 5.00 from a multiple of 5.00
        (
            [[65.0, 0.25], [101.0, 0.5], [110.0, 0.25]],
            [f"{a:.2f} to {a + 4.99:.2f}" for a in range(65, 110, 5)] + ["110.00"],
        ),
        # 57.10 to 117.80: 10.00 wide, the last range cut at the highest balance
        (
            [[57.1, 0.5], [117.8, 0.5]],
            [f"{a:.2f} to {a + 9.99:.2f}" for a in range(50, 110, 10)] + ["110.00 to 117.80"],
        ),
    ],
)
def test_picture_ranges(pairs, ranges):
    rows = [parse(row) for row in picture(pairs)]
    assert [span for span, *_ in rows] == ranges
    chances = [float(chance.split()[0]) for _, _, chance, _ in rows]
    assert math.fsum(chances) == pytest.approx(100.0, abs=1e-9)
    # the bar of the likeliest range is the widest, empty ranges have none
    assert max(len(bar) for _, bar, _, _ in rows) == BAR
    assert all((bar == "") == (chance == "0.00 %") for _, bar, chance, _ in rows)


def test_picture_marks_a_tiny_chance_and_none_apart():
    rows = [parse(row) for row in picture([[90.0, 1e-7], [100.0, 0.5 - 1e-7], [110.0, 0.5]])]
    # 90.00 to 110.00 in ranges of 5.00
    assert rows[0] == ("90.00 to 94.99", ".", "< 0.01 %", [])
    assert rows[1] == ("95.00 to 99.99", "", "0.00 %", [])
    assert rows[2][3] == ["start"] and rows[-1] == ("110.00", "#" * BAR, "50.00 %", ["goal"])


def test_no_picture_without_exact_figures():
    assert distribution_lines(None, {"balance": 100, "goal": 10}) == []


def test_exact_dict_carries_the_distribution():
    odds = live_odds(RunSettings(1, 100, 1, 35, (2.0,)))
    doc = exact_dict(odds)
    assert doc["final_balance_distribution"] == [[b, p] for b, p in odds.final_balances]
    assert doc["profit_sd"] == odds.profit_sd
