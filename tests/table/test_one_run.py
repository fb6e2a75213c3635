"""One run from its settings and its seed: the same in every process, and a
plain value that can be sent to another process; and the seeds of the runs of
a session."""

import concurrent.futures
import dataclasses
import pickle
import sys

import pytest

from sorvane_table.runs.one_run import play_run
from sorvane_table.runs.seeds import run_seeds
from sorvane_table.runs.settings import RunSettings

SETTINGS = RunSettings(0.2, 100, 10, 50, (37.0, 2.0))


def comparable(result):
    return dataclasses.replace(result, wall_seconds=0.0)  # the one value that varies


def test_a_run_depends_only_on_its_settings_and_seed_and_travels_by_pickle(table_host):
    first, again, other = play_run(SETTINGS, 11), play_run(SETTINGS, 11), play_run(SETTINGS, 12)
    assert first.finished and first.spins > 0 and first.curve_balances
    assert comparable(first) == comparable(again)
    assert comparable(first) != comparable(other)
    assert comparable(pickle.loads(pickle.dumps(first))) == comparable(first)


def test_runs_in_threads_of_one_process_give_what_they_give_one_by_one(table_host):
    # As in a Dask worker with several threads: the runs take turns at the
    # host, however often the threads switch.
    seeds = range(1, 9)
    switch = sys.getswitchinterval()
    sys.setswitchinterval(1e-5)
    try:
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            in_threads = list(pool.map(lambda seed: play_run(SETTINGS, seed), seeds))
    finally:
        sys.setswitchinterval(switch)
    assert all(r.finished and r.ledger_agrees for r in in_threads)
    assert [comparable(r) for r in in_threads] == [comparable(play_run(SETTINGS, s)) for s in seeds]


@pytest.mark.parametrize(
    "first, second", [(5, 6), (6, 5), (0, 1), (1, 2), (999_998, 999_999), (7, 1007), (1, 10**6)]
)
def test_the_runs_of_two_sessions_share_no_seed(first, second):
    # Session seeds lie below 10**6 (new_session_seed): neighbours and seeds
    # a run count apart give runs of their own.
    a, b = run_seeds(first, 1000), run_seeds(second, 1000)
    assert a[0] == first and len(set(a)) == len(set(b)) == 1000
    assert set(a).isdisjoint(b)
