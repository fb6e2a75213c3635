"""Many runs on worker processes, through the command line: the same records
and summaries for every number of jobs, and Ctrl-C that stops every worker
and keeps the runs that finished."""

import os
import pathlib
import signal
import time
import types

import pytest

from sorvane_table.commands.exits import INTERRUPTED, TERMINATED
from sorvane_table.commands.play_many import play_batch
from sorvane_table.runs.records import Records
from sorvane_table.runs.settings import RunSettings
from support.tool import rows, tool

# The lines that tell the time on this machine: how long the batch took, and
# when an e-mail was written. Everything else must not depend on the jobs.
WALL_CLOCK = "Time:"
MAIL_DATE = "Date:"


def folder_contents(folder: pathlib.Path) -> dict:
    """Every file under the folder, by its path there, its wall-clock lines
    left out."""
    out = {}
    for path in sorted(folder.rglob("*")):
        if path.is_file():
            lines = path.read_text().splitlines(True)
            out[str(path.relative_to(folder))] = [
                line
                for line in lines
                if WALL_CLOCK not in line
                and not (path.suffix == ".eml" and line.startswith(MAIL_DATE))
            ]
    return out


def without_wall_clock(stdout: str) -> list[str]:
    return [line for line in stdout.splitlines() if not line.startswith(WALL_CLOCK)]


@pytest.mark.parametrize("records", ["all", "summary"])
def test_any_number_of_jobs_gives_the_same_records_and_summary(tmp_path, records):
    seen = {}
    for jobs in ("1", "3"):
        (tmp_path / jobs).mkdir()
        done = tool(
            "play",
            "--runs",
            "24",
            "--seed",
            "11",
            "--jobs",
            jobs,
            "--records",
            records,
            "--out",
            "out",
            cwd=tmp_path / jobs,
        )
        assert done.returncode == 0, done.stderr
        seen[jobs] = without_wall_clock(done.stdout), folder_contents(tmp_path / jobs / "out")
    assert seen["1"] == seen["3"]
    lines, files = seen["3"]
    assert len(rows(tmp_path / "3" / "out" / "data" / "runs.csv")) == 25  # a header, 24 runs
    assert any(line.startswith("Win rate:") for line in lines)
    assert (len([f for f in files if f.startswith("outbox")]) == 24) == (records == "all")


def test_json_summary_is_the_same_for_any_number_of_jobs(tmp_path):
    docs = [
        tool(
            "play",
            "--runs",
            "30",
            "--seed",
            "2",
            "--jobs",
            jobs,
            "--records",
            "none",
            "--json",
            cwd=tmp_path,
        ).stdout
        for jobs in ("1", "3")
    ]
    assert docs[0] == docs[1] and '"runs": 30' in docs[0]


def descendants(pid: int) -> set[int]:
    """Process ids of every process below `pid`, as /proc has them now."""
    parents = {}
    for status in pathlib.Path("/proc").glob("[0-9]*/status"):
        try:
            fields = dict(
                line.split(":\t", 1) for line in status.read_text().splitlines() if ":\t" in line
            )
        except OSError:
            continue
        parents[int(fields["Pid"])] = int(fields["PPid"].strip())
    below, grew = set(), True
    while grew:
        new = {p for p, parent in parents.items() if (parent == pid or parent in below)}
        grew = not new <= below
        below |= new
    return below


def alive(pid: int) -> bool:
    try:
        state = pathlib.Path(f"/proc/{pid}/stat").read_text().split(")")[-1].split()[0]
    except OSError:
        return False
    return state != "Z"


def playing_many_runs(tmp_path, start_tool):
    """A tool playing a long batch on three workers, once it has recorded a
    few runs (or after a minute), and its record."""
    proc = start_tool("play", "--runs", "100000", "--seed", "1", "--jobs", "3", cwd=tmp_path)
    runs_file = tmp_path / "table-data" / "data" / "runs.csv"
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if runs_file.exists() and len(rows(runs_file)) > 5:
            break
        time.sleep(0.05)
    return proc, runs_file


