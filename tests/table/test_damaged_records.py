"""A data folder whose run records or lock are damaged, met by the tool as a
user starts it: damage that new rows could not follow safely is refused
before the first run, in one line naming the file and the line, and nothing
is written; a last line cut short is kept, and the new rows follow it on
lines of their own."""

import os
import stat

import pytest

from sorvane_table.runs.records import RUNS_HEADER
from support.records import ROW, csv_bytes, snapshot
from support.tool import as_plain_user, rows, tool

WHOLE = csv_bytes(RUNS_HEADER, ROW)


def records_file(content: bytes):
    return lambda data: (data / "runs.csv").write_bytes(content)


def unreadable(data):
    (data / "runs.csv").write_bytes(WHOLE)
    (data / "runs.csv").chmod(0)


def read_only(data):
    (data / "runs.csv").write_bytes(WHOLE)
    (data / "runs.csv").chmod(stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)


def fifo(path):
    return lambda data: os.mkfifo(data / path)


def link(path, target):
    return lambda data: os.symlink(target, data / path)


@pytest.mark.parametrize(
    "make, says",
    [
        (
            records_file(WHOLE + b'seed-2,"22/12/2026,2,Talvori\r\nseed-3,x\r\n'),
            "runs.csv line 3 opens a quoted field",
        ),
        (
            records_file(WHOLE + b"seed-2,Talv\xf6ri\r\n"),
            "runs.csv line 3 holds bytes that are not UTF-8",
        ),
        (
            records_file(WHOLE + csv_bytes(["seed-2", "x" * 200_000])),
            "runs.csv line 3 cannot be read as CSV (field larger",
        ),
        (unreadable, "cannot read the run records"),
        (read_only, "cannot write to the run records"),
        (link("runs.csv", "/dev/null"), "runs.csv is a character device, not a file"),
        (fifo("runs.csv"), "runs.csv is a named pipe, not a file"),
        (lambda data: (data / ".runs.lock").mkdir(), ".runs.lock is a folder, not a file"),
        (fifo(".runs.lock"), ".runs.lock is a named pipe, not a file"),
        (link(".runs.lock", ".runs.lock"), ".runs.lock is a symbolic link, not a file"),
        (link(".runs.lock", "elsewhere/lock"), ".runs.lock is a symbolic link, not a file"),
        (link(".runs.lock", "lock-target"), ".runs.lock is a symbolic link, not a file"),
        (link(".runs.lock", "/dev/null"), ".runs.lock is a symbolic link, not a file"),
    ],
    ids=[
        "open quote",
        "not UTF-8",
        "field over the limit",
        "unreadable",
        "read-only",
        "records are /dev/null",
        "records are a FIFO",
        "lock is a folder",
        "lock is a FIFO",
        "lock is a symlink loop",
        "lock is a symlink into a missing folder",
        "lock is a dangling symlink",
        "lock is a symlink to a device",
    ],
)
def test_damage_is_refused_before_the_first_run_and_nothing_is_written(tmp_path, make, says):
    data = tmp_path / "table-data" / "data"
    data.mkdir(parents=True)
    make(data)
    before = snapshot(tmp_path)
    args = ("play", "--runs", "2", "--seed", "3", "--records", "all")
    done = tool(*args, cwd=tmp_path, preexec_fn=as_plain_user())
    assert done.returncode == 2, done.stderr
    assert done.stderr.startswith("sorvane-table: ") and says in done.stderr, done.stderr
    assert done.stderr.count("\n") == 1 and done.stdout == ""
    assert snapshot(tmp_path) == before


@pytest.mark.parametrize(
    "tail, cut_line",
    [
        (b"seed-2,22/12/2026,2,Talv", 3),  # cut in the middle of a field
        (b'seed-2,22/12/2026,2,"Talv"', 3),  # cut after a quoted field
        (csv_bytes(ROW)[:-1], None),  # cut between the two characters of a line end
    ],
)
def test_new_rows_start_on_a_line_of_their_own_after_a_cut_last_line(tmp_path, tail, cut_line):
    data = tmp_path / "table-data" / "data"
    data.mkdir(parents=True)
    old = WHOLE + tail
    (data / "runs.csv").write_bytes(old)
    done = tool("play", "--runs", "2", "--seed", "3", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    warned = [line for line in done.stderr.splitlines() if "no line end" in line]
    if cut_line is None:
        assert warned == []
    else:
        assert len(warned) == 1 and f"line {cut_line} of table-data/data/runs.csv" in warned[0]
    new = (data / "runs.csv").read_bytes()
    assert new.startswith(old)
    got = rows(data / "runs.csv")
    assert got[:2] == [RUNS_HEADER, ROW] and len(got) == 5
    assert [len(row) for row in got[3:]] == [len(RUNS_HEADER)] * 2
    assert got[3][0] == "seed-3" and got[4][2] != "3"
