"""The table tool's commands as a user types them: exit codes, what they
print and the files they write."""

import ast
import collections
import csv
import email
import math
import signal
import statistics
import time

import pytest

from sorvane_table.advice.answer import SPINS_PER_HOUR as SPINS
from sorvane_table.commands.inputs import MAX_RUNS
from sorvane_table.lab.engine_chain import engine_scheme_chance
from sorvane_table.lab.live_chain import live_odds
from sorvane_table.lab.workers import JOBS_PER_PROCESSOR, most_jobs
from sorvane_table.runs.checks import refusal
from sorvane_table.runs.settings import DEFAULTS, RunSettings
from support.tool import rows, tool, tool_env, tool_json, tool_process


def dict_rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


@pytest.mark.parametrize("command", [[], ["play"], ["odds"], ["install-ui"], ["sweep"], ["tables"]])
def test_every_command_has_help_with_the_exit_codes(tmp_path, command):
    done = tool(*command, "--help", cwd=tmp_path)
    assert done.returncode == 0
    assert done.stdout.startswith("usage: sorvane-table")
    if command:
        assert command[0] in done.stdout.splitlines()[0]
    codes = done.stdout.split("exit status:")[1].split()
    assert {"0", "2", "3", "4", "5", "130", "141"} <= set(codes)


def test_the_tool_tells_its_version(tmp_path):
    done = tool("--version", cwd=tmp_path)
    assert done.returncode == 0 and done.stdout.startswith("sorvane-table 0.")


@pytest.mark.parametrize(
    "args, option, says",
    [
        (["play", "--base-unit", "-1"], "--base-unit", "positive amount"),
        (["play", "--base-unit", "0"], "--base-unit", "positive amount"),
        (["play", "--base-unit", "0.001"], "--base-unit", "more than two decimals"),
        (["play", "--balance", "abc"], "--balance", "not a number"),
        (["play", "--balance", "inf"], "--balance", "positive amount"),
        (["play", "--goal", "nan"], "--goal", "positive amount"),
        (["play", "--goal", "0"], "--goal", "positive amount"),
        (["play", "--loss-limit", "-5"], "--loss-limit", "positive amount"),
        (["play", "--progression", "0"], "--progression", "positive number"),
        (["play", "--progression=-1,2"], "--progression", "positive number"),
        (["play", "--progression", "2,x"], "--progression", "not a number"),
        (["play", "--progression", "abc"], "--progression", "not a number"),
        (["play", "--progression", "37,,2"], "--progression", "not a progression"),
        (["play", "--progression", ""], "--progression", "not a progression"),
        (["play", "--runs", "0"], "--runs", "at least 1"),
        (["play", "--runs", "ten"], "--runs", "not a whole number"),
        (["play", "--runs", str(10**30)], "--runs", f"at most {MAX_RUNS} runs"),
        (["play", "--runs", str(MAX_RUNS + 1)], "--runs", f"at most {MAX_RUNS} runs"),
        (["odds", "--runs", str(10**30)], "--runs", f"at most {MAX_RUNS} runs"),
        (["sweep", "--runs", str(10**30)], "--runs", f"at most {MAX_RUNS} runs"),
        (
            ["play", "--balance", "100", "--loss-limit", "200"],
            "loss limit",
            "the loss limit 200 is larger than the balance 100",
        ),
        (
            ["sweep", "--loss-limit", "50,150"],
            "loss limit",
            "loss limit 150 is larger than the balance",
        ),
        (["advise", "--loss-limit", "50:150:50"], "loss limit", "loss limit 150 is larger than"),
        (["play", "--out", ""], "--out", "empty folder name"),
        (["play", "--table", "Monte Carlo"], "--table", "the tables are Talvori Simulator"),
        (["play", "--records", "some"], "--records", "invalid choice"),
        (["odds", "--goal", "-3"], "--goal", "positive amount"),
        (["odds", "--base-unit", "x"], "--base-unit", "not a number"),
        (
            ["odds", "--balance", "10", "--loss-limit", "20"],
            "loss limit",
            "the loss limit 20 is larger than the balance 10",
        ),
        (["install-ui", ""], "FOLDER", "empty folder name"),
        (["play", "--email", "a@example.com\nBcc: b@example.com"], "--email", "control character"),
        (["play", "--email", "a@example.com\r"], "--email", "control character"),
        (["play", "--email", "a\u2028b@example.com"], "--email", "control character"),
        (["odds", "--username", "player\x07"], "--username", "control character"),
        (["play", "--runs", "2", "--cluster", "nonsense"], "--cluster", "not the address"),
        (["play", "--runs", "2", "--cluster", "tcp://host"], "--cluster", "not the address"),
        (["sweep", "--cluster", "http://host:8786"], "--cluster", "not the address"),
        (["odds", "--cluster", "host:99999"], "--cluster", "not the address"),
    ],
)
def test_bad_input_gets_a_clear_message_and_no_traceback(tmp_path, args, option, says):
    done = tool(*args, cwd=tmp_path)
    assert done.returncode == 2
    assert option in done.stderr and says in done.stderr
    # One line, naming the command; the usage is for --help.
    assert done.stderr.count("\n") == 1
    assert done.stderr.startswith(f"sorvane-table {args[0]}: error: ")
    assert done.stderr.endswith(" (see --help)\n")
    assert "Traceback" not in done.stderr
    assert not (tmp_path / "table-data").exists()


