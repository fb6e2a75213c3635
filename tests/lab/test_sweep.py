"""The sweep command as a user types it: the cells it writes agree with
`play` for the same settings and seed, the heat map shows every cell, and
Ctrl-C keeps the cells that finished."""

import csv
import json
import re
import signal
import time

import pytest

from sorvane_table.lab.live_chain import live_odds
from sorvane_table.runs.settings import RunSettings
from support.tool import tool, tool_json

GRID = ("--base-unit", "0.1,0.5", "--goal", "5:10:5", "--runs", "12", "--seed", "8")


@pytest.fixture(scope="module")
def swept(tmp_path_factory):
    """One small sweep on two workers: its stdout and its folder."""
    cwd = tmp_path_factory.mktemp("sweep")
    done = tool("sweep", *GRID, "--jobs", "2", "--out", "grid", cwd=cwd)
    assert done.returncode == 0, done.stderr
    return done.stdout, cwd / "grid"


def test_every_cell_is_what_play_gives_for_its_settings_and_seed(swept, tmp_path):
    _, out = swept
    with open(out / "sweep.csv", newline="") as f:
        cells = list(csv.DictReader(f))
    assert [(c["base_unit"], c["goal"]) for c in cells] == [
        ("0.1", "5"),
        ("0.1", "10"),
        ("0.5", "5"),
        ("0.5", "10"),
    ]
    for cell in cells:
        doc = tool_json(
            "play",
            "--runs",
            "12",
            "--seed",
            "8",
            "--jobs",
            "2",
            "--base-unit",
            cell["base_unit"],
            "--goal",
            cell["goal"],
            "--records",
            "none",
            cwd=tmp_path,
        )
        assert int(cell["wins"]) == doc["outcomes"]["Won"]
        assert (float(cell["win_low"]), float(cell["win_high"])) == pytest.approx(
            (doc["win_rate"]["low"], doc["win_rate"]["high"])
        )
        assert float(cell["mean_profit"]) == pytest.approx(doc["profit"]["mean"])
        assert int(cell["below_start"]) == doc["below_start"]["runs"]


def test_the_json_holds_the_same_cells_as_the_csv(swept):
    _, out = swept
    doc = json.loads((out / "sweep.json").read_text())
    with open(out / "sweep.csv", newline="") as f:
        cells = list(csv.DictReader(f))
    assert doc["cells_finished"] == doc["cells_total"] == len(cells) == 4
    assert doc["interrupted"] is False and doc["heat_map"] == {"x": "base_unit", "y": "goal"}
    assert [c["wins"] for c in doc["cells"]] == [int(c["wins"]) for c in cells]
    assert [c["win_rate"] for c in doc["cells"]] == [float(c["win_rate"]) for c in cells]


def test_the_heat_map_shows_win_rate_and_profit_of_every_cell(swept):
    stdout, out = swept
    page = (out / "sweep.html").read_text()
    assert page.count("data-cell=") == 8  # four cells, in two maps
    doc = json.loads((out / "sweep.json").read_text())
    for cell in doc["cells"]:
        assert f"{100 * cell['win_rate']:.1f}%" in page
        assert f"{cell['mean_profit']:+.2f}" in page
        # under the measured figures, the exact ones of both maps
        assert f"exact {100 * cell['live_exact']:.1f}%" in page
        assert f"exact {cell['live_exact_profit']:+.2f}" in page
    assert "below: the exact expected profit" in page
    assert "Heat map:" in stdout and "base unit across, goal down" in stdout


