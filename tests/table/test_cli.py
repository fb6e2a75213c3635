"""The table tool's commands as a user types them: exit codes, what they
print and the files they write."""

import csv
import email
import signal
import time

import pytest

from tool import tool, tool_process


def rows(path):
    with open(path, newline="") as f:
        return list(csv.reader(f))


@pytest.mark.parametrize("command", [[], ["play"], ["odds"], ["install-ui"]])
def test_every_command_has_help(tmp_path, command):
    done = tool(*command, "--help", cwd=tmp_path)
    assert done.returncode == 0
    assert done.stdout.startswith("usage: sorvane_table")
    if command:
        assert command[0] in done.stdout.splitlines()[0]


@pytest.mark.parametrize("args, option, says", [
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
    (["play", "--balance", "100", "--loss-limit", "200"], "loss limit", "larger than the balance"),
    (["odds", "--goal", "-3"], "--goal", "positive amount"),
    (["odds", "--base-unit", "x"], "--base-unit", "not a number"),
])
def test_bad_input_gets_a_clear_message_and_no_traceback(tmp_path, args, option, says):
    done = tool(*args, cwd=tmp_path)
    assert done.returncode == 2
    assert option in done.stderr and says in done.stderr
    assert "Traceback" not in done.stderr
    assert not (tmp_path / "table-data").exists()


@pytest.mark.parametrize("folder, what, others", [
    ("--data", "data", []),
    ("--outbox", "outbox", []),
    ("--out", "output", ["--data", "data", "--outbox", "outbox"]),
])
def test_an_unwritable_folder_is_reported(tmp_path, folder, what, others):
    (tmp_path / "plain-file").write_text("")
    done = tool("play", folder, str(tmp_path / "plain-file" / "sub"), *others, cwd=tmp_path)
    assert done.returncode == 2
    assert f"cannot write to the {what} folder" in done.stderr
    assert "Traceback" not in done.stderr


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
    assert got["Outcome"] in ("Won", "Lost", "Tied", "Table Limit")
    assert int(got["Spins"].split()[0]) > 0
    assert got["Ledger"].startswith("engine and table agree")
    final = got["Final balance"].split()[0]
    assert f"(table ledger {float(final):.2f})" in got["Final balance"]
    out = tmp_path / "table-data"
    assert got["Picture"] == "table-data/live-stats.html"
    assert "<svg" in (out / "live-stats.html").read_text()
    record = rows(out / "data" / "runs.csv")
    assert record[0][0] == "run" and len(record) == 2
    assert record[1][3] == "Sorvane" and record[1][8] == got["Outcome"]
    assert float(record[1][7]) == float(final)
    curve = rows(out / "data" / "balances" / f"{record[1][0]}.csv")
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


def test_play_runs_shows_the_spread_of_many_runs(tmp_path):
    done = tool("play", "--runs", "25", "--seed", "3", "--progression", "37,2",
                "--balance", "500", "--loss-limit", "500", "--out", "many", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert "\r" not in done.stderr  # no progress bar when not on a terminal
    got = summary(done.stdout)
    counts = [int(part.split()[-2]) for part in got["Outcomes"].split(", ")]
    assert sum(counts) == 25
    for key in ("Final balance", "Largest stake", "Spins per run"):
        assert got[key].startswith("min ")
    assert got["Ledger"].startswith("engine and table agree")
    assert len(rows(tmp_path / "many" / "data" / "runs.csv")) == 26
    assert len(list((tmp_path / "many" / "outbox").glob("*.eml"))) == 25
    assert "<svg" in (tmp_path / "many" / "runs.html").read_text()


@pytest.fixture
def start_tool():
    """Starts the tool in the background; a child still running when its test
    ends (a failed test) is killed rather than left behind."""
    started = []

    def start(*args, cwd):
        started.append(tool_process(*args, cwd=cwd))
        return started[-1]

    yield start
    for proc in started:
        if proc.poll() is None:
            proc.kill()
            proc.communicate()


def test_ctrl_c_stops_many_runs_cleanly_and_keeps_their_records(tmp_path, start_tool):
    proc = start_tool("play", "--runs", "100000", "--seed", "1", cwd=tmp_path)
    runs_file = tmp_path / "table-data" / "data" / "runs.csv"
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        # A header and six records: the last may be the stopped run's, so at
        # least five runs have finished.
        if runs_file.exists() and len(rows(runs_file)) > 6:
            break
        time.sleep(0.05)
    proc.send_signal(signal.SIGINT)
    stdout, stderr = proc.communicate(timeout=60)
    assert proc.returncode == 130
    assert "Traceback" not in stderr
    assert "Interrupted:" in stdout
    finished = int(stdout.split("Interrupted: ")[1].split()[0])
    record = rows(runs_file)
    # The run that was stopped may have handed over its record already.
    assert finished >= 5 and len(record) - 1 in (finished, finished + 1)
    assert all(len(row) == 10 for row in record)
    assert summary(stdout)["Outcomes"]


def test_ctrl_c_stops_a_real_time_run_without_a_traceback(tmp_path, start_tool):
    proc = start_tool("play", "--real-time", cwd=tmp_path)
    deadline = time.monotonic() + 30
    while not (tmp_path / "table-data" / "outbox").is_dir() and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.5)  # the run is waiting for the table to be ready
    proc.send_signal(signal.SIGINT)
    stdout, stderr = proc.communicate(timeout=30)
    assert proc.returncode == 130
    assert "interrupted" in stderr and "Traceback" not in stderr
    assert "Live picture:" in stdout


def test_odds_for_one_base_unit_and_the_best_of_the_table(tmp_path):
    done = tool("odds", "--seed", "5", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    one = next(line for line in lines if line.startswith("Base unit 0.1: "))
    pct = float(one.split(": ")[1].split("%")[0])
    assert 0 <= pct <= 100
    best = next(line for line in lines if line.startswith("Best base unit on Talvori Simulator"))
    unit = best.split("): ")[1].split()[0]
    assert unit in ("0.1", "0.2", "0.5", "1", "2", "5")
    again = tool("odds", "--seed", "5", cwd=tmp_path).stdout
    assert one.split(" (")[0] in again  # the simulator's generator was seeded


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
