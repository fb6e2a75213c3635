"""What the stand-in host keeps of a run: balance files, run records, e-mails
in the outbox, and the live statistics page."""

import csv
import email

import pytest

from table_fixtures import corvello as C, live_graph as G

from sorvane_table.records import FolderError, Records


@pytest.fixture
def records(tmp_path):
    rec = Records(tmp_path / "data", tmp_path / "outbox")
    rec.begin_run("run-1")
    return rec


def test_the_two_save_balance_calls_make_one_curve_file(make_session, records):
    make_session(records=records)
    C.save_balance([0, 1, 2])
    C.save_balance([100.0, 99.5, 101.25])
    with open(records.written["balances"], newline="") as f:
        assert list(csv.reader(f)) == [["spin", "balance"], ["0", "100.0"], ["1", "99.5"],
                                       ["2", "101.25"]]


def test_save_data_appends_rows_under_one_header(make_session, records):
    session = make_session(records=records)
    row = ["22/12/2026", "Talvori", "Sorvane", 0.1, 100.0, 10.0, 110.2, "Won", "0h 10m 00s"]
    C.save_data(row)
    records.begin_run("run-2")
    C.save_data(row[:7] + ["Lost", "0h 01m 00s"])
    with open(records.runs_file, newline="") as f:
        rows = list(csv.reader(f))
    assert rows[0][0] == "run" and len(rows) == 3
    assert rows[1] == ["run-1", "22/12/2026", "Talvori", "Sorvane", "0.1", "100.0", "10.0",
                       "110.2", "Won", "0h 10m 00s"]
    assert rows[2][8] == "Lost"
    assert session.saved_record[7] == "Lost"


def test_send_email_writes_the_message_to_the_outbox(make_session, records):
    make_session(records=records)
    C.send_email("Talvori", "Talvori Simulator", "me@example.com", "Won", "EUR", 0.1, 100.0,
                 110.2, 10.0, "0h 10m 00s", "Sorvane", from_addr="sorvane@localhost")
    path = records.written["email"]
    assert path.parent == records.outbox_dir
    msg = email.message_from_bytes(path.read_bytes())
    assert (msg["From"], msg["To"]) == ("sorvane@localhost", "me@example.com")
    assert "Won" in msg["Subject"]
    body = msg.get_payload()
    assert "Final balance: 110.2 EUR" in body and "Time: 0h 10m 00s" in body


def test_a_folder_that_cannot_be_written_is_reported(tmp_path):
    blocker = tmp_path / "file"
    blocker.write_text("")
    with pytest.raises(FolderError, match="cannot write to the data folder"):
        Records(blocker / "data", tmp_path / "outbox")
    with pytest.raises(FolderError, match="cannot write to the outbox folder"):
        Records(tmp_path / "data", blocker / "outbox")


def test_nothing_is_kept_without_records(make_session):
    session = make_session(records=None)
    C.save_balance([0])
    C.save_balance([1])
    C.save_data(list(range(9)))
    assert session.saved_record == list(range(9))


def test_the_live_page_is_written_at_keep_alive_at_most_once_a_second(make_session, tmp_path,
                                                                       monkeypatch):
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
        (0, 100.0, 10_000), (3, 100.0, 10_000)]
    assert session.mismatches() == [] and session.stakes == [3.5]
