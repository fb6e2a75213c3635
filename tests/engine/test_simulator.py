"""Sorvane_Simulator and Sorvane_Percentage give what the plain algorithm
gives, draw for draw, whatever the argument types and whatever `random` is."""

import decimal
import math
import random
import sys
import types
import unittest.mock
from fractions import Fraction

import pytest
import Sorvane
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from support.simcheck import (
    assert_same_as_oracle,
    oracle_namespace,
    outcome,
    plain_simulator,
    same_result,
    side_by_side,
)

FAST = settings(max_examples=60, deadline=None, suppress_health_check=[HealthCheck.too_slow])


class Cents(int):
    """An int subclass: arithmetic gives plain ints, the type still differs."""


class Grams(float):
    pass


SPECIAL = [
    0,
    -0.0,
    1,
    13,
    float("nan"),
    float("inf"),
    float("-inf"),
    2**62,
    2**63,
    -(2**63),
    10**30,
    1e300,
    5e-324,
    True,
]


# A loss limit of inf (or of 10**30) with a goal out of reach makes a run
# that, in Python as here, only ends when interrupted: not used as max_loss.
ENDLESS_LIMITS = {float("inf"), 2**62, 2**63, 10**30, 1e300}


def numbers(low, high, specials=SPECIAL):
    """Numbers of the types the host might pass, in a range that keeps runs short."""
    return st.one_of(
        st.integers(low, high),
        st.floats(low, high, allow_nan=False).map(lambda x: round(x, 3)),
        st.floats(low, high, allow_nan=False),
        st.fractions(low, high, max_denominator=20),
        st.integers(low * 100, high * 100).map(lambda c: decimal.Decimal(c) / 100),
        st.integers(low, high).map(Cents),
        st.floats(low, high, allow_nan=False).map(Grams),
        st.sampled_from(specials),
    )


def not_creeping(base_unit):
    """A base unit of 0 (or one whose payouts all round to nothing) ends at
    once; a small one that can still raise the balance makes runs of very
    many spins, in Python as here."""
    try:
        return base_unit == 0 or base_unit != base_unit or abs(base_unit) >= 0.05
    except TypeError:
        return True


run_args = st.tuples(
    st.one_of(st.sampled_from([0, 0.0, 1e-20]), numbers(-2, 30)).filter(not_creeping),
    numbers(-100, 500),
    numbers(-10, 60),
    numbers(-10, 400, [x for x in SPECIAL if x not in ENDLESS_LIMITS]),
)


@FAST
@given(args=run_args, seed=st.integers(0, 2**32))
def test_simulator_matches_the_plain_algorithm(args, seed):
    assert_same_as_oracle(seed, "Sorvane_Simulator", *args)


# Decimal and float do not mix: the TypeError must come from the same
# operation as in Python, so a float base unit with a Decimal balance is here too.
quick_percentage_args = st.tuples(
    st.one_of(
        st.integers(1, 20),
        st.floats(1, 20),
        st.fractions(1, 20, max_denominator=4),
        st.sampled_from([decimal.Decimal("2.5"), Cents(3), Grams(2.5), 0, float("nan")]),
    ),
    st.one_of(
        st.integers(0, 300),
        st.floats(0, 300),
        st.sampled_from([Fraction(201, 2), decimal.Decimal(150)]),
    ),
    st.one_of(st.integers(-5, 15), st.floats(-5, 15)),
    st.one_of(st.integers(0, 200), st.floats(0, 200)),
)


@settings(max_examples=25, deadline=None, suppress_health_check=[HealthCheck.too_slow])
@given(args=quick_percentage_args, seed=st.integers(0, 2**32))
def test_percentage_matches_the_plain_algorithm(args, seed):
    assert_same_as_oracle(seed, "Sorvane_Percentage", *args, "user", True)


@pytest.mark.parametrize(
    "args",
    [
        (0.1, 100, 50, 100),
        (1, 1000, 500, 1000),
        (2.5, 1000.0, 500, 1000),
        (1, 100.5, 20, 100),
        (3, 100, 20.5, 99.5),
        (1, 2**62 - 1000, 50, 1000),
        (2**40, 2**62, 2**45, 2**46),
        (2**40, 2**62 - 2**41, 2**45, 2**46),
        (2**40, -(2**62) + 2**44, 2**45, 2**46),
        (0.3, 2**53 + 2, 30, 100),
        (5, 2**53 + 2, 30, 100),
        (0.5, 1e18, 30, 1e18),
    ],
)
@pytest.mark.parametrize("seed", [0, 1, 2024])
def test_percentage_matches_on_the_benchmark_and_range_edges(args, seed):
    assert_same_as_oracle(seed, "Sorvane_Percentage", *args, "user", True)


