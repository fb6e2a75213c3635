"""What the stand-in host keeps of a run (in memory), the records the tool
writes from it (balance files, run records, e-mails in the outbox), and the
live statistics page."""

import csv
import email

import pytest

from sorvane_table.runs.records import FolderError, Records
from support.finished_run import RECORD, finished
from support.table import corvello as C
from support.table import live_graph as G


def test_the_host_keeps_what_the_engine_hands_over_in_memory(make_session):
    session = make_session()
    C.save_balance([0, 1, 2])
    C.save_balance([100.0, 99.5, 101.25])
    C.save_data(RECORD)
    C.send_email(
        "Talvori",
        "Talvori Simulator",
        "me@example.com",
        "Won",
        "EUR",
        0.1,
        100.0,
        110.2,
        10.0,
        "0h 10m 00s",
        "Sorvane",
        from_addr="sorvane@localhost",
    )
    capture = session.capture
    assert (capture.spins, capture.balances) == ([0, 1, 2], [100.0, 99.5, 101.25])
    assert capture.record == RECORD and session.saved_record == RECORD
    assert capture.email["to_addr"] == "me@example.com"
    assert capture.email["from_addr"] == "sorvane@localhost"


@pytest.mark.parametrize(
    "level, kinds",
    [
        ("all", {"record", "balances", "email"}),
        ("summary", {"record"}),
        ("none", set()),
    ],
)
def test_each_level_writes_its_records(tmp_path, level, kinds):
    records = Records(tmp_path / "data", tmp_path / "outbox", level)
    files = records.write_run(finished())
    assert set(files) == kinds
    assert records.written == (1 if kinds else 0)
    assert (tmp_path / "outbox").exists() == (level == "all")
    if level == "none":
        assert not (tmp_path / "data").exists()


def test_the_records_of_a_run(tmp_path):
    records = Records(tmp_path / "data", tmp_path / "outbox")
    files = records.write_run(finished())
    records.write_run(finished(seed=6, outcome="Lost", final=49.0))
    records.write_run(finished())  # the same run again gets a name of its own
    with open(files["balances"], newline="") as f:
        assert list(csv.reader(f)) == [
            ["spin", "balance"],
            ["0", "100.0"],
            ["1", "99.5"],
            ["2", "110.2"],
        ]
    with open(records.runs_file, newline="") as f:
        rows = list(csv.DictReader(f))
    assert [r["run"] for r in rows] == ["seed-5", "seed-6", "seed-5-2"]
    assert rows[0] == {
        "run": "seed-5",
        "date": "22/12/2026",
        "seed": "5",
        "casino": "Talvori",
        "table": "Talvori Simulator",
        "strategy": "Sorvane",
        "base_unit": "0.1",
        "initial_balance": "100.0",
        "goal": "10.0",
        "loss_limit": "50",
        "progression": "37,2",
        "spins": "2",
        "largest_stake": "7.00",
        "final_balance": "110.2",
        "outcome": "Won",
        "stop": "goal",
        "time": "0h 10m 00s",
    }
    assert (rows[1]["seed"], rows[1]["outcome"]) == ("6", "Lost")
    msg = email.message_from_bytes(files["email"].read_bytes())
    assert (msg["From"], msg["To"]) == ("sorvane@localhost", "me@example.com")
    assert "Won" in msg["Subject"]
    body = msg.get_payload()
    assert "Final balance: 110.2 EUR" in body and "Time: 0h 10m 00s" in body


def test_a_later_session_names_a_replay_from_the_run_records_alone(tmp_path):
    for _ in range(3):  # summary: no balance files or e-mails to tell the names
        Records(tmp_path / "data", tmp_path / "outbox", "summary").write_run(finished())
    with open(tmp_path / "data" / "runs.csv", newline="") as f:
        assert [row[0] for row in csv.reader(f)] == ["run", "seed-5", "seed-5-2", "seed-5-3"]


def test_a_runs_file_of_another_layout_is_not_appended_to(tmp_path):
    (tmp_path / "data").mkdir()
    (tmp_path / "data" / "runs.csv").write_text("run,date,casino\nx,y,z\n")
    with pytest.raises(FolderError, match="another layout"):
        Records(tmp_path / "data", tmp_path / "outbox")


def test_a_folder_that_cannot_be_written_is_reported(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("")
    with pytest.raises(FolderError, match="cannot write to the data folder"):
        Records(blocker / "data", tmp_path / "outbox")
    with pytest.raises(FolderError, match="cannot write to the outbox folder"):
        Records(tmp_path / "data", blocker / "outbox")


def test_the_live_page_is_written_at_keep_alive_at_most_once_a_second(
    make_session, tmp_path, monkeypatch
):
    page = tmp_path / "live.html"
    make_session(graph_path=page, graph_marks={"goal": 110})
    now = [100.0]
    monkeypatch.setattr(G._time, "perf_counter", lambda: now[0])
    window = G.LiveGraph("Live Stats", "Sorvane", "assets/Corvello_logo.ico", 100.0)
    spins, balances = [0], [100.0]
    window.update_graph("Sorvane", spins, balances, 3.5)
    window.keep_alive()
    first = page.read_text()
    assert "http-equiv='refresh'" in first and "<svg" in first
    spins.append(1)
    balances.append(96.5)
    window.update_graph("Sorvane", spins, balances, 7.0)
    window.keep_alive()
    assert page.read_text() == first  # within the second: not written again
    now[0] += 1.5
    window.keep_alive()
    assert page.read_text() != first
    window.run()
    final = page.read_text()
    assert "refresh" not in final and "goal 110" in final and "1 spin<" in final
    assert window.stakes == {0: 3.5, 1: 7.0}


def test_the_graph_reports_each_point_to_the_session(make_session):
    session = make_session()
    window = G.LiveGraph("Live Stats", "Sorvane", "icon", 100.0)
    window.update_graph("Sorvane", [0], [100.0], 0)
    window.update_graph("Sorvane", [0, 3], [100.0, 100.0], 3.5)
    assert [(p.spin, p.engine, p.table_cents) for p in session.points] == [
        (0, 100.0, 10_000),
        (3, 100.0, 10_000),
    ]
    assert session.mismatches() == [] and session.stakes == [3.5]
