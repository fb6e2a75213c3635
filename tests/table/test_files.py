"""Files written in one step: a write that does not complete leaves the old
file as it was and no temporary file next to it. The data folder's lock:
a tool waits while another holds it."""

import os
import pathlib
import subprocess
import sys
import time

import pytest

from sorvane_table.base import files
from sorvane_table.base.files import write_atomic
from support.tool import rows, tool_env


def test_text_or_bytes_replace_the_file(tmp_path):
    path = tmp_path / "page.html"
    write_atomic(path, "old\n")
    write_atomic(path, b"new\r\n")
    assert path.read_bytes() == b"new\r\n"
    write_atomic(path, "spin,balance\r\n0,100\r\n", newline="")
    assert path.read_bytes() == b"spin,balance\r\n0,100\r\n"
    assert os.listdir(tmp_path) == ["page.html"]


def test_an_interrupted_write_leaves_the_old_file_and_no_temporary_one(tmp_path, monkeypatch):
    path = tmp_path / "run.csv"
    path.write_text("old")

    def interrupted(src, dst):
        raise KeyboardInterrupt

    monkeypatch.setattr(files.os, "replace", interrupted)
    with pytest.raises(KeyboardInterrupt):
        write_atomic(path, "new")
    assert path.read_text() == "old"
    assert os.listdir(tmp_path) == ["run.csv"]


# A process that holds the data folder's lock until a line arrives on stdin.
HOLDER = """
import sys
from sorvane_table.base.files import folder_lock
with folder_lock(sys.argv[1]):
    print("held", flush=True)
    sys.stdin.readline()
"""


def lock_waiters(lock_file) -> set[int]:
    """The processes waiting for a lock of the file, as the kernel lists
    them in /proc/locks: `N: -> FLOCK ADVISORY WRITE pid major:minor:inode ...`."""
    inode = str(os.stat(lock_file).st_ino)
    waiting = set()
    for line in pathlib.Path("/proc/locks").read_text().splitlines():
        fields = line.split()
        if len(fields) > 6 and fields[1] == "->" and fields[6].rsplit(":", 1)[-1] == inode:
            waiting.add(int(fields[5]))
    return waiting


@pytest.mark.skipif(not pathlib.Path("/proc/locks").exists(), reason="the locks Linux lists")
def test_a_tool_writes_nothing_while_another_holds_the_data_folder_lock(tmp_path, start_tool):
    data = tmp_path / "table-data" / "data"
    data.mkdir(parents=True)
    lock = data / ".runs.lock"
    holder = subprocess.Popen(
        [sys.executable, "-c", HOLDER, str(lock)],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        text=True,
        env=tool_env(),
    )
    try:
        assert holder.stdout.readline() == "held\n"
        proc = start_tool("play", "--seed", "3", cwd=tmp_path)
        deadline = time.monotonic() + 60
        while proc.poll() is None and proc.pid not in lock_waiters(lock):
            assert time.monotonic() < deadline, "the tool never asked for the lock"
            time.sleep(0.02)
        assert proc.poll() is None, "the tool ended while another tool held the lock"
        assert not (data / "runs.csv").exists()
        assert [p.name for p in tmp_path.rglob("*.csv")] + list(tmp_path.rglob("*.eml")) == []
        holder.stdin.write("\n")
        holder.stdin.flush()
        assert holder.wait(timeout=30) == 0
        _, stderr = proc.communicate(timeout=60)
        assert proc.returncode == 0, stderr
        assert len(rows(data / "runs.csv")) == 2  # a header, the run
    finally:
        holder.kill()
        holder.wait()
