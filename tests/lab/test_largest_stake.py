"""The largest stake a live run places and its exact chance, against live
runs of the real engine on the simulated table (no run stakes more; the
share of runs that stake it lies in its 99.9 % interval), and against
closed forms."""

import pytest

from sorvane_table.model.clock import VirtualClock
from sorvane_table.runs.one_run import play_once
from sorvane_table.runs.settings import RunSettings
from sorvane_table.runs.summary import wilson
from support.suite import SANITIZED, Z999
from support.twins import largest

T, F, E = "Talvori Simulator", "French Roulette", "European Roulette"


@pytest.mark.parametrize(
    "settings, runs",
    [
        (RunSettings(0.1, 100, 10, 50, (2.0,), table=T), 400),  # 3.5, 7, 14, 28
        (RunSettings(0.1, 100, 10, 50, (2.0, 1.0), table=E), 300),  # 7 after any loss
        (RunSettings(0.5, 100, 20, 80, (2.0,), table=F), 300),
        # one loss, then 37 times the stake: 259 on the second bet
        (RunSettings(0.2, 400, 10, 300, (37.0, 2.0), table=T), 300),
    ],
    ids=str,
)
def test_largest_stake_against_live_runs(table_host, settings, runs, solver):
    odds = largest(settings, solver)
    most = round(odds.stake * 100)
    runs = max(40, runs // 4) if SANITIZED else runs
    clock = VirtualClock(start=0.0)
    stakes = []
    for seed in range(4000, 4000 + runs):
        result, _session = play_once(table_host, settings, clock, seed)
        assert result.ledger_agrees
        stakes.append(result.largest_stake_cents)
    assert max(stakes) <= most
    low, high = wilson(stakes.count(most), runs, Z999)
    assert low <= odds.chance <= high, (odds, stakes.count(most) / runs)


@pytest.mark.parametrize(
    "settings, stake, chance",
    [
        # the first stake of 35 is the largest: the next would pass the floor
        (RunSettings(1, 100, 10, 50, (2.0,)), 35.0, 1.0),
        # 35 from 200 with the goal at 201: any hit wins at once, a miss
        # (2 of 37) leaves 165, where 70 is staked (and again after a hit
        # below the peak) but never 140
        (RunSettings(1, 200, 1, 110, (2.0,)), 70.0, 2 / 37),
        # nothing is ever staked: no run bets
        (RunSettings(0, 100, 10, 50, (2.0,)), 0.0, 1.0),
    ],
    ids=str,
)
def test_largest_stake_closed_forms(settings, stake, chance, solver):
    odds = largest(settings, solver)
    assert odds.stake == stake
    assert odds.chance == pytest.approx(chance, abs=1e-15)
