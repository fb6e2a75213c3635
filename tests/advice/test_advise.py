"""The advise command as a user types it: "I have 200 at French Roulette and
want +20", the defaults and European Roulette, its figures against the
exact chains, `odds`, the closed-form ceiling and measured runs, its front,
its inverse question, its files and its refusals."""

import csv
import json
import math
from fractions import Fraction

import pytest

from sorvane_table.advice.front import dominates
from sorvane_table.advice.search import Setting, streak
from sorvane_table.lab.largest_stake import largest_stake_odds
from sorvane_table.lab.live_chain import live_odds
from sorvane_table.runs import checks
from sorvane_table.runs.settings import RunSettings
from support.tool import tool, tool_json

FRENCH = ("--table", "French Roulette", "--balance", "200", "--goal", "20")
SMALL = (
    "--table",
    "European Roulette",
    "--balance",
    "20",
    "--goal",
    "1,2",
    "--loss-limit",
    "5,10,20",
)


@pytest.fixture(scope="module")
def french(tmp_path_factory):
    """The question of a player with 200 at French Roulette who wants +20,
    asked once: the tests that read it run on one worker of the suite."""
    cwd = tmp_path_factory.mktemp("advise")
    doc = tool_json("advise", *FRENCH, "--jobs", "2", "--out", "out", cwd=cwd)
    return doc, cwd / "out"


ON_FRENCH = pytest.mark.xdist_group("advise-french")


def settings_of(row, doc) -> RunSettings:
    q = doc["question"]
    return RunSettings(
        row["base_unit"],
        q["balance"],
        row["goal"],
        row["loss_limit"],
        tuple(row["progression"]),
        table=q["table"],
    )


def as_setting(row, doc) -> Setting:
    return Setting(settings_of(row, doc), row["refused"], row["exact_note"], row["exact"])


@ON_FRENCH
def test_every_setting_is_the_exact_chain_or_refused_as_play_refuses(french):
    doc, _ = french
    rows = doc["settings"]
    assert len(rows) == 10 * 6  # ten loss limits, the table's six base units
    assert {r["goal"] for r in rows} == {20}
    for row in rows:
        settings = settings_of(row, doc)
        assert row["refused"] == checks.refusal(settings)
        if row["refused"] is None:
            odds = live_odds(settings)
            assert row["exact"]["won"] == pytest.approx(odds.won, abs=1e-12)
            assert row["exact"]["profit_per_run"] == pytest.approx(odds.expected_profit, abs=1e-9)
            assert row["exact"]["profit_per_run"] < 0
            largest = largest_stake_odds(settings)
            assert row["exact"]["largest_stake"] == largest.stake
            assert row["exact"]["largest_stake_chance"] == pytest.approx(largest.chance, abs=1e-12)
            final = row["exact"]["final_balances"]
            assert math.fsum(p for _b, p in final) == pytest.approx(1, abs=1e-12)
            mean = math.fsum(b * p for b, p in final)
            assert mean - 200 == pytest.approx(row["exact"]["profit_per_run"], abs=1e-9)
            below = [(b, p) for b, p in final if b < 200]
            if below:
                lost = math.fsum((200 - b) * p for b, p in below) / math.fsum(p for _b, p in below)
                assert row["exact"]["mean_loss_when_losing"] == pytest.approx(lost, rel=1e-12)


@pytest.mark.parametrize(
    ("unit", "loss", "survived", "stake"),
    [
        (0.1, 50, 3, 14.0),
        (1, 50, 1, 35.0),
        (0.1, 10, 1, 3.5),
        (0.1, 3.5, 1, 3.5),
        (0.2, 100, 3, 28.0),
    ],
)
def test_the_losses_in_a_row_survived_add_up_the_doubled_stakes(unit, loss, survived, stake):
    # 35 base units a spin, doubled after each loss: 3.50, 7.00, 14.00, 28.00 ...
    assert streak(RunSettings(unit, 100, 10, loss)) == (survived, stake)


def test_a_flat_progression_survives_as_many_losses_as_its_stake_fits_the_limit():
    # 0.35 a spin against a loss limit of 1000: 2857 spins lost in full.
    assert streak(RunSettings(0.01, 1000, 10, 1000, (1.0,))) == (2857, 0.35)


