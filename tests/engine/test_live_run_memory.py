"""Long runs keep the result history bounded, and repeated runs leave no
objects behind."""

import gc
import time
import tracemalloc

import pytest
import Sorvane

from support.lean_host import lean_host
from support.live_run import play
from support.suite import SANITIZED


@pytest.fixture(autouse=True)
def no_waiting(monkeypatch):
    monkeypatch.setattr(time, "sleep", lambda s: None)


def test_result_history_stays_bounded_over_a_long_run(monkeypatch):
    spins = 20_000 if SANITIZED else 200_000
    marks = {}

    def measure(n):
        if n in (2_000, spins):
            gc.collect()
            marks[n] = tracemalloc.get_traced_memory()[0]

    monkeypatch.setattr(Sorvane, "Corvello", lean_host(spins, bet=False, on_result=measure))
    tracemalloc.start()
    try:
        play(max_loss=10**9, goal=10**9)
    finally:
        tracemalloc.stop()
    # 18k more results kept would hold at least 18k * 40 bytes of ints
    assert marks[spins] - marks[2_000] < 100_000, marks


def test_only_the_curve_grows_when_every_spin_is_bet(monkeypatch):
    spins = 5_000 if SANITIZED else 50_000
    host = lean_host(spins, bet=True, result=lambda n: 2)  # even money wins every spin
    saved = []
    host.save_balance = saved.append
    monkeypatch.setattr(Sorvane, "Corvello", host)
    play(base_unit=0.01, max_loss=10**9, goal=10**9)
    spins_list, balances = saved
    assert len(spins_list) == len(balances) == spins + 1  # one point a bet, then the end
    assert spins_list[-3:] == [spins - 2, spins - 1, spins]
    assert balances[-1] == round(1000 + spins * 0.01, 2)


class Boom(Exception):
    pass


def short_runs():
    Sorvane.Corvello = lean_host(3, bet=True)
    play(liveStats=False)
    failing = lean_host(3, bet=True)
    failing.click_at_base_unit = lambda *a: (_ for _ in ()).throw(Boom())
    failing.find_best_combination = lambda *a: {1: 1}
    Sorvane.Corvello = failing
    try:
        play(liveStats=False)
    except Boom:
        pass
    try:
        Sorvane.Sorvane_Strategy(1, 2)
    except TypeError:
        pass


# The host fixture is here only for its undo: short_runs assigns
# Sorvane.Corvello directly, and the fixture's monkeypatch puts back what it
# found there before the test.
@pytest.mark.usefixtures("host")
def test_repeated_runs_leave_nothing_behind():
    for _ in range(50):
        short_runs()
    gc.collect()
    objects = len(gc.get_objects())
    tracemalloc.start()
    before = tracemalloc.get_traced_memory()[0]
    for _ in range(300 if SANITIZED else 2000):
        short_runs()
    gc.collect()
    grown = tracemalloc.get_traced_memory()[0] - before
    tracemalloc.stop()
    assert len(gc.get_objects()) - objects < 50
    assert grown < 50_000
