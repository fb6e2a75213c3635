"""The exact chance of the engine's simulated scheme, against the engine's
own simulated runs (a Monte Carlo of a million runs of the native module) and
against closed forms."""

import math
import random
from fractions import Fraction

import numpy as np
import pytest
import Sorvane

from sorvane_table.base.errors import TooManyStates
from sorvane_table.lab.engine_chain import engine_scheme_chance, engine_scheme_odds
from sorvane_table.runs.summary import wilson
from support.suite import SANITIZED, Z999
from support.twins import scheme

# A million runs natively take about a second; under the sanitizers the
# module is far slower, so fewer runs give a wider (still 99.9 %) interval.
ESTIMATES = 100 if SANITIZED else 1000  # calls of Sorvane_Percentage, 1000 runs each

W = Fraction(13, 37)  # a spin wins
L = 1 - W


@pytest.fixture
def seeded_random():
    state = random.getstate()
    random.seed(20261224)
    yield
    random.setstate(state)


def monte_carlo(args):
    """Count of "yes" among ESTIMATES * 1000 runs of the module."""
    count = 0
    for _ in range(ESTIMATES):
        pct = Sorvane.Sorvane_Percentage(*args, "lab", True)
        count += round(pct * 10)  # the estimate is count * 100 / 1000
    return count, ESTIMATES * 1000


@pytest.mark.parametrize(
    "args",
    [
        (0.1, 100, 10, 50),  # the defaults: a float base unit, int amounts
        (1, 100, 10, 50),  # all ints: the balance stays an int
        (0.2, 100, 10, 50),
        (0.5, 100.0, 10.5, 50.25),  # float amounts
        (2, 100, 10, 50),  # the goal is reached in one spin or never
        (1, 100, 10, 26),  # two spins at most
        (1, 100, 10, 12),  # the loss limit stops the first stake
        (0.05, 20, 3.3, 20),
        (3, 1000, 7, 1000),  # a long Fibonacci ladder, wins reach the goal at once
        (-1, 100, 10, 50),  # a negative base unit raises the balance on a loss
        (0.01, 1e16, 100, 1000),  # small stakes vanish in the float balance until the ladder grows
    ],
    ids=str,
)
def test_exact_chance_lies_in_the_99_9_interval_of_a_million_runs(args, seeded_random):
    exact = engine_scheme_chance(*args)
    count, runs = monte_carlo(args)
    low, high = wilson(count, runs, Z999)
    assert low <= exact <= high, (exact, count / runs, (low, high))


@pytest.mark.parametrize(
    "args, chance, spins",
    [
        ((2, 100, 10, 50), W, 1),  # win +46 reaches the goal; a loss stops it
        ((1, 100, 10, 13), W, 1),
        ((1, 100, 10, 26), W + L * W, 1 + L),  # a second spin at 87 still wins 110
        ((1, 100, 10, 12), 0, 0),  # the first stake would pass the limit
        ((1, 100, 0, 100), 1, 0),  # the goal is already reached
        ((1, 100, -5, 100), 1, 0),
        ((5, 100, 10, 50), 0, 0),  # 65 would pass the loss limit of 50
        ((0, 100, 10, 50), 0, 0),  # a base unit of 0 cannot rise
        ((1e-14, 100.0, 10, 100), 0, 0),  # every payout rounds to 0.00
        ((7, 91, 100, 91), W, 1),  # 13 * 7 is exactly the stake allowed ...
        ((0.07, 0.91, 1, 0.91), 0, 0),  # ... 13 * 0.07 is 0.9100000000000001: too much
    ],
)
def test_closed_forms(args, chance, spins, solver):
    odds = scheme(args, solver)
    assert abs(odds.chance - float(chance)) <= 1e-12
    assert abs(odds.expected_spins - float(spins)) <= 1e-12