# -- Where the rounding of the payout decides --------------------------------


def python_level_randint_calls(call):
    """How many times a Python-level randint ran during `call()`."""
    calls = []

    def profile(frame, event, arg):
        if event == "call" and frame.f_code.co_name == "randint":
            calls.append(1)

    sys.setprofile(profile)
    try:
        call()
    finally:
        sys.setprofile(None)
    return len(calls)


# Plain ints and floats run natively on the standard generator's state; a
# float subclass keeps the same arithmetic but runs on Python objects, which
# call the standard randint.
PATHS = {"native": float, "python-object": Grams}


@pytest.mark.parametrize("path", PATHS.values(), ids=PATHS.keys())
@pytest.mark.parametrize(
    "args, seeds",
    [
        # These seeds lose twice, then win at multiplier 2: 36 * 2 * 0.3 is
        # 21.599999999999998, and only the rounded 21.6 takes the balance to
        # 106.0, the goal exactly
        ((0.3, 100, 6, 100), (0, 68, 192)),
        # 36 * multiplier * 0.013 is never a whole number of cents; seed 61 ends
        # on the other side of the goal without the rounding
        ((0.013, 10, 2, 5), (61, 0)),
    ],
)
def test_the_rounded_payout_decides_as_in_python(path, args, seeds):
    args = (path(args[0]),) + args[1:]
    random.seed(0)
    python_calls = python_level_randint_calls(lambda: Sorvane.Sorvane_Simulator(*args))
    assert (python_calls > 0) == (path is Grams)
    for seed in seeds:
        assert_same_as_oracle(seed, "Sorvane_Simulator", *args)
        assert_same_as_oracle(seed, "Sorvane_Percentage", *args, "u", True)


# -- Arguments that end the run before the first spin, or at once -----------


class Draws:
    """A stand-in for the random module answering randint from a script."""

    def __init__(self, *values, then=None):
        self.values = list(values)
        self.then = then
        self.calls = []

    def randint(self, a, b):
        self.calls.append((a, b))
        if self.values:
            return self.values.pop(0)
        return self.then


@pytest.fixture
def draws(monkeypatch):
    def install(*values, then=None):
        fake = Draws(*values, then=then)
        monkeypatch.setattr(Sorvane, "random", fake)
        return fake

    return install


def test_a_win_on_the_first_spin_reaches_the_goal(draws):
    fake = draws(then=5)
    assert Sorvane.Sorvane_Simulator(1, 100, 10, 100) == "yes"
    assert fake.calls == [(0, 36)]


def test_four_losses_then_the_stake_would_pass_the_loss_limit(draws):
    fake = draws(then=0)
    assert Sorvane.Sorvane_Simulator(1, 100, 10, 100) == "no"
    assert len(fake.calls) == 4


def test_stakes_of_the_forced_losses(monkeypatch):
    """Stakes 13, 13, 26, 39 leave 87, 74, 48, 9; the fifth stake (65) is refused.
    Seen by tracing the balance's own subtractions from the first draw on."""
    log = []

    class Traced(int):
        def __sub__(self, other):
            result = Traced(int(self) - other)
            log.append((int(self), other, int(result)))
            return result

    monkeypatch.setattr(
        Sorvane, "random", types.SimpleNamespace(randint=lambda a, b: log.append("draw") or 0)
    )
    assert Sorvane.Sorvane_Simulator(1, Traced(100), 10, 100) == "no"
    played = log[log.index("draw") :]
    stakes = [e for e in played if e != "draw" and e[1] != 100]  # not initial_balance - max_loss
    assert stakes == [(100, 13, 87), (87, 13, 74), (74, 26, 48), (48, 39, 9)]
    assert played.count("draw") == 4