@ON_FRENCH
def test_the_front_holds_every_setting_that_nothing_beats_and_only_those(french):
    doc, _ = french
    exact = [as_setting(r, doc) for r in doc["settings"] if r["exact"]]
    front = [as_setting(r, doc) for r in doc["front"]]
    assert front
    for s in front:
        assert not any(dominates(o, s) for o in exact)
    for s in exact:
        assert s.figures in [f.figures for f in front] or any(dominates(f, s) for f in front)


@ON_FRENCH
def test_no_setting_nor_the_best_staking_beats_the_ceiling(french):
    doc, _ = french
    assert doc["bounds"]
    for bound in doc["bounds"]:
        ceiling = bound["loss_limit"] / (bound["goal"] + bound["loss_limit"])
        assert bound["ceiling"] == pytest.approx(ceiling, abs=1e-15)
        assert bound["bold_play"]["chance"] <= bound["best_staking"]["chance"] <= ceiling
        for row in doc["front"]:
            if (row["goal"], row["loss_limit"]) == (bound["goal"], bound["loss_limit"]):
                assert row["exact"]["won"] <= bound["best_staking"]["chance"]


def gamblers_ruin(goal, loss_limit, unit) -> Fraction:
    """Flat stakes of `unit` on even money where zero takes the stake: the
    run loses floor(L / u) stakes before its next one would cross the floor
    and wins after ceil(G / u), each spin won with 18/37."""
    lose, win = int(loss_limit * 100) // int(unit * 100), -(-int(goal * 100) // int(unit * 100))
    r = Fraction(19, 18)
    return (1 - r**lose) / (1 - r ** (lose + win))


def bold_play(start: int, width: int) -> Fraction:
    """Bold play on even money from `start` cents of `width` (the goal):
    stake what reaches the goal or all there is, each spin won with 18/37.
    The balances it visits double modulo the width, so they end or cycle;
    v(y) = a + b v(next) is solved along that path."""
    p, q = Fraction(18, 37), Fraction(19, 37)
    path, steps = [start], []
    while True:
        y = path[-1]
        steps.append((Fraction(0), p) if 2 * y <= width else (p, q))
        nxt = 2 * y if 2 * y <= width else 2 * y - width
        if nxt >= width or nxt <= 0 or nxt in path:
            break
        path.append(nxt)
    if nxt >= width or nxt <= 0:
        value, upto = Fraction(int(nxt >= width)), len(path)
    else:  # a cycle back to path[j]: v_j = c + d v_j
        j = path.index(nxt)
        c, d = Fraction(0), Fraction(1)
        for a, b in steps[j:]:
            c, d = c + d * a, d * b
        value, upto = c / (1 - d), j
    for a, b in reversed(steps[:upto]):
        value = a + b * value
    return value


def test_flat_and_bold_play_in_the_answer_are_their_closed_forms(tmp_path):
    doc = tool_json("advise", *SMALL, "--jobs", "2", cwd=tmp_path)
    assert doc["flat_betting"] and doc["bounds"]
    for flat in doc["flat_betting"]:
        ruin = gamblers_ruin(flat["goal"], flat["loss_limit"], flat["base_unit"])
        assert flat["chance"] == pytest.approx(float(ruin), abs=1e-12)
    for bound in doc["bounds"]:
        loss, width = round(bound["loss_limit"] * 100), round(bound["goal"] * 100)
        chance = bold_play(loss, loss + width)
        assert bound["bold_play"]["chance"] == pytest.approx(float(chance), abs=1e-12)


def test_the_bold_play_of_these_tests_solves_ending_and_cycling_paths():
    p, q = Fraction(18, 37), Fraction(19, 37)
    assert bold_play(25, 100) == p**2  # two wins in a row
    assert bold_play(75, 100) == p + q * p
    # 1/3 and 2/3 lead to each other: v1 = p v2, v2 = p + q v1
    assert bold_play(1, 3) == p**2 / (1 - p * q)
    assert bold_play(2, 3) == p / (1 - p * q)


@ON_FRENCH
def test_the_verdict_says_what_every_setting_loses_and_names_no_single_best(french):
    doc, _ = french
    verdict = doc["verdict"]
    losses = sorted(r["exact"]["expected_loss"] for r in doc["settings"] if r["exact"])
    assert verdict[0].startswith(
        f"Every setting searched loses on average: from {losses[0]:.2f} to {losses[-1]:.2f} a run"
    )
    assert "an hour at 103 spins an hour" in verdict[0]
    top = max((r for r in doc["settings"] if r["exact"]), key=lambda r: r["exact"]["won"])
    assert f"unit {top['base_unit']}, goal +20, loss limit {top['loss_limit']}" in verdict[1]
    # unit 5 at loss limit 180: one loss of 175.00, and the words for one
    assert (top["exact"]["losses_survived"], top["exact"]["streak_stake"]) == (1, 175.0)
    assert "it survives 1 loss in a row from the start, staking 175.00 on it;" in verdict[1]
    assert any(line.startswith("No single setting is best") for line in verdict)