def test_the_front_and_the_best_cells_are_marked_everywhere(tmp_path):
    # Progression 37,2 bets little and loses little; 2 reaches the goal more
    # often at a higher cost: a front of several cells, not one.
    grid = ("--base-unit", "0.1,0.2,0.5,1", "--progression", "2/37,2", "--goal", "5,10")
    done = tool("sweep", *grid, "--runs", "0", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    out = tmp_path / "sweep-data"
    cells = json.loads((out / "sweep.json").read_text())["cells"]
    points = [(c["live_exact"], c["live_exact_profit"]) for c in cells]
    assert None not in (p[0] for p in points)

    def beaten(p):
        return any(q[0] >= p[0] and q[1] >= p[1] and q != p for q in points)

    front = [not beaten(p) for p in points]
    assert [c["front"] for c in cells] == front and 2 < sum(front) < len(cells)
    top_chance, top_profit = max(p[0] for p in points), max(p[1] for p in points)
    assert [c["best_chance"] for c in cells] == [p[0] == top_chance for p in points]
    assert [c["best_profit"] for c in cells] == [p[1] == top_profit for p in points]
    with open(out / "sweep.csv", newline="") as f:
        assert [r["front"] == "True" for r in csv.DictReader(f)] == front
    lines = [line for line in done.stdout.splitlines() if ": exact: won" in line]
    assert [line.endswith("on the front]") for line in lines] == front
    assert sum("best chance" in line for line in lines) == sum(c["best_chance"] for c in cells)
    page = (out / "sweep.html").read_text()
    outlined = [c["front"] or c["best_chance"] or c["best_profit"] for c in cells]
    marked = page.count("data-front='1'") + page.count("data-best=")
    assert marked == 2 * sum(outlined)  # in both maps


def test_the_same_sweep_is_the_same_for_any_number_of_jobs(swept, tmp_path):
    _, out = swept
    done = tool("sweep", *GRID, "--jobs", "1", "--out", "again", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    for name in ("sweep.csv", "sweep.json", "sweep.html"):
        assert (tmp_path / "again" / name).read_text() == (out / name).read_text()


@pytest.mark.parametrize(
    "args, says",
    [
        (["--base-unit", "0.5:0.1:0.1"], "ends before it starts"),
        (["--goal", "1:x:1"], "not a number"),
        (["--x", "colour"], "no axis 'colour'"),
        (["--x", "goal", "--y", "goal"], "two different axes"),
        (["--loss-limit", "50,200"], "larger than the balance"),
        (["--table", "Lobby"], "no table 'Lobby'"),
    ],
)
def test_bad_grids_are_refused_in_one_line(tmp_path, args, says):
    done = tool("sweep", *args, cwd=tmp_path)
    assert done.returncode == 2 and says in done.stderr and "Traceback" not in done.stderr


@pytest.mark.timeout(180)  # its own wait for the end is a minute
def test_ctrl_c_keeps_the_cells_that_finished(tmp_path, start_tool):
    # 40,000 runs: far more than two workers play before the interrupt.
    proc = start_tool(
        "sweep",
        "--base-unit",
        "0.1:2:0.1",
        "--goal",
        "1:40:1",
        "--runs",
        "50",
        "--jobs",
        "2",
        "--out",
        "cut",
        cwd=tmp_path,
    )
    time.sleep(4)
    proc.send_signal(signal.SIGINT)
    stdout, stderr = proc.communicate(timeout=60)
    assert proc.returncode == 130, stderr
    assert "Traceback" not in stderr and "finished cells are kept" in stderr
    finished = int(re.search(r"Interrupted: (\d+) of 800 cells", stdout).group(1))
    doc = json.loads((tmp_path / "cut" / "sweep.json").read_text())
    assert doc["interrupted"] is True and doc["cells_finished"] == finished == len(doc["cells"])
    # base units from 1.5 on are refused (their first stake crosses the loss
    # floor): those cells are done at once, with no runs
    assert 0 < finished < 800
    assert all((c["runs"], c["not_played"] != "") in ((50, False), (0, True)) for c in doc["cells"])
    assert all(bool(c["not_played"]) == (c["base_unit"] > 1.45) for c in doc["cells"])


def test_the_exact_chances_are_those_odds_shows(swept, tmp_path):
    _, out = swept
    cell = next(
        c
        for c in json.loads((out / "sweep.json").read_text())["cells"]
        if (c["base_unit"], c["goal"]) == (0.5, 10)
    )
    odds = tool_json(
        "odds", "--base-unit", "0.5", "--goal", "10", "--runs", "10", "--jobs", "2", cwd=tmp_path
    )
    assert cell["live_exact"] == pytest.approx(odds["strategy"]["exact"]["won"], abs=1e-12)
    assert cell["engine_scheme_exact"] == pytest.approx(
        odds["engine_scheme"]["asked"]["exact"], abs=1e-12
    )
    assert cell["live_exact_note"] == ""
    exact = odds["strategy"]["exact"]
    assert cell["live_exact_profit"] == pytest.approx(exact["profit_per_run"], abs=1e-9)
    assert cell["live_exact_below_start"] == pytest.approx(exact["below_start"], abs=1e-12)
    assert cell["live_exact_bets"] == pytest.approx(exact["bets_per_run"], abs=1e-9)


def test_runs_0_gives_the_exact_odds_alone(tmp_path):
    started = time.perf_counter()
    done = tool("sweep", "--base-unit", "0.1,0.5,2", "--goal", "5,10", "--runs", "0", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert time.perf_counter() - started < 60
    doc = json.loads((tmp_path / "sweep-data" / "sweep.json").read_text())
    assert doc["runs_per_cell"] == 0 and doc["heat_maps_show"] == "exact"
    page = (tmp_path / "sweep-data" / "sweep.html").read_text()
    assert "exact chance of winning" in page and "exact expected profit" in page
    assert "below: measured" not in page
    for cell in doc["cells"]:
        assert cell["runs"] == cell["wins"] == 0 and cell["win_rate"] is None
        if cell["base_unit"] == 2:
            assert cell["not_played"] and cell["live_exact"] is None
            continue
        odds = live_odds(RunSettings(cell["base_unit"], 100, cell["goal"], 50, (2.0,)))
        assert cell["live_exact"] == odds.won
        assert cell["live_exact_profit"] == odds.expected_profit
        # the maps show the exact figures, and the lines say them
        assert f"{100 * odds.won:.1f}%" in page and f"{odds.expected_profit:+.2f}" in page
        assert f"exact: won {100 * odds.won:.1f}%" in done.stdout
    assert "won " not in done.stdout.replace("exact: won", "")  # nothing measured


def test_the_maps_can_show_the_exact_odds_of_a_sweep_with_runs(tmp_path):
    done = tool("sweep", "--base-unit", "0.2,1", "--runs", "5", "--show", "exact", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    doc = json.loads((tmp_path / "sweep-data" / "sweep.json").read_text())
    page = (tmp_path / "sweep-data" / "sweep.html").read_text()
    assert "exact chance of winning (below: measured)" in page
    for cell in doc["cells"]:
        assert f"{100 * cell['live_exact']:.1f}%" in page
        assert f"{cell['live_exact_profit']:+.2f}" in page
        assert f"measured {100 * cell['win_rate']:.1f}%" in page
    refused = tool("sweep", "--runs", "0", "--show", "measured", cwd=tmp_path)
    assert refused.returncode == 2 and "--show measured needs runs" in refused.stderr


def test_a_cell_that_play_refuses_is_not_played_and_out_of_the_colour_scale(tmp_path):
    done = tool("sweep", "--base-unit", "1,2", "--runs", "6", "--seed", "3", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    refusal = tool("play", "--base-unit", "2", cwd=tmp_path).stderr.strip()
    why = refusal.removeprefix("sorvane-table: ")
    out = tmp_path / "sweep-data"
    with open(out / "sweep.csv", newline="") as f:
        played, refused = list(csv.DictReader(f))
    assert (refused["base_unit"], refused["runs"], refused["not_played"]) == ("2", "0", why)
    assert refused["mean_profit"] == refused["win_rate"] == ""
    assert played["runs"] == "6" and played["not_played"] == ""
    doc = json.loads((out / "sweep.json").read_text())
    assert doc["cells"][1]["not_played"] == why and doc["cells"][1]["mean_profit"] is None
    assert f"base unit 2: not played: {why}" in done.stdout
    page = (out / "sweep.html").read_text()
    assert page.count("data-blank='not played'") == 2
    # The one cell played sets the profit scale alone: its colour is the
    # scale's end, not a paler share of a refused cell's +0.00.
    profit = doc["cells"][0]["mean_profit"]
    end = "#2e8b57" if profit > 0 else "#c0392b"
    assert re.search(rf"fill='{end}'[^>]*data-cell='1\|", page) or re.search(
        rf"data-cell='1\|[^>]*fill='{end}'", page
    )


def test_a_sweep_over_the_tables_alone_gives_each_table_its_own_exact_chance(tmp_path):
    # The stakes double up to 64 per number: the straight-up limit of European
    # Roulette (25) ends the progression first, then Talvori Simulator's (50),
    # then French Roulette's (100), so each table has a chance of its own;
    # odds shows the chain's chance (test_cli checks odds against it).
    tables = ["European Roulette", "Talvori Simulator", "French Roulette"]
    amounts = ("--base-unit", "1", "--balance", "5000", "--goal", "10", "--loss-limit", "5000")
    doc = tool_json(
        "sweep",
        "--table",
        ",".join(tables),
        *amounts,
        "--runs",
        "4",
        "--seed",
        "3",
        "--jobs",
        "2",
        "--out",
        "tables",
        cwd=tmp_path,
    )
    exact = {t: live_odds(RunSettings(1, 5000, 10, 5000, (2.0,), table=t)).won for t in tables}
    assert len(set(exact.values())) == len(tables)
    assert [c["table"] for c in doc["cells"]] == tables
    assert {c["table"]: c["live_exact"] for c in doc["cells"]} == exact