@pytest.mark.parametrize(
    "args, expected",
    [
        ((1, 100, 10, 12), "no"),  # the first stake passes the loss limit
        ((1, 100, 0, 100), "yes"),  # goal reached from the start
        ((1, 100, -5, 100), "yes"),
        ((float("nan"), 100, 10, 100), "no"),
        ((1, float("nan"), 10, 100), "no"),
        ((1, 100, float("nan"), 100), "no"),
        ((1, 100, 10, float("nan")), "no"),
        ((1, float("inf"), 10, 100), "yes"),  # inf < inf + 10 is false; inf >= inf + 10
        ((1, 100, float("-inf"), 100), "yes"),
        ((float("inf"), 100, 10, 100), "no"),
    ],
)
def test_runs_that_end_before_the_first_spin(draws, args, expected):
    fake = draws(then=5)
    assert Sorvane.Sorvane_Simulator(*args) == expected
    assert fake.calls == []
    random.seed(3)
    assert Sorvane.Sorvane_Simulator(*args) == oracle_namespace().Sorvane_Simulator(*args)


# -- Runs that cannot rise, and runs that only seem stuck --------------------


@pytest.mark.parametrize(
    "base_unit, balance",
    [
        (0, 100),
        (0.0, 100),
        (Fraction(0), 100),
        (decimal.Decimal(0), 100),
        (1e-20, 100.0),
        (1e-20, 0.5),
        (1e-14, 100.0),
        (1e-13, 100),
        (1e-14, Fraction(100)),  # payouts round to 0.00
        (1, 1e26),
        (1, Grams(1e26)),  # stakes and payouts absorbed by the balance
        (decimal.Decimal("0.01"), decimal.Decimal("1e40")),
    ],
)
def test_a_run_that_cannot_rise_is_no_without_a_draw(draws, base_unit, balance):
    fake = draws(then=20)
    assert Sorvane.Sorvane_Simulator(base_unit, balance, balance, balance) == "no"
    assert fake.calls == []


@pytest.mark.parametrize(
    "args",
    [
        # 1/10 less a stake of 0.0 is the float 0.1, a little above 1/10: the
        # first spin raises the balance, and from then on nothing moves it (plain
        # Python plays this run for ever)
        (0.0, Fraction(1, 10), 19, 162.5),
        (1e-20, Fraction(1, 10), 19, 162.5),  # the same with payouts that round to 0.00
    ],
)
def test_a_run_that_rises_only_into_another_type_is_no_after_that_spin(draws, args):
    for seed in range(3):
        assert assert_same_as_oracle(seed, "Sorvane_Simulator", *args) == ("returned", "no")
    fake = draws(then=20)
    assert Sorvane.Sorvane_Simulator(*args) == "no"
    assert fake.calls == [(0, 36)]


@pytest.mark.parametrize(
    "args",
    [
        (1e-14, 100.0, 10, 100),  # the payouts round to 0.00, the stakes move the balance
        (0.0, 100, 10, 100),
        (1, 1e26, 1e12, 1e20),
    ],
)
@pytest.mark.parametrize("balance_type", [float, Grams], ids=["native", "python-objects"])
def test_a_run_that_cannot_rise_leaves_the_generator_as_it_was(args, balance_type):
    args = (args[0], balance_type(args[1]), *args[2:])
    random.seed(6)
    state = random.getstate()
    assert Sorvane.Sorvane_Simulator(*args) == "no"
    assert Sorvane.Sorvane_Percentage(*args, "u", True) == 0.0
    assert random.getstate() == state


@pytest.mark.parametrize(
    "args",
    [
        # a balance of 1e16 absorbs the first stakes and payouts whole (its
        # doubles are 2 apart); from a Fibonacci step of 13 on a win moves it
        (0.01, 1e16, 100, 1000),
        (1, 1e17, 500, 2000),  # only a win at multiplier 2 or more moves it
        (-1, 100, 10, 100),  # a negative base unit raises the balance on a loss
        (-0.5, 100.0, 10, 100),
    ],
)
@pytest.mark.parametrize("balance_type", [float, Grams], ids=["native", "python-objects"])
@pytest.mark.parametrize("seed", range(6))
def test_a_run_that_can_rise_is_played_draw_for_draw(args, balance_type, seed):
    args = (args[0], balance_type(args[1]), *args[2:])
    mine, theirs, mine_next, theirs_next = side_by_side(
        seed, lambda: Sorvane.Sorvane_Simulator(*args), lambda: plain_simulator(*args)
    )
    assert same_result(mine, theirs) and mine_next == theirs_next


