"""`--cluster` on a real Dask cluster started here (a scheduler and two
worker processes on loopback): the same results as this machine gives, also
when a worker dies in the middle of the runs."""

import json
import os
import signal
import time

import pytest

from support.tool import tool

PLAY = ("play", "--runs", "40", "--seed", "4", "--records", "none", "--json")


def test_play_on_the_cluster_gives_what_this_machine_gives(dask_cluster, tmp_path):
    here = tool(*PLAY, "--jobs", "1", cwd=tmp_path)
    there = tool(*PLAY, "--cluster", dask_cluster.scheduler_address, cwd=tmp_path)
    assert there.returncode == 0, there.stderr
    assert there.stdout == here.stdout


def test_a_sweep_on_the_cluster_writes_what_this_machine_writes(dask_cluster, tmp_path):
    grid = ("sweep", "--base-unit", "0.1,0.2", "--runs", "10", "--seed", "3")
    assert tool(*grid, "--jobs", "1", "--out", "here", cwd=tmp_path).returncode == 0
    done = tool(*grid, "--cluster", dask_cluster.scheduler_address, "--out", "there", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    for name in ("sweep.csv", "sweep.json", "sweep.html"):
        assert (tmp_path / "there" / name).read_text() == (tmp_path / "here" / name).read_text()


def test_the_runs_of_a_worker_killed_mid_run_are_played_again_and_counted_once(
    dask_cluster, tmp_path, start_tool
):
    distributed = pytest.importorskip("distributed")
    runs = ("play", "--runs", "600", "--seed", "9", "--records", "none", "--json")
    proc = start_tool(*runs, "--cluster", dask_cluster.scheduler_address, cwd=tmp_path)
    with distributed.Client(dask_cluster.scheduler_address, set_as_default=False) as client:
        deadline = time.monotonic() + 60
        busy = []
        while not busy and time.monotonic() < deadline:
            busy = [w for w, tasks in client.processing().items() if tasks]
            time.sleep(0.02)
        assert busy, "the cluster never got the runs"
        pid = client.run(os.getpid, workers=busy[:1])[busy[0]]
        os.kill(pid, signal.SIGKILL)
    stdout, stderr = proc.communicate(timeout=300)
    assert proc.returncode == 0, stderr
    here = tool(*runs, "--jobs", "2", cwd=tmp_path)
    assert json.loads(stdout) == json.loads(here.stdout)
    assert json.loads(stdout)["runs"] == 600


def test_no_scheduler_at_the_address_is_said_in_one_line(tmp_path):
    pytest.importorskip("distributed")
    done = tool("play", "--runs", "2", "--cluster", "tcp://127.0.0.1:9", cwd=tmp_path)
    assert done.returncode == 2 and "no Dask scheduler answers" in done.stderr
    assert "Traceback" not in done.stderr


@pytest.mark.parametrize(
    "command",
    [
        ("play", "--runs", "2"),
        ("sweep", "--runs", "2"),
        ("odds", "--runs", "2"),
    ],
)
def test_workers_without_the_plug_in_are_said_before_anything_is_played(
    bare_dask_cluster, tmp_path, command
):
    done = tool(*command, "--cluster", bare_dask_cluster.scheduler_address, cwd=tmp_path)
    assert done.returncode == 2, done.stderr
    assert done.stdout == "" and done.stderr.count("\n") == 1, done.stderr
    assert "cannot play the runs (No module named 'sorvane_table')" in done.stderr
    assert "install the plug-in on every worker, pip install 'sorvane-plugin[cluster]'" in (
        done.stderr
    )
    assert list(tmp_path.iterdir()) == []


def test_a_single_run_with_a_cluster_is_played_here_and_said(tmp_path):
    done = tool("play", "--seed", "3", "--cluster", "tcp://127.0.0.1:9", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert "a single run is played on this machine, not on the cluster" in done.stderr