@ON_FRENCH
def test_the_files_hold_every_setting_and_the_page_draws_the_front(french):
    doc, out = french
    with open(out / "advice.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    assert len(rows) == len(doc["settings"])
    assert sum(r["on_front"] == "True" for r in rows) == len(doc["front"])
    assert json.loads((out / "advice.json").read_text()) == doc
    page = (out / "advice.html").read_text()
    assert page.count("fill='#1f5fa8'/>") == len(doc["front"])  # a dot a front setting
    for row in doc["front"]:
        assert f"{row['base_unit']} · +{row['goal']} · -{row['loss_limit']} · 2<" in page
    # The lines are those of the goal and loss limit that reach the goal most often.
    top = max((r for r in doc["settings"] if r["exact"]), key=lambda r: r["exact"]["won"])
    bound = next(b for b in doc["bounds"] if b["loss_limit"] == top["loss_limit"])
    assert f">ceiling {100 * bound['ceiling']:.2f} %<" in page
    assert f">best staking {100 * bound['best_staking']['chance']:.2f} %<" in page


@ON_FRENCH
def test_the_measured_runs_of_the_top_setting_agree_with_its_exact_chance(french, tmp_path):
    doc, _ = french
    top = max((r for r in doc["settings"] if r["exact"]), key=lambda r: r["exact"]["won"])
    runs = 400
    played = tool_json(
        "play",
        "--table",
        "French Roulette",
        "--balance",
        "200",
        "--goal",
        "20",
        "--loss-limit",
        str(top["loss_limit"]),
        "--base-unit",
        str(top["base_unit"]),
        "--runs",
        str(runs),
        "--seed",
        "11",
        "--jobs",
        "2",
        "--records",
        "none",
        cwd=tmp_path,
    )
    p = top["exact"]["won"]
    measured = played["outcomes"]["Won"] / runs
    assert abs(measured - p) < 4 * math.sqrt(p * (1 - p) / runs)


def test_the_defaults_agree_with_odds_for_every_base_unit(tmp_path):
    doc = tool_json("advise", "--goal", "10", "--loss-limit", "50", "--jobs", "2", cwd=tmp_path)
    odds = tool_json("odds", "--runs", "2", "--seed", "1", cwd=tmp_path)
    units = {u["base_unit"]: u for u in odds["strategy"]["units"]}
    assert [r["base_unit"] for r in doc["settings"]] == list(units)
    for row in doc["settings"]:
        unit = units[row["base_unit"]]
        assert row["refused"] == unit["refused"]
        if unit["exact"] is not None:
            assert row["exact"]["won"] == pytest.approx(unit["exact"]["won"], abs=1e-12)
            assert row["exact"]["house_take"] == pytest.approx(
                unit["exact"]["house_take"], abs=1e-9
            )


def test_the_text_answer_is_the_verdict_and_the_front_of_the_json(tmp_path):
    doc = tool_json("advise", *SMALL, "--jobs", "2", cwd=tmp_path)
    done = tool("advise", *SMALL, "--jobs", "2", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    text = done.stdout.splitlines()
    assert text[0].startswith("Advice: European Roulette, balance 20 (amounts in EUR): 36 settings")
    for line in doc["verdict"]:
        assert line in text
    head = text.index("The front (no other setting reaches as large a goal as often for less):")
    assert text[head + 1].split() == (
        "unit goal limit prog chance ceiling best profit take bets /hour if lost streak "
        "largest its chance".split()
    )
    rows = text[head + 2 : head + 2 + len(doc["front"])]
    for row, setting in zip(rows, doc["front"], strict=True):
        cells = row.split()
        assert cells[:3] == [
            str(setting["base_unit"]),
            f"+{setting['goal']}",
            str(setting["loss_limit"]),
        ]
        assert cells[4:6] == [f"{100 * setting['exact']['won']:.2f}", "%"]
    assert text[head + 2 + len(doc["front"])].startswith("  chance: of reaching the goal;")


def test_the_answer_is_the_same_on_any_number_of_workers(tmp_path):
    one = tool_json("advise", *SMALL, "--jobs", "1", cwd=tmp_path)
    two = tool_json("advise", *SMALL, "--jobs", "2", cwd=tmp_path)
    assert one == two
    assert one["question"]["table"] == "European Roulette"
    assert len(one["settings"]) == 2 * 3 * 6


def test_the_settings_that_reach_a_chance_come_least_risk_first(tmp_path):
    doc = tool_json("advise", *SMALL, "--chance", "0.3", "--jobs", "2", cwd=tmp_path)
    reaching = [r for r in doc["settings"] if r["exact"] and r["exact"]["won"] >= 0.3]
    least = min(reaching, key=lambda r: (r["loss_limit"], r["exact"]["expected_loss"]))
    said = next(line for line in doc["verdict"] if "reach their goal with at least 30.00 %" in line)
    assert said.startswith(f"{len(reaching)} settings")
    assert (
        f"unit {least['base_unit']}, goal +{least['goal']}, loss limit {least['loss_limit']}"
        in said
    )
    largest = max(r["goal"] for r in reaching)
    assert any(
        f"The largest goal reached with at least 30.00 %: +{largest}," in line
        for line in doc["verdict"]
    )
    none = tool_json("advise", *SMALL, "--chance", "99%", "--jobs", "2", cwd=tmp_path)
    most = max(r["exact"]["won"] for r in none["settings"] if r["exact"])
    assert none["verdict"][-1].startswith(
        f"No setting searched reaches its goal with 99.00 % or more; the most is {100 * most:.2f} %"
    )


@pytest.mark.parametrize(
    ("args", "said"),
    [
        (("--loss-limit", "150"), "the loss limit 150 is larger than the balance 100"),
        (("--chance", "1.5"), "a chance is above 0 and at most 1"),
        (("--goal", "5:1:1"), "ends before it starts"),
    ],
)
def test_a_refused_input_is_one_line_and_status_2(tmp_path, args, said):
    done = tool("advise", *args, cwd=tmp_path)
    assert done.returncode == 2
    assert said in done.stderr
    assert done.stdout == ""


def test_the_answer_on_a_dask_cluster_is_the_answer_here(dask_cluster, tmp_path):
    here = tool_json("advise", *SMALL, "--jobs", "1", cwd=tmp_path)
    there = tool_json("advise", *SMALL, "--cluster", dask_cluster.scheduler_address, cwd=tmp_path)
    assert there == here


def test_a_span_too_wide_for_the_best_staking_keeps_the_ceiling_and_says_why(tmp_path):
    doc = tool_json(
        "advise",
        "--balance",
        "1000",
        "--goal",
        "100",
        "--loss-limit",
        "500",
        "--base-unit",
        "5",
        "--jobs",
        "1",
        cwd=tmp_path,
    )
    (bound,) = doc["bounds"]
    assert bound["ceiling"] == pytest.approx(500 / 600, abs=1e-15)
    assert bound["best_staking"] is None
    assert "span 60,000 cents" in bound["note"]
    assert any("the best staking at this table is not computed" in line for line in doc["verdict"])


def test_the_help_tells_the_grids_and_the_exit_codes(tmp_path):
    done = tool("advise", "--help", cwd=tmp_path)
    assert done.returncode == 0
    assert done.stdout.startswith("usage: sorvane-table advise")
    text = " ".join(done.stdout.split())
    assert "goals 5 % to 50 % of it" in text
    assert "--goal AMOUNTS profits to stop at (default ten from 5 % to 50 % of the balance)" in text
    # nothing is played: no seed, and the workers solve chains
    assert "--seed" not in text and "play the runs" not in text
    assert "worker processes that solve the chains" in text
    codes = done.stdout.split("exit status:")[1].split()
    assert {"0", "2", "130", "141"} <= set(codes)


def test_the_warnings_of_play_reach_advise_once_a_base_unit(tmp_path):
    done = tool(
        "advise",
        "--progression",
        "0.001",
        "--goal",
        "0.1",
        "--loss-limit",
        "50",
        "--base-unit",
        "0.1,0.2",
        "--jobs",
        "1",
        cwd=tmp_path,
    )
    assert done.returncode == 0, done.stderr
    warned = [line for line in done.stderr.splitlines() if "warning:" in line]
    assert len(warned) == 2
    assert all("the stake rounds to nothing after 1 loss in a row" in line for line in warned)
