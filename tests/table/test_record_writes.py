"""Writing the run records when the disk fails or the tool is killed: the
file only ever holds whole rows, and every row has its balance file and
e-mail where the level asks for them. A write that fails takes that run's
records back and says how many runs are on file (exit status 5)."""

import errno
import os
import pathlib
import random
import re
import signal
import subprocess
import sys
import time

import pytest

try:
    import resource
except ImportError:  # not on Windows
    resource = None  # type: ignore[assignment]

from sorvane_table.base.errors import RecordNotWritten
from sorvane_table.commands.exits import RECORD_NOT_WRITTEN
from sorvane_table.runs.records import RUNS_HEADER, Records
from support.finished_run import finished
from support.records import csv_bytes, row_of, snapshot
from support.tool import rows, tool


def row_cut_by_a_full_disk(monkeypatch):
    """The next write takes half of what it is given, the one after it
    finds the disk full."""
    real, calls = os.write, []

    def write(fd, data):
        calls.append(fd)
        if len(calls) == 1:
            return real(fd, bytes(data[: len(data) // 2]))
        raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))

    monkeypatch.setattr(os, "write", write)


def nth_file_fails(n):
    """An I/O error as the n-th file takes its name: the balance file of a
    run is the first, its e-mail the second."""

    def plant(monkeypatch):
        real, calls = os.replace, []

        def replace(src, dst):
            calls.append(dst)
            if len(calls) == n:
                raise OSError(errno.EIO, os.strerror(errno.EIO))
            real(src, dst)

        monkeypatch.setattr(os, "replace", replace)

    return plant


@pytest.mark.parametrize(
    "level, fault, failed",
    [
        ("summary", row_cut_by_a_full_disk, "data/runs.csv: No space left on device"),
        ("all", row_cut_by_a_full_disk, "data/runs.csv: No space left on device"),
        ("all", nth_file_fails(1), "data/balances/seed-3.csv: Input/output error"),
        ("all", nth_file_fails(2), "outbox/seed-3.eml: Input/output error"),
    ],
)
def test_a_write_that_fails_takes_that_run_back(tmp_path, monkeypatch, level, fault, failed):
    records = Records(tmp_path / "data", tmp_path / "outbox", level)
    records.write_run(finished(seed=1))
    records.write_run(finished(seed=2))
    before = snapshot(tmp_path)
    with monkeypatch.context() as planted:
        fault(planted)
        with pytest.raises(RecordNotWritten) as raised:
            records.write_run(finished(seed=3))
    assert failed in str(raised.value)
    assert str(raised.value).endswith(
        "that run's records were taken back, and 2 runs of this session are recorded "
        f"whole in {records.runs_file}"
    )
    assert snapshot(tmp_path) == before and records.written == 2
    records.write_run(finished(seed=3))  # once the disk takes it again, the run goes on file
    assert [row[0] for row in rows(records.runs_file)] == ["run", "seed-1", "seed-2", "seed-3"]


@pytest.fixture
def small_disk(tmp_path):
    """mount(size): a folder on a filesystem of its own, of that size (a
    tmpfs: root on Linux only), unmounted again after the test."""
    if sys.platform != "linux" or os.geteuid() != 0:
        pytest.skip("a small filesystem of its own is mounted by root on Linux only")
    mounted = []

    def mount(size):
        disk = tmp_path / "disk"
        disk.mkdir()
        done = subprocess.run(
            ["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", str(disk)],
            capture_output=True,
            text=True,
        )
        if done.returncode:
            pytest.skip(f"cannot mount a tmpfs: {done.stderr.strip()}")
        mounted.append(disk)
        return disk

    yield mount
    for disk in mounted:
        subprocess.run(["umount", "-l", str(disk)], check=True)


# The rows already on file move where the new rows meet the end of the disk.
@pytest.mark.parametrize(
    "level, size, rows_before",
    [("summary", "16k", 0), ("summary", "16k", 7), ("summary", "16k", 30), ("all", "64k", 1)],
)
def test_a_full_disk_ends_the_runs_with_whole_rows_and_says_how_many(
    tmp_path, small_disk, level, size, rows_before
):
    disk = small_disk(size)
    done, old = play_until_refused(tmp_path, disk, level, rows_before)
    assert "No space left on device" in done.stderr
    assert_ended_with_whole_rows(done, disk, old, level, rows_before)


def file_size_limit(limit):
    """A `preexec_fn`: no file the tool writes may grow beyond `limit`
    bytes (a write over it fails, as the interpreter ignores SIGXFSZ)."""
    return lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))


@pytest.mark.skipif(resource is None, reason="file size limits are set on POSIX systems")
@pytest.mark.parametrize("limit, rows_before", [(10_000, 0), (10_067, 3), (20_011, 40)])
def test_a_file_size_limit_ends_the_runs_with_whole_rows(tmp_path, limit, rows_before):
    done, old = play_until_refused(
        tmp_path, tmp_path, "summary", rows_before, preexec_fn=file_size_limit(limit)
    )
    assert "File too large" in done.stderr
    assert_ended_with_whole_rows(done, tmp_path, old, "summary", rows_before)
    assert limit - 200 < (tmp_path / "data" / "runs.csv").stat().st_size <= limit