def test_the_percentage_of_runs_absorbed_at_first_is_plain_pythons():
    args = (0.01, 1e16, 100, 1000)
    random.seed(3)
    mine, mine_next = Sorvane.Sorvane_Percentage(*args, "u", True), random.random()
    random.seed(3)
    yes = sum(plain_simulator(*args) == "yes" for _ in range(1000))
    assert (mine, mine_next) == (round(yes * 100 / 1000, 2), random.random())
    assert 0 < mine < 100


def test_the_rise_test_runs_once_per_estimate():
    """Traced arithmetic on the initial balance: an estimate of runs that
    cannot rise subtracts the stakes of the 41 steps once, not 1000 times."""
    subtractions = []

    class Traced(float):
        def __sub__(self, other):
            subtractions.append(other)
            return float.__sub__(self, other)

    assert Sorvane.Sorvane_Percentage(0.0, Traced(100.0), 10, 100, "u", True) == 0.0
    # each of the 1000 runs: initial_balance - max_loss in the loop test; once:
    # that again and the stake for each of the 41 steps
    assert len(subtractions) == 1000 + 2 * 41


def test_percentage_of_runs_that_cannot_rise_ends():
    random.seed(9)
    assert Sorvane.Sorvane_Percentage(0, 100, 10, 100, "u", True) == 0.0
    assert_same_as_oracle(9, "Sorvane_Percentage", 0.0, 100, 10, 100, "u", True)


# -- Errors are Python's, from the same operation ---------------------------


@pytest.mark.parametrize(
    "args",
    [
        (1, 100, "10", 100),
        ("1", 100, 10, 100),
        (1, "100", 10, 100),
        (1, 100, 10, "100"),
        (None, 100, 10, 100),
        (1, 100, 10, [1]),
        (1.5, decimal.Decimal(100), 10, 100),
        (decimal.Decimal(1), 100.0, 10, 100),
        (1, 100, 10, 1j),
        (1j, 100, 10, 100),
    ],
)
def test_unsupported_arguments_raise_what_python_raises(args):
    mine = outcome(Sorvane.Sorvane_Simulator, *args)
    theirs = outcome(oracle_namespace().Sorvane_Simulator, *args)
    assert mine[0] == "raised" and same_result(mine, theirs)
    assert same_result(
        outcome(Sorvane.Sorvane_Percentage, *args, "u", True),
        outcome(oracle_namespace().Sorvane_Percentage, *args, "u", True),
    )


def test_an_error_names_the_functions_it_passed_through():
    with pytest.raises(TypeError) as info:
        Sorvane.Sorvane_Percentage(1, 100, "10", 100, "u", True)
    names = [entry.name for entry in info.traceback]
    assert "Sorvane.Sorvane_Percentage" in names and "Sorvane.Sorvane_Simulator" in names


def test_an_error_in_a_draw_ends_the_percentage_at_once(monkeypatch):
    calls = []

    def randint(a, b):
        calls.append((a, b))
        if len(calls) == 3:
            raise RuntimeError("wheel stuck")
        return 5  # a win: each run is one spin

    monkeypatch.setattr(Sorvane, "random", types.SimpleNamespace(randint=randint))
    with pytest.raises(RuntimeError, match="wheel stuck"):
        Sorvane.Sorvane_Percentage(1, 100, 10, 100, "u", True)
    assert len(calls) == 3


def test_keywords_bind_like_a_def():
    random.seed(4)
    a = Sorvane.Sorvane_Simulator(max_loss=100, goal=10, initial_balance=100, base_unit=1)
    random.seed(4)
    assert a == Sorvane.Sorvane_Simulator(1, 100, 10, 100)


# -- Whatever `random` is, its draws are the ones used ----------------------


class Biased(random.Random):
    def getrandbits(self, k):
        return super().getrandbits(k) // 2


def module_with(**attrs):
    fake = types.ModuleType("random")
    for name, value in attrs.items():
        setattr(fake, name, value)
    return fake