# Waits of its own (up to a minute for the runs, another for the end) on a
# loaded machine: the test's timeout leaves room for them to speak first.
@pytest.mark.timeout(180)
def test_ctrl_c_stops_every_worker_and_keeps_the_finished_runs(tmp_path, start_tool):
    proc, runs_file = playing_many_runs(tmp_path, start_tool)
    workers = descendants(proc.pid)
    assert len(workers) >= 3  # the three workers (and the server they start from)
    proc.send_signal(signal.SIGINT)
    stdout, stderr = proc.communicate(timeout=60)
    assert proc.returncode == 130, stderr
    assert "Traceback" not in stderr
    finished = int(stdout.split("Interrupted: ")[1].split()[0])
    assert finished >= 5 and len(rows(runs_file)) - 1 == finished
    time.sleep(0.5)
    assert [pid for pid in workers if alive(pid)] == []
    assert "the records written so far are kept" in stderr


def end_twice_with_ctrl_c(proc):
    """Two Ctrl-Cs a millisecond apart, as a terminal delivers them."""
    os.killpg(proc.pid, signal.SIGINT)
    time.sleep(0.001)
    os.killpg(proc.pid, signal.SIGINT)


# How the tool is ended, and the exit statuses it may end with. Two Ctrl-Cs
# may both come after the tool's own exit handlers, when the interpreter's
# last steps take the second one as the system does: a SIGINT. SIGTERM
# stops the tool as Ctrl-C does, sent to it alone (kill) or to its group
# (a service manager), which the workers then ignore as they ignore Ctrl-C.
ENDINGS = {
    "two Ctrl-Cs": (end_twice_with_ctrl_c, (INTERRUPTED, -signal.SIGINT)),
    "SIGTERM": (lambda proc: proc.send_signal(signal.SIGTERM), (TERMINATED,)),
    "SIGTERM to the group": (lambda proc: os.killpg(proc.pid, signal.SIGTERM), (TERMINATED,)),
    "SIGKILL": (lambda proc: proc.send_signal(signal.SIGKILL), (-signal.SIGKILL,)),
}


# Waits of its own (up to a minute for the runs, another for the end) on a
# loaded machine: the test's timeout leaves room for them to speak first.
@pytest.mark.timeout(180)
@pytest.mark.parametrize("ending", ENDINGS)
def test_no_worker_outlives_the_tool_however_it_ends(tmp_path, start_tool, ending):
    end, statuses = ENDINGS[ending]
    proc, runs_file = playing_many_runs(tmp_path, start_tool)
    started = descendants(proc.pid)  # the workers, their server, multiprocessing's tracker
    assert len(started) >= 3
    end(proc)
    # The workers share the tool's stdout and stderr: these end with the last of them.
    stdout, stderr = proc.communicate(timeout=60)
    assert proc.returncode in statuses, stderr
    # Nothing but the tool's own lines, nothing from a process it left.
    assert [line for line in stderr.splitlines() if not line.startswith("sorvane-table: ")] == []
    if proc.returncode == TERMINATED:  # the runs that finished are counted and kept
        finished = int(stdout.split("Interrupted: ")[1].split()[0])
        assert finished >= 5 and len(rows(runs_file)) - 1 == finished
    deadline = time.monotonic() + 30
    while [pid for pid in started if alive(pid)] and time.monotonic() < deadline:
        time.sleep(0.05)
    assert [pid for pid in started if alive(pid)] == []


class InterruptedWhileFiling(Records):
    """Records whose third row is followed at once by a Ctrl-C, the moment
    where a run could be on file without being counted."""

    def _row(self, result, run_id):
        path = super()._row(result, run_id)
        if self.written == 2:  # counted after the row is written
            signal.raise_signal(signal.SIGINT)
        return path


def test_ctrl_c_while_a_record_is_written_counts_that_run(tmp_path, table_host, capsys):
    records = InterruptedWhileFiling(tmp_path / "data", tmp_path / "outbox", "summary")
    args = types.SimpleNamespace(json=False, runs=10)
    code = play_batch(RunSettings(0.2, 100, 10, 50, (37.0, 2.0)), 5, records, tmp_path, args)
    assert code == INTERRUPTED
    assert "Interrupted: 3 of 10 runs finished" in capsys.readouterr().out
    assert len(rows(records.runs_file)) == 4  # a header, three runs