@pytest.mark.parametrize(
    "args, meant",
    [
        (["play", "--base", "0.2"], "--base-unit"),  # a prefix is not taken for the option
        (["play", "--bse-unit", "0.2"], "--base-unit"),
        (["play", "--seed=3", "--jsn"], "--json"),
        (["odds", "--loss", "20"], "--loss-limit"),
        (["sweep", "--base-units", "0.1,0.2"], "--base-unit"),
        (["advise", "--base", "0.2"], "--base-unit"),
        (["advise", "--loss-limt", "20"], "--loss-limit"),
        (["install-ui", "ui", "--debgu"], "--debug"),
        (["play", "--zzzzzz"], None),
    ],
)
def test_an_unknown_option_is_refused_with_the_one_meant(tmp_path, args, meant):
    done = tool(*args, cwd=tmp_path)
    assert done.returncode == 2
    assert done.stderr.count("\n") == 1, done.stderr
    assert done.stderr.startswith(f"sorvane-table {args[0]}: error: unrecognized arguments: ")
    assert done.stderr.endswith(" (see --help)\n")
    if meant is None:
        assert "did you mean" not in done.stderr
    else:
        assert f"; did you mean {meant}? " in done.stderr
    assert done.stdout == "" and list(tmp_path.iterdir()) == []


@pytest.mark.parametrize(
    "args, says",
    [
        ([], "the following arguments are required: COMMAND"),
        (["pley"], "invalid choice: 'pley'"),
    ],
)
def test_the_tool_without_a_command_it_knows_says_so_in_one_line(tmp_path, args, says):
    done = tool(*args, cwd=tmp_path)
    assert done.returncode == 2
    assert done.stderr.count("\n") == 1 and says in done.stderr, done.stderr
    assert done.stderr.startswith("sorvane-table: error: ")
    assert done.stderr.endswith(" (see --help)\n")


@pytest.mark.parametrize(
    "args, says",
    [
        (
            ["--base-unit", "60"],
            "the first stake 2100.00 EUR (35 base units) would take the balance 100.00 "
            "below the loss floor 50.00",
        ),
        (
            [
                "--table",
                "European Roulette",
                "--base-unit",
                "30",
                "--balance",
                "100000",
                "--loss-limit",
                "100000",
            ],
            "the first straight-up stake 30.00 EUR is over the table's maximum 25",
        ),
        # Stakes the run would reach before it must stop, too large to count.
        (
            ["--progression", "1e308"],
            "with progression 1e+308 the stake after 1 loss in a row is too large to count "
            "(inf EUR)",
        ),
        (
            ["--progression", "1e306"],
            "with progression 1e+306 the stake after 1 loss in a row is too large to count",
        ),
        (
            ["--progression", "2,2,1e308"],
            "with progression 2,2,1e+308 the stake after 3 losses in a row is too large",
        ),
        (
            ["--progression", "2,0.5,1e308"],
            "with progression 2,0.5,1e+308 the stake after 3 losses in a row is too large",
        ),
    ],
)
def test_settings_that_cannot_place_a_bet_are_refused_in_one_line(tmp_path, args, says):
    done = tool("play", *args, cwd=tmp_path)
    assert done.returncode == 2
    assert done.stderr.count("\n") == 1 and says in done.stderr
    assert done.stdout == "" and not (tmp_path / "table-data").exists()
    # odds measures nothing there, and says so in play's words, in one line
    odds = tool("odds", *args, "--runs", "3", cwd=tmp_path)
    assert odds.returncode == 0 and "error" not in odds.stderr
    reason = done.stderr.removeprefix("sorvane-table: ").rstrip("\n")
    not_measured = [line for line in odds.stdout.splitlines() if "Not measured" in line]
    unit = args[args.index("--base-unit") + 1] if "--base-unit" in args else DEFAULTS.base_unit
    assert not_measured == [f"  Not measured: play refuses base unit {unit}: {reason}"]