@pytest.mark.parametrize(
    "make_random",
    [
        pytest.param(lambda: module_with(randint=Biased(7).randint), id="subclass-in-a-module"),
        pytest.param(lambda: random.Random(11), id="a-plain-Random-instance"),
        pytest.param(lambda: module_with(randint=random.Random(12).randint), id="other-instance"),
        pytest.param(lambda: types.SimpleNamespace(randint=random.randint), id="namespace"),
        pytest.param(lambda: module_with(randint=lambda a, b: 7), id="constant"),
        pytest.param(lambda: module_with(randint=lambda a, b: 7.0), id="float-draws"),
        pytest.param(lambda: module_with(randint=lambda a, b: Fraction(1, 2)), id="fraction-draws"),
    ],
)
@pytest.mark.parametrize("args", [(1, 100, 30, 100), (0.5, 100.0, 20, 100)])
def test_a_replaced_random_is_used(monkeypatch, make_random, args):
    for seed in range(3):
        theirs_random = make_random()
        monkeypatch.setattr(Sorvane, "random", make_random())
        random.seed(seed)
        mine = outcome(Sorvane.Sorvane_Percentage, *args, "u", True)
        mine_next = random.random(), Sorvane.random.randint(0, 36)
        random.seed(seed)
        theirs = outcome(oracle_namespace(theirs_random).Sorvane_Percentage, *args, "u", True)
        assert same_result(mine, theirs)
        assert mine_next == (random.random(), theirs_random.randint(0, 36))


PATCHES = {
    "randint-mock": lambda: unittest.mock.patch(
        "random.randint", side_effect=random.Random(3).randint
    ),
    "randrange-on-class": lambda: unittest.mock.patch.object(
        random.Random, "randrange", lambda self, a, b: random.Random.randrange(self, a, b) // 2 * 2
    ),
    "randbelow-on-class": lambda: unittest.mock.patch.object(
        random.Random,
        "_randbelow",
        lambda self, n: 36 - random.Random._randbelow_with_getrandbits(self, n),
    ),
    "getrandbits-on-class": lambda: unittest.mock.patch.object(
        random.Random, "getrandbits", lambda self, k: 0, create=True
    ),
    "index-in-random": lambda: unittest.mock.patch(
        "random._index", lambda v: v + 1 if v == 0 else v
    ),
    "randrange-defaults": lambda: unittest.mock.patch.object(
        random.Random.randrange, "__defaults__", (None, 1 << 70)
    ),
}


@pytest.mark.parametrize("patch", PATCHES.values(), ids=PATCHES.keys())
def test_a_patched_standard_generator_is_followed(patch):
    for seed in range(3):
        random.seed(seed)
        with patch():
            mine = outcome(Sorvane.Sorvane_Percentage, 1, 100, 30, 100, "u", True)
            mine_next = random.random()
        random.seed(seed)
        with patch():
            theirs = outcome(oracle_namespace().Sorvane_Percentage, 1, 100, 30, 100, "u", True)
            theirs_next = random.random()
        assert same_result(mine, theirs) and mine_next == theirs_next


@pytest.mark.parametrize("name", ["randrange", "_randbelow", "getrandbits"])
def test_a_method_replaced_on_the_shared_instance_is_followed(name):
    inst = random._inst
    original = getattr(type(inst), name, None) or getattr(inst, name)
    replacement = {
        "randrange": lambda a, b: 13,
        "_randbelow": lambda n: 0,
        "getrandbits": lambda k: 36 if k == 6 else original(inst, k),
    }[name]

    def replaced(ns):
        def call():
            setattr(inst, name, replacement)
            try:
                return ns.Sorvane_Percentage(1, 100, 30, 100, "u", True)
            finally:
                delattr(inst, name)

        return call

    mine, theirs, mine_next, theirs_next = side_by_side(
        1, replaced(Sorvane), replaced(oracle_namespace())
    )
    assert same_result(mine, theirs), (mine, theirs)
    assert mine_next == theirs_next, "generator state differs"


def test_the_standard_generator_is_drawn_natively():
    """No Python-level randint runs while the standard generator is untouched,
    and the answer and the state are still those of the plain algorithm."""
    calls = []

    def profile(frame, event, arg):
        if event == "call" and frame.f_code.co_name in (
            "randint",
            "randrange",
            "_randbelow_with_getrandbits",
        ):
            calls.append(frame.f_code.co_name)

    random.seed(5)
    sys.setprofile(profile)
    try:
        mine = Sorvane.Sorvane_Percentage(1, 100, 30, 100, "u", True)
    finally:
        sys.setprofile(None)
    mine_next = random.random()
    assert calls == []
    random.seed(5)
    assert (mine, mine_next) == (
        oracle_namespace().Sorvane_Percentage(1, 100, 30, 100, "u", True),
        random.random(),
    )


# -- Percentage calls the simulator through its name ------------------------


