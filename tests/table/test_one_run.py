"""One run from its settings and its seed: the same in every process, and a
plain value that can be sent to another process."""

import dataclasses
import pickle

from sorvane_table.one_run import play_run
from sorvane_table.settings import RunSettings

SETTINGS = RunSettings(0.2, 100, 10, 50, (37.0, 2.0))


def comparable(result):
    return dataclasses.replace(result, wall_seconds=0.0)  # the one value that varies


def test_a_run_depends_only_on_its_settings_and_seed_and_travels_by_pickle(table_host):
    first, again, other = play_run(SETTINGS, 11), play_run(SETTINGS, 11), play_run(SETTINGS, 12)
    assert first.finished and first.spins > 0 and first.curve_balances
    assert comparable(first) == comparable(again)
    assert comparable(first) != comparable(other)
    assert comparable(pickle.loads(pickle.dumps(first))) == comparable(first)
