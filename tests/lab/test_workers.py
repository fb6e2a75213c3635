"""The worker pool: the same results in the same order for any number of
workers, on this machine and on a real local Dask cluster; errors come back;
Ctrl-C stops every worker and keeps what finished."""

import itertools
import os
import pathlib
import signal
import subprocess
import sys
import time

import pytest

from sorvane_table.lab import workers
from support import ROOT, lab_work


@pytest.mark.parametrize("jobs", [1, 2, 3])
def test_results_come_in_the_order_of_the_items_for_any_number_of_jobs(jobs):
    results = list(workers.ordered(lab_work.slow_square, range(40), jobs=jobs))
    assert results == [v * v for v in range(40)]


def test_every_item_is_handed_back_once_with_its_position():
    pairs = list(workers.completed(lab_work.slow_square, range(30), jobs=3))
    assert sorted(pairs) == [(v, v * v) for v in range(30)]


@pytest.mark.parametrize("jobs", [1, 3])
def test_an_error_in_a_worker_reaches_the_caller(jobs):
    with pytest.raises(ArithmeticError, match="five"):
        list(workers.ordered(lab_work.fail_on_five, range(10), jobs=jobs))


def test_batches_cover_every_item_once_in_order():
    cut = list(workers.batches(iter("abcdefghij"), workers.batch_size(10, workers=2)))
    assert [pair for batch in cut for pair in batch] == list(enumerate("abcdefghij"))
    assert len(cut) > 2  # more batches than workers, for an even share


def test_items_are_taken_only_a_few_batches_ahead_of_the_workers():
    # A map over endless items starts at once and holds only the batches
    # in flight: what it has taken stays bounded while results come in.
    taken = []

    def endless():
        for value in itertools.count():
            taken.append(value)
            yield value

    results = workers.completed(lab_work.slow_square, workers.Items(endless(), 10**12), jobs=2)
    got = [next(results) for _ in range(300)]
    results.close()
    assert sorted(v for _, v in got) == sorted(p * p for p, _ in got)
    assert len(taken) < 300 + 2 * 32 * 8 + 8  # what came back and the batches in flight


@pytest.mark.parametrize("jobs", [10**30, 100_000])
def test_a_pool_has_no_more_workers_than_batches_however_many_jobs_are_asked(tmp_path, jobs):
    items = [(str(tmp_path), v) for v in range(3)]
    assert list(workers.ordered(lab_work.note_and_wait, items, jobs=jobs)) == [0, 1, 2]
    assert 1 <= len(list(tmp_path.glob("*.pid"))) <= 3


def test_a_pool_has_at_most_a_few_workers_a_processor(monkeypatch):
    monkeypatch.setattr(workers, "default_jobs", lambda: 1)  # a machine of one processor
    assert workers.most_jobs() == workers.JOBS_PER_PROCESSOR
    pids = set(workers.ordered(lab_work.pid_of, range(40), jobs=1000))
    assert 1 <= len(pids) <= workers.JOBS_PER_PROCESSOR


INTERRUPTED_MAP = f"""
import sys
sys.path[:0] = [{str(ROOT)!r}]
from support import lab_work
from sorvane_table.lab import workers
folder = sys.argv[1]
kept = []
try:
    for result in workers.ordered(lab_work.note_and_wait, [(folder, v) for v in range(2_000)],
                                  jobs=3):
        kept.append(result)
        print("result", flush=True)
except KeyboardInterrupt:
    assert kept == sorted(kept) and len(set(kept)) == len(kept)
    print("kept", len(kept), flush=True)
"""


def test_ctrl_c_stops_every_worker_and_keeps_what_finished(tmp_path):
    child = subprocess.Popen(
        [sys.executable, "-c", INTERRUPTED_MAP, str(tmp_path)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        start_new_session=True,
    )
    assert child.stdout.readline() == "result\n"  # a batch has finished
    # On a loaded machine the last worker can still be starting: Ctrl-C comes
    # once every worker is at work, as this test is about stopping them.
    deadline = time.monotonic() + 30
    while len(list(tmp_path.glob("*.pid"))) < 3 and time.monotonic() < deadline:
        time.sleep(0.02)
    os.killpg(child.pid, signal.SIGINT)  # as Ctrl-C reaches the terminal's process group
    out, err = child.communicate(timeout=30)
    assert child.returncode == 0, err
    assert int(out.split()[-1]) > 0
    pids = [int(p.stem) for p in tmp_path.glob("*.pid")]
    assert len(pids) == 3
    time.sleep(0.2)
    assert not [
        pid
        for pid in pids
        if pathlib.Path(f"/proc/{pid}").exists()
        and "zombie" not in pathlib.Path(f"/proc/{pid}/status").read_text()
    ]
    assert "Traceback" not in err  # the workers ignore Ctrl-C: the parent alone answers


def test_a_cluster_gives_what_this_machine_gives(dask_cluster):
    here = list(workers.ordered(lab_work.slow_square, range(50), jobs=2))
    on_cluster = list(
        workers.ordered(lab_work.slow_square, range(50), cluster=dask_cluster.scheduler_address)
    )
    assert on_cluster == here


def test_the_runs_of_a_worker_that_dies_are_redone_and_counted_once(dask_cluster, tmp_path):
    marker = tmp_path / "died"
    items = [(str(marker), v) for v in range(20)]
    pairs = list(
        workers.completed(lab_work.square_or_die, items, cluster=dask_cluster.scheduler_address)
    )
    assert marker.exists()  # a worker did die in the middle
    assert sorted(pairs) == [(v, v * v) for v in range(20)]


def test_no_scheduler_at_the_address_is_said_plainly(monkeypatch):
    pytest.importorskip("distributed")
    monkeypatch.setattr(workers, "CONNECT_TIMEOUT", "1s")
    with pytest.raises(workers.ClusterUnavailable, match="no Dask scheduler"):
        list(workers.completed(lab_work.slow_square, [1], cluster="tcp://127.0.0.1:9"))


@pytest.mark.parametrize("jobs", [1, 3])
def test_ordered_is_a_map_that_runs_on_the_workers(jobs):
    assert list(workers.ordered(lab_work.slow_square, range(25), jobs=jobs)) == list(
        map(lab_work.slow_square, range(25))
    )


@pytest.mark.skipif(not hasattr(os, "sched_setaffinity"), reason="no processor affinity here")
def test_the_default_pool_has_a_worker_for_each_processor_this_process_may_use():
    # A process allowed onto one processor (as under taskset or in a
    # container) gets one worker, however many processors the machine has.
    code = (
        "import os; os.sched_setaffinity(0, {min(os.sched_getaffinity(0))});"
        "from sorvane_table.lab.workers import default_jobs; print(default_jobs())"
    )
    env = dict(os.environ, PYTHONPATH=str(ROOT))
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "1"