def test_the_balance_is_kept_as_python_computes_it(solver):
    """The chain's states are the floats a run reaches, rounding noise
    included: in tenths the scheme has more states than the same amounts in
    whole units, and where the noise decides a comparison a different chance."""
    ints = scheme((1, 1000, 100, 500), solver)
    floats = scheme((0.1, 100.0, 10.0, 50.0), solver)
    assert ints.states < floats.states
    assert ints.chance != floats.chance


def test_a_chain_larger_than_allowed_is_refused(solver):
    with pytest.raises(TooManyStates):
        scheme((0.01, 100, 10, 50), solver, max_states=1000)


def first_way(args):
    """The chance and spins by the chain as first written: states one at a
    time in a dictionary, the system handed to absorbing.solve whole."""
    from sorvane_table.lab import engine_chain
    from sorvane_table.lab.absorbing import solve

    scheme = engine_chain._Scheme(*args)
    rows, cols, probs, yes, _endings = engine_chain._explore(scheme, 10**6, None)
    x = solve(len(yes), rows, cols, probs, np.column_stack([yes, np.ones(len(yes))]))
    return float(min(1.0, max(0.0, x[0, 0]))), float(x[0, 1])


@pytest.mark.parametrize(
    "args",
    [
        (0.1, 100, 10, 50),
        (1, 100, 10, 50),  # ints stay ints
        (0.5, 100.0, 10.5, 50.25),
        (0.05, 20, 3.3, 20),
        # stakes that vanish in the balance leave it where it was: blocks solved by LU
        (0.01, 1e16, 100, 1000),
    ],
    ids=str,
)
def test_the_chain_agrees_with_the_first_way(args, solver):
    odds = scheme(args, solver)
    chance, spins = first_way(args)
    assert odds.chance == pytest.approx(chance, rel=1e-12)
    assert odds.expected_spins == pytest.approx(spins, rel=1e-12)


def test_amounts_floats_cannot_hold_are_followed_as_python_computes_them(solver):
    # 2**60 + 1 is no float: the balance is followed in Python ints
    odds = scheme((1, 2**60 + 1, 10, 50), solver)
    assert (odds.chance, odds.expected_spins) == first_way((1, 2**60 + 1, 10, 50))


@pytest.mark.parametrize(
    "args",
    [
        (0.1, 100, 10, 50),
        (1, 100, 10, 50),
        (0.5, 100.0, 10.5, 50.25),
        (0.05, 20, 3.3, 20),
        (0.01, 1e16, 100, 1000),
    ],
    ids=str,
)
def test_final_balances_agree_with_the_states_one_at_a_time(monkeypatch, args, solver):
    from sorvane_table.lab import engine_chain

    odds = scheme(args, solver)
    monkeypatch.setattr(engine_chain, "_floats_keep", lambda scheme: False)
    one_at_a_time = engine_scheme_odds(*args, solver="reference")
    assert [b for b, _ in odds.final_balances] == [b for b, _ in one_at_a_time.final_balances]
    for (_, p), (_, q) in zip(odds.final_balances, one_at_a_time.final_balances, strict=True):
        assert p == pytest.approx(q, abs=1e-12)
    assert sum(p for _, p in odds.final_balances) == pytest.approx(1.0, abs=1e-12)
    target = args[1] + args[2]
    reached = sum(p for b, p in odds.final_balances if b >= target)
    assert reached == pytest.approx(odds.chance, abs=1e-12)
    assert odds.profit_sd == pytest.approx(one_at_a_time.profit_sd, rel=1e-9)


def test_final_balances_of_one_spin_or_never(solver):
    # base unit 2: a win pays 72 for 26 staked (+46 reaches the goal of 10),
    # a loss leaves 74, where the next stake of 26 passes the floor of 50
    odds = scheme((2, 100, 10, 50), solver)
    assert [b for b, _ in odds.final_balances] == [74, 146]
    assert [p for _, p in odds.final_balances] == pytest.approx([float(L), float(W)], abs=1e-12)
    sd = 72 * math.sqrt(float(W * L))
    assert odds.profit_sd == pytest.approx(sd, rel=1e-12)