@pytest.mark.parametrize(
    "progression, stop",
    [
        ("37,1e308", "loss floor"),  # stops after one loss, before the stake of 1e308
        ("1e305", "loss floor"),  # a stake of 3.5e304 is absurd, but it can be counted
    ],
)
def test_a_run_that_stops_before_its_stake_grows_out_of_range_is_played(
    tmp_path, progression, stop
):
    done = tool("play", "--progression", progression, "--seed", "3", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    record = dict_rows(tmp_path / "table-data" / "data" / "runs.csv")
    assert [r["stop"] for r in record] == [stop]


def test_more_jobs_than_the_machine_can_use_are_cut_and_said_in_one_line(tmp_path):
    args = ("play", "--runs", "3", "--seed", "1", "--records", "none", "--json")
    many = tool(*args, "--jobs", str(10**30), cwd=tmp_path, timeout=60)
    assert many.returncode == 0, many.stderr
    assert many.stderr == (
        f"sorvane-table: --jobs {10**30} is more than this machine can use; at most "
        f"{most_jobs()} worker processes play ({JOBS_PER_PROCESSOR} a processor)\n"
    )
    few = tool(*args, "--jobs", "3", cwd=tmp_path)
    assert (few.returncode, few.stdout) == (0, many.stdout)  # the same runs


def test_odds_of_a_base_unit_play_refuses_gives_the_other_units_exactly(tmp_path):
    play = tool("play", "--base-unit", "2", cwd=tmp_path)
    assert play.returncode == 2
    assert "would take the balance 100.00 below the loss floor 50.00" in play.stderr
    doc = tool_json("odds", "--base-unit", "2", "--runs", "3", "--seed", "1", cwd=tmp_path)
    strategy = doc["strategy"]
    assert strategy["measured"] is None and strategy["exact"] is None
    assert strategy["measured_note"] == (
        f"play refuses base unit 2: {play.stderr.removeprefix('sorvane-table: ').rstrip()}"
    )
    rows = {r["base_unit"]: r for r in strategy["units"]}
    assert rows[2]["asked"] and rows[2]["refused"] is not None
    for unit in (0.1, 0.2, 0.5, 1):
        assert rows[unit]["exact"]["won"] == live_odds(RunSettings(unit, 100, 10, 50, (2.0,))).won
    assert strategy["best_by_won"] == 1
    # the button's scheme is still estimated: its pick is not the strategy's
    assert doc["engine_scheme"]["engine_pick"] is not None


def test_odds_with_no_runs_gives_the_exact_odds_alone(tmp_path):
    doc = tool_json("odds", "--runs", "0", cwd=tmp_path)
    strategy, scheme = doc["strategy"], doc["engine_scheme"]
    assert strategy["measured"] is None and "--runs 0" in strategy["measured_note"]
    assert strategy["exact"]["won"] == live_odds(RunSettings(0.1, 100, 10, 50, (2.0,))).won
    assert scheme["engine_pick"] is None
    for unit in scheme["units"]:
        assert unit["estimate"] is None
        assert unit["exact"] == engine_scheme_chance(unit["base_unit"], 100, 10, 50)
    text = tool("odds", "--runs", "0", cwd=tmp_path)
    assert text.returncode == 0 and "Please wait" not in text.stderr  # the engine estimated nothing
    assert "  Not measured: no live runs (--runs 0): exact odds alone" in text.stdout.splitlines()


def test_a_stake_that_rounds_to_nothing_is_warned_of(tmp_path):
    # The first spin of seed 1 wins, which reaches a goal of 0.1 at once.
    done = tool("play", "--progression", "0.001", "--goal", "0.1", "--seed", "1", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert (
        "warning: with progression 0.001 the stake rounds to nothing after 1 loss in a row"
        in done.stderr
    )
    assert summary(done.stdout)["Outcome"] == "Won"


@pytest.mark.parametrize(
    "command",
    [
        ["odds", "--runs", "3"],
        ["sweep", "--runs", "3", "--base-unit", "0.1,0.2", "--out", "s"],
    ],
)
def test_the_warnings_of_play_reach_odds_and_sweep(tmp_path, command):
    done = tool(*command, "--progression", "0.001", "--goal", "0.1", "--seed", "1", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    warned = [line for line in done.stderr.splitlines() if "warning:" in line]
    says = "with progression 0.001 the stake rounds to nothing after 1 loss in a row"
    assert warned and all(says in line for line in warned)
    if command[0] == "sweep":  # once a base unit
        assert len(warned) == 2


def test_a_run_whose_stake_has_rounded_to_nothing_ends_and_says_why(tmp_path):
    # Seed 1 loses nine spins in a row under progression 0.5: from then on every
    # step stakes 0.00, and the run ends instead of waiting for ever.
    done = tool("play", "--progression", "0.5", "--seed", "1", cwd=tmp_path, timeout=60)
    assert done.returncode == 0, done.stderr
    got = summary(done.stdout)
    assert got["Stopped"] == "the stake has rounded to nothing"
    assert got["Ledger"].startswith("engine and table agree")
    record = dict_rows(tmp_path / "table-data" / "data" / "runs.csv")
    assert record[0]["stop"] == "nothing to stake"


@pytest.mark.parametrize(
    "folder, what, others",
    [
        ("--data", "data", []),
        ("--outbox", "outbox", []),
        ("--out", "output", ["--data", "data", "--outbox", "outbox"]),
    ],
)
def test_an_unwritable_folder_is_reported(tmp_path, folder, what, others):
    (tmp_path / "plain-file").write_text("")
    done = tool("play", folder, str(tmp_path / "plain-file" / "sub"), *others, cwd=tmp_path)
    assert done.returncode == 2
    assert f"cannot write to the {what} folder" in done.stderr
    assert "Traceback" not in done.stderr


@pytest.mark.parametrize(
    "make, args, says",
    [
        (
            lambda here: (here / "table-data" / "data" / "runs.csv").mkdir(parents=True),
            ["play", "--seed", "3"],
            "runs.csv is a folder, not a file",
        ),
        (
            lambda here: (here / "out-file").write_text(""),
            ["play", "--seed", "3", "--out", "out-file"],
            "the output folder out-file is a file, not a folder",
        ),
        (
            lambda here: (here / "out-file").write_text(""),
            ["sweep", "--runs", "2", "--out", "out-file"],
            "the output folder out-file is a file, not a folder",
        ),
    ],
)
def test_a_file_where_a_folder_belongs_is_refused_before_any_run(tmp_path, make, args, says):
    make(tmp_path)
    done = tool(*args, cwd=tmp_path)
    assert done.returncode == 2, done.stderr
    assert done.stderr.startswith("sorvane-table: ") and says in done.stderr, done.stderr
    assert done.stderr.count("\n") == 1 and done.stdout == ""


def summary(stdout):
    out = {}
    for line in stdout.splitlines():
        key, sep, value = line.partition(":")
        if sep and not line.startswith(" "):
            out[key] = value.strip()
    return out


def test_play_reports_the_run_and_writes_its_files(tmp_path):
    done = tool("play", "--seed", "7", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    got = summary(done.stdout)
    assert got["Outcome"] == "Table Limit"
    assert got["Stopped"] == (
        "the next stake 56.00 would take the balance 75.20 below the loss floor 50.00"
    )
    assert int(got["Spins"].split()[0]) > 0
    assert got["Ledger"].startswith("engine and table agree")
    final = got["Final balance"].split()[0]
    assert f"(table ledger {float(final):.2f})" in got["Final balance"]
    out = tmp_path / "table-data"
    assert got["Picture"] == "table-data/live-stats.html"
    assert "<svg" in (out / "live-stats.html").read_text()
    record = dict_rows(out / "data" / "runs.csv")
    assert len(record) == 1
    assert record[0]["strategy"] == "Sorvane" and record[0]["outcome"] == got["Outcome"]
    assert float(record[0]["final_balance"]) == float(final)
    assert (record[0]["seed"], record[0]["stop"]) == ("7", "loss floor")
    curve = rows(out / "data" / "balances" / f"{record[0]['run']}.csv")
    assert float(curve[-1][1]) == float(final)
    mails = list((out / "outbox").glob("*.eml"))
    assert len(mails) == 1 and str(mails[0].relative_to(tmp_path)) in got["E-mail"]
    msg = email.message_from_bytes(mails[0].read_bytes())
    assert msg["To"] == "player@example.com" and got["Outcome"] in msg["Subject"]


def test_the_same_seed_plays_the_same_run(tmp_path):
    first = summary(tool("play", "--seed", "11", "--base-unit", "0.2", cwd=tmp_path).stdout)
    again = summary(tool("play", "--seed", "11", "--base-unit", "0.2", cwd=tmp_path).stdout)
    for key in ("Outcome", "Spins", "Final balance", "Largest stake"):
        assert first[key] == again[key]


def wilson_by_quadratic(k, n, z=1.959963984540054):
    """The Wilson interval as the two roots in p of (k/n - p)^2 = z^2 p (1 - p) / n."""
    phat = k / n
    a = 1 + z * z / n
    b = -(2 * phat + z * z / n)
    c = phat * phat
    root = math.sqrt(b * b - 4 * a * c)
    return (-b - root) / (2 * a), (-b + root) / (2 * a)


# With base unit 2 and progression 37 on the default table, the first loss asks
# for a straight-up stake of 74, over the maximum of 50: some runs reach the
# goal, the others stop at the table's maximum.
MIXED_STOPS = [
    "--base-unit",
    "2",
    "--progression",
    "37",
    "--balance",
    "100000",
    "--loss-limit",
    "100000",
]


def test_play_runs_sums_up_money_outcomes_and_stops(tmp_path):
    done = tool(
        "play",
        "--runs",
        "20",
        "--seed",
        "1",
        "--jobs",
        "2",
        *MIXED_STOPS,
        "--out",
        "many",
        cwd=tmp_path,
    )
    assert done.returncode == 0, done.stderr
    assert "\r" not in done.stderr  # no progress bar when not on a terminal
    got = summary(done.stdout)
    record = dict_rows(tmp_path / "many" / "data" / "runs.csv")
    assert len(record) == 20
    profits = [float(r["final_balance"]) - float(r["initial_balance"]) for r in record]
    won = sum(r["outcome"] == "Won" for r in record)
    stops = collections.Counter(r["stop"] for r in record)
    assert set(stops) == {"goal", "table maximum"}
    assert got["Stopped by"] == (
        f"goal {stops['goal']} ({100 * stops['goal'] / 20:.1f}%), "
        f"table maximum {stops['table maximum']} "
        f"({100 * stops['table maximum'] / 20:.1f}%)"
    )
    low, high = wilson_by_quadratic(won, 20)
    assert got["Win rate"] == (
        f"{100 * won / 20:.1f}% (95% interval {100 * low:.1f}% to {100 * high:.1f}%, Wilson)"
    )
    mean, sd = statistics.fmean(profits), statistics.stdev(profits)
    half = 1.959963984540054 * sd / math.sqrt(20)
    assert got["Profit/run"] == (
        f"mean {mean:+.2f} EUR (95% interval {mean - half:+.2f} to "
        f"{mean + half:+.2f}), standard deviation {sd:.2f}"
    )
    below = sum(p < 0 for p in profits)
    assert got["Below start"] == f"{below} of 20 runs ({100 * below / 20:.1f}%)"
    worst = record[profits.index(min(profits))]
    assert got["Worst run"] == (f"{min(profits):+.2f} EUR (seed {worst['seed']}, {worst['stop']})")
    assert got["Best run"].startswith(f"{max(profits):+.2f} EUR (seed ")
    assert got["Ledger"].startswith("engine and table agree")
    assert not (tmp_path / "many" / "outbox").exists()  # a batch keeps only runs.csv
    assert len({r["run"] for r in record}) == 20 and record[0]["seed"] == "1"


def test_play_json_is_one_document_that_agrees_with_the_records(tmp_path):
    doc = tool_json("play", "--runs", "6", "--seed", "2", "--jobs", "2", *MIXED_STOPS, cwd=tmp_path)
    record = dict_rows(tmp_path / "table-data" / "data" / "runs.csv")
    assert doc["runs"] == 6 and doc["seeds"] == [int(r["seed"]) for r in record]
    assert doc["spins"] == [int(r["spins"]) for r in record]
    assert doc["stops"]["goal"] == sum(r["stop"] == "goal" for r in record)
    assert doc["outcomes"]["Won"] == sum(r["outcome"] == "Won" for r in record)
    assert doc["settings"]["progression"] == [37.0] and doc["ledger_agrees"] is True
    single = tool_json("play", "--seed", "2", *MIXED_STOPS, cwd=tmp_path)
    assert (single["seed"], single["spins"]) == (2, doc["spins"][0])
    assert single["stop"]["kind"] == record[0]["stop"]


def test_every_run_of_a_batch_replays_from_its_seed(tmp_path):
    done = tool(
        "play", "--runs", "3", "--seed", "4", "--records", "all", "--out", "batch", cwd=tmp_path
    )
    assert done.returncode == 0, done.stderr
    batch = dict_rows(tmp_path / "batch" / "data" / "runs.csv")
    seeds = [r["seed"] for r in batch]
    assert seeds[0] == "4" and len(set(seeds)) == 3
    for row in batch[1:]:
        again = tool("play", "--seed", row["seed"], "--out", f"replay-{row['seed']}", cwd=tmp_path)
        replay = dict_rows(tmp_path / f"replay-{row['seed']}" / "data" / "runs.csv")[0]
        for key in ("spins", "final_balance", "largest_stake", "outcome", "stop"):
            assert replay[key] == row[key], key
        curves = [
            rows(tmp_path / out / "data" / "balances" / f"{run}.csv")
            for out, run in (("batch", row["run"]), (f"replay-{row['seed']}", replay["run"]))
        ]
        assert curves[0] == curves[1]
        assert summary(again.stdout)["Spins"] == f"{row['spins']} settled bets"


def test_runs_one_after_another_keep_their_own_files(tmp_path):
    for seed in ("1", "2", "3", "1"):
        assert tool("play", "--seed", seed, "--out", "X", cwd=tmp_path).returncode == 0
    record = dict_rows(tmp_path / "X" / "data" / "runs.csv")
    ids = {r["run"] for r in record}
    assert len(ids) == 4 and [r["seed"] for r in record] == ["1", "2", "3", "1"]
    assert {p.stem for p in (tmp_path / "X" / "outbox").glob("*.eml")} == ids
    assert {p.stem for p in (tmp_path / "X" / "data" / "balances").glob("*.csv")} == ids


def test_tools_writing_into_one_folder_at_once_keep_every_run(tmp_path):
    """Processes started together into one folder: every run keeps its own
    name, its row, its balance file and its e-mail, none written over."""
    singles = [("play", "--seed", "5", "--base-unit", unit) for unit in ("0.1", "0.2", "0.5", "1")]
    batches = [("play", "--runs", "30", "--seed", "5", "--records", "all", "--jobs", "2")] * 2
    procs = [tool_process(*args, "--out", "same", cwd=tmp_path) for args in singles + batches]
    for proc in procs:
        _, stderr = proc.communicate(timeout=120)
        assert proc.returncode == 0, stderr
    folder = tmp_path / "same"
    record = dict_rows(folder / "data" / "runs.csv")
    names = [r["run"] for r in record]
    assert len(names) == len(set(names)) == 4 + 2 * 30
    assert sorted(p.stem for p in (folder / "outbox").glob("*.eml")) == sorted(names)
    assert sorted(p.stem for p in (folder / "data" / "balances").glob("*.csv")) == sorted(names)
    for row in record:  # each balance file is its own run's curve, ending at its balance
        curve = rows(folder / "data" / "balances" / f"{row['run']}.csv")
        assert float(curve[-1][1]) == float(row["final_balance"]), row["run"]
    assert sorted(r["base_unit"] for r in record if r["seed"] == "5") == sorted(
        ["0.1", "0.2", "0.5", "1", "0.1", "0.1"]
    )


@pytest.mark.parametrize(
    "level, runs_rows, mails, curves",
    [("all", 3, 2, 2), ("summary", 3, 0, 0), ("none", None, 0, 0)],
)
def test_records_chooses_what_a_batch_leaves(tmp_path, level, runs_rows, mails, curves):
    done = tool("play", "--runs", "2", "--seed", "5", "--records", level, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    data = tmp_path / "table-data" / "data"
    assert (len(rows(data / "runs.csv")) if runs_rows else None) == runs_rows
    assert len(list(tmp_path.glob("table-data/outbox/*.eml"))) == mails
    assert len(list(data.glob("balances/*.csv"))) == curves
    assert (tmp_path / "table-data" / "runs.html").is_file()


@pytest.mark.parametrize(
    "balance, goal, loss_limit, base_unit",
    [("1e2", "1E1", "5e1", "1e-1"), ("100", "10.0", "50.", "0.10"), ("1.5e2", "2e0", "75", "2E-1")],
)
def test_an_amount_reaches_the_engine_as_the_number_python_reads_it(
    tmp_path, balance, goal, loss_limit, base_unit
):
    # An int stays an int, and a number with a point or an exponent is a
    # float, as Python reads it in its own code: the record is the engine's.
    done = tool(
        "play",
        *("--balance", balance, "--goal", goal),
        *("--loss-limit", loss_limit, "--base-unit", base_unit),
        *("--seed", "1", "--records", "summary"),
        cwd=tmp_path,
    )
    assert done.returncode == 0, done.stderr
    record = dict_rows(tmp_path / "table-data" / "data" / "runs.csv")[0]
    typed = {"initial_balance": balance, "goal": goal, "loss_limit": loss_limit}
    for field, text in {**typed, "base_unit": base_unit}.items():
        assert record[field] == repr(ast.literal_eval(text)), field


@pytest.mark.parametrize("typed", ["european roulette", "EUROPEAN ROULETTE", "European Roulette"])
def test_a_table_is_named_in_any_letter_case(tmp_path, typed):
    doc = tool_json("play", "--seed", "1", "--table", typed, "--records", "none", cwd=tmp_path)
    assert doc["settings"]["table"] == "European Roulette"


@pytest.mark.parametrize("args", [["play", "--seed", "3"], ["play", "--runs", "3", "--seed", "3"]])
def test_output_closed_early_ends_quietly_and_keeps_the_records(tmp_path, args):
    # Output to a pipe is buffered as a user's shell has it, so the tool
    # writes its lines after the runs, into a pipe already closed.
    env = tool_env()
    env.pop("PYTHONUNBUFFERED", None)
    proc = tool_process(*args, cwd=tmp_path, env=env)
    proc.stdout.close()  # as `| head` does once it has what it wants
    stderr = proc.stderr.read()
    assert proc.wait(timeout=60) == 141
    assert stderr == ""
    assert len(rows(tmp_path / "table-data" / "data" / "runs.csv")) == (
        4 if "--runs" in args else 2
    )


# A run count beyond what any machine could finish starts at once all the same.
# Waits of its own (up to a minute for the runs, another for the end) on a
# loaded machine: the test's timeout leaves room for them to speak first.
@pytest.mark.timeout(180)
@pytest.mark.parametrize("runs", ["100000", str(MAX_RUNS)])
def test_ctrl_c_stops_many_runs_cleanly_and_keeps_their_records(tmp_path, start_tool, runs):
    proc = start_tool("play", "--runs", runs, "--seed", "1", "--jobs", "3", cwd=tmp_path)
    runs_file = tmp_path / "table-data" / "data" / "runs.csv"
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if runs_file.exists() and len(rows(runs_file)) > 5:  # a header, five runs
            break
        time.sleep(0.05)
    proc.send_signal(signal.SIGINT)
    stdout, stderr = proc.communicate(timeout=60)
    assert proc.returncode == 130
    assert "Traceback" not in stderr
    assert "Interrupted:" in stdout
    finished = int(stdout.split("Interrupted: ")[1].split()[0])
    record = rows(runs_file)
    # Only finished runs are recorded, each in full.
    assert finished >= 5 and len(record) - 1 == finished
    assert f"Interrupted: {finished} of {runs} runs finished" in stdout
    assert all(len(row) == 17 for row in record)
    assert summary(stdout)["Outcomes"]
    assert "the records written so far are kept" in stderr


# Waits of its own (up to a minute for the runs, another for the end) on a
# loaded machine: the test's timeout leaves room for them to speak first.
@pytest.mark.timeout(180)
def test_ctrl_c_stops_a_real_time_run_and_its_page_stops_reloading(tmp_path, start_tool):
    proc = start_tool("play", "--real-time", cwd=tmp_path)
    page = tmp_path / "table-data" / "live-stats.html"
    deadline = time.monotonic() + 60
    # The page appears once the table is ready and the spoken message is over.
    while not page.is_file() and time.monotonic() < deadline:
        time.sleep(0.1)
    assert "http-equiv='refresh'" in page.read_text()
    proc.send_signal(signal.SIGINT)
    stdout, stderr = proc.communicate(timeout=30)
    assert proc.returncode == 130
    assert "interrupted" in stderr and "Traceback" not in stderr
    assert "records written so far" not in stderr + stdout  # none were
    assert "Live picture:" in stdout
    assert summary(stdout)["Stopped"].startswith("interrupted (Ctrl-C) after 0 spins")
    assert summary(stdout)["Final balance"] == "100.00 EUR (no spin was settled)"
    final = page.read_text()
    assert "refresh" not in final and "Stopped: interrupted" in final


def test_odds_shows_the_strategy_for_every_unit_then_the_engines_scheme(tmp_path):
    done = tool("odds", "--seed", "5", "--runs", "60", "--jobs", "3", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    text = done.stdout
    lines = text.splitlines()
    strategy_at = lines.index(
        "The strategy that play plays on Talvori Simulator, exact, "
        "for every base unit of the table:"
    )
    scheme_at = next(i for i, line in enumerate(lines) if "optimal base unit" in line)
    assert strategy_at < lines.index("Measured at the settings asked:") < scheme_at
    live_rows = {line.split()[0]: line for line in lines[strategy_at + 2 : strategy_at + 8]}
    scheme_rows = {line.split()[0]: line for line in lines[scheme_at + 3 : scheme_at + 9]}
    units = ["0.1", "0.2", "0.5", "1", "2", "5"]
    assert list(live_rows) == list(scheme_rows) == units
    assert "0.1 asked" in live_rows["0.1"] and "0.1 asked" in scheme_rows["0.1"]
    doc = tool_json("odds", "--seed", "5", "--runs", "60", "--jobs", "3", cwd=tmp_path)
    assert doc["chances_are"] == "fractions"
    strategy, scheme = doc["strategy"], doc["engine_scheme"]
    # the strategy played: every unit as the chain gives it alone, the units
    # play refuses marked with play's own reason
    rows = strategy["units"]
    assert [r["base_unit"] for r in rows] == [0.1, 0.2, 0.5, 1, 2, 5]
    for row in rows:
        unit = row["base_unit"]
        refused = refusal(RunSettings(unit, 100, 10, 50, (2.0,)))
        assert row["refused"] == refused and (refused is None) == (unit <= 1)
        if refused is not None:
            assert row["exact"] is None and "refused, as play refuses it" in live_rows[str(unit)]
            continue
        exact = live_odds(RunSettings(unit, 100, 10, 50, (2.0,)))
        assert row["exact"]["won"] == exact.won
        assert row["exact"]["profit_per_run"] == pytest.approx(exact.expected_profit, abs=1e-9)
        assert f"{100 * exact.won:.2f} %" in live_rows[str(unit)]
        assert f"{exact.expected_profit:+.2f}" in live_rows[str(unit)]
    played = [r for r in rows if r["exact"] is not None]
    by_won = max(played, key=lambda r: r["exact"]["won"])["base_unit"]
    by_profit = max(played, key=lambda r: r["exact"]["profit_per_run"])["base_unit"]
    assert (strategy["best_by_won"], strategy["best_by_profit"]) == (by_won, by_profit) == (1, 1)
    assert "Best base unit for this strategy: 1, by the chance of winning" in text
    # and the best loses too: every unit's loss a run and an hour, from the rows
    losses = sorted(-r["exact"]["profit_per_run"] for r in played)
    hourly = sorted(-r["exact"]["profit_per_run"] / r["exact"]["bets_per_run"] for r in played)
    assert (
        f"Every base unit with exact odds loses on average: from {losses[0]:.2f} to "
        f"{losses[-1]:.2f} a run, from {hourly[0] * SPINS:.2f} to {hourly[-1] * SPINS:.2f} an hour "
        f"at {SPINS} spins an hour" in " ".join(text.split())
    )
    assert strategy["exact"] == rows[0]["exact"] and strategy["exact_note"] is None
    measured = strategy["measured"]
    assert measured["runs"] == 60 and measured["ledger_agrees"]
    assert (
        measured["win_low"] <= measured["win_rate"] == measured["won"] / 60 <= measured["win_high"]
    )
    # seed 5 is one of the sessions in twenty whose interval misses the exact chance
    assert not measured["win_low"] <= strategy["exact"]["won"] <= measured["win_high"]
    assert "lies outside the measured 95 % interval: that happens in about 1 session in 20" in text
    assert f"60 live runs: Won {100 * measured['win_rate']:.1f} %" in text
    # the engine's scheme, every chance a fraction
    assert scheme["asked_in_table"] and scheme["asked"] == scheme["units"][0]
    assert [u["base_unit"] for u in scheme["units"]] == [0.1, 0.2, 0.5, 1, 2, 5]
    for unit in scheme["units"]:
        assert unit["exact"] == engine_scheme_chance(unit["base_unit"], 100, 10, 50)
        assert unit["range_low"] <= unit["exact"] <= unit["range_high"] <= 1
        assert 0 <= unit["estimate"] <= 1
        assert f"{100 * unit['exact']:.2f} %" in scheme_rows[str(unit["base_unit"])]
        assert f"{100 * unit['estimate']:.2f} %" in scheme_rows[str(unit["base_unit"])]
    best = max(scheme["units"], key=lambda u: u["exact"])
    assert scheme["best_base_unit"] == best["base_unit"]
    assert 0 < scheme["another_picked"] < 1
    pick = scheme["engine_pick"]
    assert pick["base_unit"] in [0.1, 0.2, 0.5, 1, 2, 5] and 0 <= pick["estimate"] <= 1
    assert (
        f"The button picked {pick['base_unit']} ({100 * pick['estimate']:.2f} % estimated); "
        "the best for the strategy played is 1"
    ) in text
    # seeded, and the same whether the live runs are played by one process or
    # by several workers
    assert tool_json("odds", "--seed", "5", "--runs", "60", "--jobs", "1", cwd=tmp_path) == doc


def test_install_ui_installs_into_a_fresh_copy_of_the_host_page(tmp_path):
    target = tmp_path / "ui"
    done = tool("install-ui", str(target), cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    page = (target / "index.html").read_text()
    assert page.count('<option value="Sorvane">Sorvane</option>') == 1
    assert 'id="sorvane_progression"' in page
    assert "function toggleSorvaneOptions()" in (target / "scripts.js").read_text()
    assert f"Open {target / 'index.html'}" in done.stdout
    assert not list(target.glob("Plenvik*"))
    again = tool("install-ui", str(target), cwd=tmp_path)
    assert again.returncode == 2 and "--force" in again.stderr
    forced = tool("install-ui", str(target), "--force", cwd=tmp_path)
    assert forced.returncode == 0
    assert (target / "index.html").read_text().count('value="Sorvane"') == 1


def test_the_tables_are_listed_with_their_limits_chips_and_la_partage(tmp_path):
    from sorvane_table.model import casino
    from sorvane_table.model.table import LIMIT_KINDS

    doc = tool_json("tables", cwd=tmp_path)
    assert (doc["casino"], doc["currency"]) == (casino.CASINO, casino.CURRENCY)
    assert [t["name"] for t in doc["tables"]] == list(casino.TABLES)
    for t in doc["tables"]:
        spec = casino.TABLES[t["name"]]
        assert t["la_partage"] is spec.la_partage
        assert list(t["maximum"]) == list(LIMIT_KINDS)
        assert tuple(t["maximum"].values()) == spec.max_bets
        assert t["chips"] == list(spec.chips) and t["base_units"] == list(spec.base_units)
    assert {t["name"]: t["la_partage"] for t in doc["tables"]} == {
        "Talvori Simulator": True,
        "French Roulette": True,
        "European Roulette": False,
    }
    done = tool("tables", cwd=tmp_path)
    assert done.returncode == 0 and done.stderr == ""
    blocks = done.stdout.split("\n\n")[1:]
    assert len(blocks) == len(casino.TABLES)
    for block, t in zip(blocks, doc["tables"], strict=True):
        assert block.startswith(t["name"])
        assert ("no la partage" in block) is not t["la_partage"]
        assert f"straight up {t['maximum']['straight_up']}," in block
        assert f"even chance {t['maximum']['even_chance']}\n" in block
        assert "chips: 0.01 0.02 0.05 0.1" in block


@pytest.mark.parametrize("command", ["play", "odds"])
@pytest.mark.parametrize(
    "given",
    [
        [],
        ["--base-unit", "0.5", "--goal", "7", "--loss-limit", "30", "--balance", "80"],
        ["--table", "french roulette", "--progression", "37,2", "--seed", "4", "--json"],
    ],
)
def test_a_sweep_takes_the_settings_of_a_run_as_one_cell(command, given):
    from sorvane_table.cli import parser

    one, grid = parser().parse_args([command, *given]), parser().parse_args(["sweep", *given])
    for name in ("balance", "seed", "json"):
        assert getattr(grid, name) == getattr(one, name)
    for name in ("base_unit", "goal", "loss_limit", "table"):
        assert getattr(grid, name) == [getattr(one, name)]
    assert grid.progression == [tuple(one.progression)]


# At European Roulette a doubling from 0.1 a number is over the straight-up
# maximum of 25 after eight losses; a loss limit of 1500 from 10,000 ends it
# before that in some runs: both stops are common, and the engine records
# both as "Table Limit".
BOTH_STOPS = ("--table", "European Roulette", "--balance", "10000", "--loss-limit", "1500")


def both_stops(unit):
    return RunSettings(unit, 10000, 10, 1500, (2.0,), table="European Roulette")


def test_odds_tells_the_loss_floor_from_the_table_maximum(tmp_path):
    doc = tool_json("odds", *BOTH_STOPS, "--runs", "0", cwd=tmp_path)
    text = tool("odds", *BOTH_STOPS, "--runs", "0", cwd=tmp_path).stdout.splitlines()
    at = next(i for i, line in enumerate(text) if line.startswith("  base unit"))
    assert text[at].split()[2:7] == ["Won", "loss", "floor", "table", "max"]
    rows = {
        line.split()[0]: [word for word in line.split() if word not in ("asked", "%")]
        for line in text[at + 1 : at + 7]
    }
    for row in doc["strategy"]["units"]:
        exact = live_odds(both_stops(row["base_unit"]))
        stops = row["exact"]["stops"]
        assert stops == pytest.approx(exact.stops, abs=1e-12)
        assert stops["goal"] == pytest.approx(exact.won, abs=1e-12)
        assert sum(stops.values()) == pytest.approx(1, abs=1e-9)
        # every stop but the goal ends in one of the engine's other outcomes
        others = exact.lost + exact.tied + exact.table_limit
        assert stops["loss floor"] + stops["table maximum"] + stops["nothing to stake"] == (
            pytest.approx(others, abs=1e-9)
        )
        shown = [f"{100 * stops[k]:.2f}" for k in ("goal", "loss floor", "table maximum")]
        assert rows[str(row["base_unit"])][1:4] == shown
    asked = doc["strategy"]["exact"]["stops"]
    assert asked["loss floor"] > 0.1 and asked["table maximum"] > 0.1


def test_the_exact_stops_are_those_of_many_live_runs(tmp_path):
    runs = 300
    played = tool_json(
        "play", *BOTH_STOPS, "--runs", str(runs), "--seed", "2", "--records", "none", cwd=tmp_path
    )
    for kind, p in live_odds(both_stops(0.1)).stops.items():
        sd = math.sqrt(runs * p * (1 - p))
        assert abs(played["stops"][kind] - runs * p) <= 4 * sd + 1e-9, kind
