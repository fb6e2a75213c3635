"""Thousands of calls, errors included, leave no objects or memory behind."""

import contextlib
import gc
import random
import tracemalloc
from fractions import Fraction

import pytest
import Sorvane

from support.leakcheck import Discard


def calls(host):
    host.answer_with("get_base_units", lambda *a: [5, 10, 500])

    class Undecided:
        def __bool__(self):
            raise ValueError("cannot tell")

    return [
        lambda: Sorvane.Sorvane_Simulator(1, 100, 10, 100),
        lambda: Sorvane.Sorvane_Simulator(1.5, 100.0, 10, 100),
        lambda: Sorvane.Sorvane_Simulator(2**40, 2**62, 2**45, 2**46),
        lambda: Sorvane.Sorvane_Simulator(Fraction(1), 100, 10, 100),
        lambda: Sorvane.Sorvane_Simulator(1, 100, "10", 100),
        lambda: Sorvane.Sorvane_Simulator(1, 2, 3),
        lambda: Sorvane.Sorvane_Simulator(0, 100, 10, 100),
        lambda: Sorvane.Sorvane_Percentage(10, 100, 10, 100, "u", True),
        lambda: Sorvane.Sorvane_Percentage(10, 100, "10", 100, "u", True),
        lambda: Sorvane.Sorvane_Percentage(10, 100, 10, 100, "u", Undecided()),
        lambda: Sorvane.Sorvane_Optimal_Base_Unit("c", "t", "EUR", 100, 20, 100, "u"),
        lambda: Sorvane.Sorvane_Optimal_Base_Unit("c", "t", "EUR", 100, "x", 100, "u"),
    ]


def run_all(functions, times):
    with contextlib.redirect_stdout(Discard()):
        for _ in range(times):
            for f in functions:
                try:
                    f()
                except (TypeError, ValueError):
                    pass


def test_repeated_calls_do_not_grow_objects_or_memory(host):
    functions = calls(host)
    random.seed(1)

    def traced_growth():
        """Objects and traced bytes that 300 rounds of every call leave."""
        host.calls.clear()
        gc.collect()
        objects, (before, _) = len(gc.get_objects()), tracemalloc.get_traced_memory()
        run_all(functions, 300)
        host.calls.clear()
        gc.collect()
        return len(gc.get_objects()) - objects, tracemalloc.get_traced_memory()[0] - before

    # The warm-up runs traced too: the interpreter's free lists fill up with
    # traced blocks and would otherwise look like growth.
    tracemalloc.start()
    try:
        run_all(functions, 300)
        growth = [traced_growth() for _ in range(3)]
    finally:
        tracemalloc.stop()
    # A leak grows in every round; a block the interpreter takes once (a
    # larger stack, a cache) shows in one round only.
    assert min(objects for objects, _ in growth) < 100, growth
    assert min(grown for _, grown in growth) < 16 * 1024, growth


@pytest.mark.parametrize("make_random", [lambda: random, lambda: random.Random(3)])
def test_the_generator_state_objects_are_released(monkeypatch, make_random):
    monkeypatch.setattr(Sorvane, "random", make_random())
    Sorvane.Sorvane_Percentage(10, 100, 10, 100, "u", True)
    gc.collect()
    tuples = sum(1 for o in gc.get_objects() if type(o) is tuple and len(o) == 625)
    for _ in range(200):
        Sorvane.Sorvane_Percentage(10, 100, 10, 100, "u", True)
    gc.collect()
    assert sum(1 for o in gc.get_objects() if type(o) is tuple and len(o) == 625) <= tuples
