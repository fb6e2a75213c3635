"""Sorvane_Optimal_Base_Unit: the host's base units, the admission bounds,
the first best estimate, and the errors of the plain algorithm."""

import random

import pytest
import Sorvane

from sorvane_table.lab.figures import admitted
from support.simcheck import oracle_namespace, outcome, same_result, side_by_side

WAIT = "Please wait while calculating the optimal base unit ...\n"


@pytest.fixture
def estimates(monkeypatch):
    """Replaces Sorvane_Percentage by a table of answers; records the calls."""
    calls = []

    def install(table):
        def fake(base_unit, initial_balance, goal, max_loss, username, already_checked):
            calls.append((base_unit, initial_balance, goal, max_loss, username, already_checked))
            return table[base_unit]

        monkeypatch.setattr(Sorvane, "Sorvane_Percentage", fake)
        return calls

    return install


def optimal(ib=1000, goal=500, ml=1000):
    return Sorvane.Sorvane_Optimal_Base_Unit("casino", "table", "EUR", ib, goal, ml, "user")


def plain_optimal(ib=1000, goal=500, ml=1000, estimates=None):
    """The plain algorithm on the same host; with `estimates`, its
    Sorvane_Percentage answers from that table."""
    ns = oracle_namespace(corvello=Sorvane.Corvello)
    if estimates is not None:
        ns.Sorvane_Percentage = lambda b, *rest: estimates[b]
    return ns.Sorvane_Optimal_Base_Unit("casino", "table", "EUR", ib, goal, ml, "user")


def test_the_first_best_estimate_wins(host, estimates):
    host.answer_with("get_base_units", lambda *a: [1, 2, 5])
    calls = estimates({1: 40.1, 2: 55.3, 5: 55.3})
    assert optimal() == (2, 55.3)
    assert calls == [(b, 1000, 500, 1000, "user", True) for b in (1, 2, 5)]
    assert [c.args for c in host.calls_to("get_base_units")] == [("casino", "table", "EUR")]


@pytest.mark.parametrize(
    "units, bounds, simulated",
    [
        ([1, 50], (1000, 20, 1000), [1]),  # 50 > goal
        ([1, 50], (40, 500, 1000), [1]),  # 50 > initial_balance
        ([1, 50], (1000, 500, 30), [1]),  # 50 > max_loss
        ([20, 40, 30], (40, 30, 20), [20]),  # equal to a bound is admitted
        ([30, 40], (40, 30, 30), [30]),
        # each bound alone, the unit at it and a cent above it
        ([20, 20.01], (1000, 20, 1000), [20]),  # goal
        ([20, 20.01], (20, 500, 1000), [20]),  # initial_balance
        ([20, 20.01], (1000, 500, 20), [20]),  # max_loss
        ([0.5, 0.51], (0.5, 0.5, 0.5), [0.5]),  # all three
    ],
)
def test_base_units_beyond_a_bound_get_zero_without_simulating(
    host, estimates, units, bounds, simulated
):
    host.answer_with("get_base_units", lambda *a: units)
    calls = estimates({u: 10.0 for u in units})
    assert optimal(*bounds) == (simulated[0], 10.0)
    assert [c[0] for c in calls] == simulated
    # the table tool's copy of the rule, which odds labels the units with
    assert [u for u in units if admitted(u, *bounds)] == simulated


def test_when_nothing_is_admitted_the_first_base_unit_is_returned_with_zero(host, estimates):
    host.answer_with("get_base_units", lambda *a: (600, 700))
    calls = estimates({})
    assert optimal() == (600, 0.0)
    assert calls == []


def test_an_admitted_zero_estimate_ties_with_the_rejected_ones(host, estimates):
    host.answer_with("get_base_units", lambda *a: [900, 2, 5])
    estimates({2: 0.0, 5: 0.0})
    result = optimal()
    assert result == (900, 0.0) and type(result[1]) is float


def test_the_waiting_line_is_printed_once_and_percentage_prints_nothing(host, capsys):
    host.answer_with("get_base_units", lambda *a: [5, 10, 25])
    random.seed(3)
    optimal(200, 30, 200)
    assert capsys.readouterr().out == WAIT


@pytest.mark.parametrize("units", [[], (), 5, ["1"], [1, None], [1, 1j]])
def test_unusable_answers_raise_the_errors_of_the_plain_algorithm(host, estimates, units):
    host.answer_with("get_base_units", lambda *a: units)
    table = {1: 5.0}
    estimates(table)
    mine = outcome(optimal)
    theirs = outcome(lambda: plain_optimal(estimates=table))
    assert mine[0] == "raised" and same_result(mine, theirs)


def test_a_generator_fails_at_the_indexing_after_all_estimates(host, estimates, capsys):
    host.answer_with("get_base_units", lambda *a: (u for u in [1, 2, 5]))
    calls = estimates({1: 1.0, 2: 2.0, 5: 3.0})
    with pytest.raises(TypeError, match="'generator' object is not subscriptable"):
        optimal()
    assert len(calls) == 3
    assert capsys.readouterr().out == WAIT


@pytest.mark.parametrize(
    "table",
    [
        {1: float("nan"), 2: 5.0},
        {1: 5.0, 2: float("nan")},
        {1: 3, 2: 3.0},
        {1: True, 2: 1},
    ],
    ids=["nan-first", "nan-second", "int-and-float", "bool-and-int"],
)
def test_nan_and_odd_estimates_are_compared_as_max_and_index_do(host, estimates, table):
    host.answer_with("get_base_units", lambda *a: [1, 2])
    estimates(table)
    mine = outcome(optimal)
    theirs = outcome(lambda: plain_optimal(estimates=table))
    assert same_result(mine, theirs), (mine, theirs)


@pytest.mark.parametrize(
    "units, bounds",
    [
        ([0.5, 1, 2, 5, 10, 25], (200, 50, 200)),
        ([1, 2.5, 5, 10], (100, 20, 100)),
        ([0, 5, 5.0], (100, 10, 100)),
    ],
)
@pytest.mark.parametrize("seed", [0, 42])
def test_the_search_matches_the_plain_algorithm(host, units, bounds, seed):
    host.answer_with("get_base_units", lambda *a: list(units))
    mine, theirs, mine_next, theirs_next = side_by_side(
        seed, lambda: optimal(*bounds), lambda: plain_optimal(*bounds)
    )
    assert mine[0] == "returned", mine
    assert same_result(mine, theirs), (mine, theirs)
    assert mine_next == theirs_next, "generator state differs"


def test_host_failures_propagate(host):
    host.fail("get_base_units", ConnectionError("table closed"))
    with pytest.raises(ConnectionError, match="table closed"):
        optimal()