RECORD = pathlib.Path("out") / "data" / "runs.csv"


@pytest.mark.skipif(resource is None, reason="file size limits are set on POSIX systems")
@pytest.mark.parametrize(
    "level, kept",
    [
        ("summary", f"3 runs of this session are recorded whole in {RECORD}"),
        ("none", "no run is recorded (--records none)"),
    ],
)
def test_a_picture_the_disk_does_not_take_is_said_in_one_line(tmp_path, level, kept):
    # The rows (under 2 kB) fit, the batch's picture (over 10 kB) does not.
    done = tool(
        *("play", "--runs", "3", "--seed", "1", "--records", level, "--jobs", "1", "--out", "out"),
        cwd=tmp_path,
        preexec_fn=file_size_limit(4_000),
    )
    assert done.returncode == RECORD_NOT_WRITTEN, done.stderr
    picture = pathlib.Path("out") / "runs.html"
    assert (
        done.stderr
        == f"sorvane-table: cannot write the picture {picture}: File too large; {kept}\n"
    )
    left = sorted(p.name for p in (tmp_path / "out").iterdir())
    assert left == (["data"] if level == "summary" else [])  # no picture, nor a part of one
    if level == "summary":
        assert len(rows(tmp_path / RECORD)) == 1 + 3


def play_until_refused(tmp_path, folder, level, rows_before, preexec_fn=None):
    """A batch far larger than the folder takes, into a runs.csv that holds
    `rows_before` rows already; the tool's answer and those bytes."""
    (folder / "data").mkdir()
    old = csv_bytes(RUNS_HEADER, *(row_of(seed) for seed in range(100, 100 + rows_before)))
    (folder / "data" / "runs.csv").write_bytes(old)
    done = tool(
        *("play", "--runs", "1000", "--seed", "1", "--records", level, "--jobs", "1"),
        *("--data", str(folder / "data"), "--outbox", str(folder / "outbox"), "--out", "out"),
        cwd=tmp_path,
        preexec_fn=preexec_fn,
    )
    return done, old


def assert_ended_with_whole_rows(done, folder, old, level, rows_before):
    """Exit status 5, one line with the runs on file, and only whole rows
    after the old ones, each with its files where the level asks for them."""
    assert done.returncode == RECORD_NOT_WRITTEN, done.stderr
    assert done.stderr.count("\n") == 1
    said = re.search(r"and (\d+) runs? of this session (is|are) recorded whole", done.stderr)
    assert said, done.stderr
    new = (folder / "data" / "runs.csv").read_bytes()
    assert new.startswith(old) and new.endswith(b"\r\n")
    record = rows(folder / "data" / "runs.csv")
    assert len(record) == 1 + rows_before + int(said.group(1)) > 1 + rows_before + 3
    assert {len(row) for row in record} == {len(RUNS_HEADER)}
    if level == "all":
        assert_files_of_every_row(folder / "data", folder / "outbox", record[1 + rows_before :])


def assert_files_of_every_row(data, outbox, record):
    """Each row's balance file ends at its final balance, its e-mail says it."""
    for row in record:
        run, final = row[0], row[RUNS_HEADER.index("final_balance")]
        assert rows(data / "balances" / f"{run}.csv")[-1][1] == final, run
        assert f"Final balance: {final} " in (outbox / f"{run}.eml").read_text(), run


def file_grew(path, size, proc, deadline):
    while time.monotonic() < deadline and proc.poll() is None:
        if path.exists() and path.stat().st_size > size:
            return True
        time.sleep(0.01)
    return False


@pytest.mark.timeout(120)
def test_a_tool_killed_at_any_moment_leaves_whole_rows_with_their_files(tmp_path, start_tool):
    out = tmp_path / "same"
    runs_file = out / "data" / "runs.csv"
    rng = random.Random(25)
    for kill in range(6):
        size = runs_file.stat().st_size if runs_file.exists() else 0
        args = ("play", "--runs", "100000", "--seed", "1", "--records", "all", "--jobs", "1")
        proc = start_tool(*args, "--out", "same", cwd=tmp_path)
        if kill:  # while rows are written: some time after the first new one
            assert file_grew(runs_file, size, proc, time.monotonic() + 60), proc.poll()
            time.sleep(rng.uniform(0, 0.2))
        else:  # at any moment, maybe before the first run
            time.sleep(rng.uniform(0, 1))
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait(timeout=60)
        assert proc.returncode == -signal.SIGKILL
    done = tool(
        "play", "--runs", "3", "--seed", "1", "--records", "all", "--out", "same", cwd=tmp_path
    )
    assert done.returncode == 0, done.stderr
    assert "no line end" not in done.stderr
    assert runs_file.read_bytes().endswith(b"\r\n")
    record = rows(runs_file)
    assert record[0] == RUNS_HEADER and len(record) > 1 + 5 + 3
    assert {len(row) for row in record} == {len(RUNS_HEADER)}
    assert len({row[0] for row in record}) == len(record)
    assert_files_of_every_row(out / "data", out / "outbox", record[1:])