@pytest.mark.parametrize(
    "answers, expected",
    [
        (lambda n: "yes", 100.0),
        (lambda n: "no", 0.0),
        (lambda n: "yes" if n < 334 else "no", 33.4),
        (lambda n: "yes" if n % 1000 < 537 else "maybe", 53.7),
        (lambda n: b"yes", 0.0),
        (lambda n: "yes" if n % 3 == 0 else None, 33.4),
    ],
)
def test_percentage_counts_the_answers_of_the_simulator_it_finds(monkeypatch, answers, expected):
    seen = []

    def fake(base_unit, initial_balance, goal, max_loss):
        seen.append((base_unit, initial_balance, goal, max_loss))
        return answers(len(seen) - 1)

    monkeypatch.setattr(Sorvane, "Sorvane_Simulator", fake)
    assert Sorvane.Sorvane_Percentage(2, 100, 10, 100, "u", True) == expected
    assert seen == [(2, 100, 10, 100)] * 1000


def test_a_simulator_replaced_during_the_percentage_takes_effect_at_the_next_run(monkeypatch):
    original = Sorvane.Sorvane_Simulator
    calls = []

    def once(*args):
        calls.append(args)
        Sorvane.Sorvane_Simulator = original  # back to the module's own
        return "yes"

    monkeypatch.setattr(Sorvane, "Sorvane_Simulator", once)
    ns = oracle_namespace()
    random.seed(8)
    mine = Sorvane.Sorvane_Percentage(1, 100, 30, 100, "u", True)
    mine_next = random.random()
    ns_original = ns.Sorvane_Simulator

    def ns_once(*args):
        ns.Sorvane_Simulator = ns_original
        return "yes"

    ns.Sorvane_Simulator = ns_once
    random.seed(8)
    assert (mine, mine_next) == (ns.Sorvane_Percentage(1, 100, 30, 100, "u", True), random.random())
    assert len(calls) == 1


def test_a_missing_simulator_is_a_name_error(monkeypatch):
    monkeypatch.delattr(Sorvane, "Sorvane_Simulator")
    random.seed(1)
    state = random.getstate()
    with pytest.raises(NameError, match="name 'Sorvane_Simulator' is not defined"):
        Sorvane.Sorvane_Percentage(1, 100, 30, 100, "u", True)
    assert random.getstate() == state


def test_a_missing_random_is_a_name_error_at_the_first_draw(monkeypatch):
    monkeypatch.delattr(Sorvane, "random")
    assert Sorvane.Sorvane_Simulator(1, 100, 0, 100) == "yes"  # no draw needed
    with pytest.raises(NameError, match="name 'random' is not defined"):
        Sorvane.Sorvane_Simulator(1, 100, 10, 100)


# -- The waiting line -------------------------------------------------------


@pytest.mark.parametrize(
    "already_checked, printed",
    [
        (True, False),
        (1, False),
        ("x", False),
        ([0], False),
        (False, True),
        (0, True),
        ("", True),
        (None, True),
        ([], True),
    ],
)
def test_the_waiting_line_is_printed_once_before_the_first_run(
    monkeypatch, capsys, already_checked, printed
):
    def fake(*args):
        sys.stdout.write("run\n")
        return "no"

    monkeypatch.setattr(Sorvane, "Sorvane_Simulator", fake)
    monkeypatch.setattr(
        Sorvane, "print", lambda *a: pytest.fail("module-level print used"), raising=False
    )
    Sorvane.Sorvane_Percentage(1, 100, 10, 100, "u", already_checked)
    out = capsys.readouterr().out
    expected = "run\n" * 1000
    if printed:
        expected = "Please wait while calculating the probability ...\n" + expected
    assert out == expected


def test_a_failing_truth_test_raises_before_anything_is_printed(monkeypatch, capsys):
    class Undecided:
        def __bool__(self):
            raise ValueError("cannot tell")

    runs = []
    monkeypatch.setattr(Sorvane, "Sorvane_Simulator", lambda *a: runs.append(a) or "no")
    with pytest.raises(ValueError, match="cannot tell"):
        Sorvane.Sorvane_Percentage(1, 100, 10, 100, "u", Undecided())
    assert capsys.readouterr().out == "" and runs == []


def test_the_result_is_a_float_rounded_like_python():
    random.seed(2)
    value = Sorvane.Sorvane_Percentage(1, 100, 30, 100, "u", True)
    assert type(value) is float and value == round(value, 2) and 0 <= value <= 100
    assert not math.isnan(value)
