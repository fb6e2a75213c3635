"""Which solver answers: the dispatch between the native kernel and the
SciPy reference, shown with stand-in kernels, and the twin comparison that
every lab test makes of the kernel's answers."""

import dataclasses
import sys
import types

import pytest

from sorvane_table import lab
from sorvane_table.base.errors import KernelDeclines, TooManyStates
from sorvane_table.lab import solvers
from sorvane_table.lab.engine_chain import engine_scheme_odds
from sorvane_table.lab.largest_stake import largest_stake_odds
from sorvane_table.lab.live_chain import live_odds
from sorvane_table.runs.settings import RunSettings
from support.twins import assert_twins

SETTINGS = RunSettings(0.5, 100, 20, 80, (2.0,))
ARGS = (0.1, 100, 10, 50)


def stand_in(**functions):
    return types.SimpleNamespace(**functions)


def declines(*args, **kwargs):
    raise KernelDeclines("an int base unit: Python's own arithmetic answers")


@pytest.fixture
def kernel(monkeypatch):
    """Installs a stand-in kernel module."""

    def install(module):
        monkeypatch.setattr(solvers, "kernel", lambda: module)

    return install


def test_without_the_kernel_auto_is_the_reference_and_native_says_why(monkeypatch):
    # None in sys.modules makes the import fail, as where the kernel is not built
    monkeypatch.setitem(sys.modules, "sorvane_table.lab.native_chain", None)
    monkeypatch.delattr(lab, "native_chain", raising=False)
    with pytest.raises(KernelDeclines, match="the native chain kernel is not built"):
        live_odds(SETTINGS, solver="native")
    auto, reference = live_odds(SETTINGS), live_odds(SETTINGS, solver="reference")
    assert auto == reference and auto.final_balances and auto.stops


@pytest.mark.parametrize("solver", ["auto", "native"])
def test_the_kernel_answers_where_it_can(kernel, solver):
    reference = live_odds(SETTINGS, solver="reference")
    answer = dataclasses.replace(reference, states=12345)
    seen = []

    def odds(settings, *, max_states, status):
        seen.append((settings, max_states, status))
        return answer

    kernel(stand_in(live_odds=odds))
    assert live_odds(SETTINGS, max_states=777, solver=solver) is answer
    assert seen == [(SETTINGS, 777, None)]


def test_auto_asks_the_reference_where_the_kernel_declines(kernel):
    kernel(stand_in(live_odds=declines, engine_scheme_odds=declines))
    assert live_odds(SETTINGS) == live_odds(SETTINGS, solver="reference")
    assert engine_scheme_odds(*ARGS) == engine_scheme_odds(*ARGS, solver="reference")
    with pytest.raises(KernelDeclines, match="an int base unit"):
        live_odds(SETTINGS, solver="native")
    with pytest.raises(KernelDeclines, match="an int base unit"):
        engine_scheme_odds(*ARGS, solver="native")


def test_a_kernel_without_a_function_declines_it(kernel):
    kernel(stand_in())
    assert largest_stake_odds(SETTINGS) == largest_stake_odds(SETTINGS, solver="reference")
    with pytest.raises(KernelDeclines, match="no largest_stake_odds"):
        largest_stake_odds(SETTINGS, solver="native")


def test_a_kernel_refusal_is_the_answer(kernel):
    def too_many(*args, **kwargs):
        raise TooManyStates("the chain has more than 100,000,000 states")

    kernel(stand_in(live_odds=too_many))
    # the reference, with a lower limit, is not asked again
    with pytest.raises(TooManyStates, match="100,000,000"):
        live_odds(SETTINGS)


def test_an_unknown_solver_is_refused():
    with pytest.raises(ValueError, match="auto, native, reference"):
        live_odds(SETTINGS, solver="scipy")


def test_twins_must_agree_in_every_field():
    odds = live_odds(SETTINGS, solver="reference")
    assert_twins(dataclasses.replace(odds, won=odds.won + 1e-13), odds)
    for change in (
        {"won": odds.won + 1e-10},
        {"states": odds.states + 1},
        {"expected_final": odds.expected_final * (1 + 1e-10)},
        {"final_balances": odds.final_balances[:-1]},
        {
            "final_balances": ((odds.final_balances[0][0] + 0.01, odds.final_balances[0][1]),)
            + odds.final_balances[1:]
        },
        {"stops": {**odds.stops, "goal": odds.stops["goal"] + 1e-9}},
    ):
        with pytest.raises(AssertionError):
            assert_twins(dataclasses.replace(odds, **change), odds)
