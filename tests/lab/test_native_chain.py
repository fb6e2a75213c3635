"""The native chain kernel against the SciPy chain it replaces: the same
states and every exact figure equal to 1e-12, on chains of every shape (the
peak resets, shrinking stakes, walks at a last factor of 1.0, la partage,
table limits), and the same refusals; the kernel stops on Ctrl-C."""

import signal
import time

import pytest

from sorvane_table.base.errors import KernelDeclines, NoExactOdds, NotExact
from sorvane_table.lab import engine_chain, live_chain, native_chain
from sorvane_table.runs.settings import RunSettings
from support.chain_checks import assert_wald

T, F, E = "Talvori Simulator", "French Roulette", "European Roulette"

CASES = [
    # base unit, balance, goal, loss limit, progression, table
    (1, 100, 10, 50, (2.0,), E),
    (0.5, 100, 20, 80, (2.0,), F),
    (0.2, 100, 10, 50, (37.0, 2.0), T),  # the straight-up limit stops step 1
    (1, 2000, 20, 2000, (37.0, 2.0), E),
    (0.2, 100, 5, 30, (1.5,), F),  # odd-cent even-money stakes on zero
    (1, 200, 20, 150, (1.5,), T),
    (0.1, 100, 1, 20, (1.5,), T),
    (0.1, 100, 5, 20, (1.0,), T),  # a walk from the first step
    (0.2, 30, 3, 15, (1.3, 0.9, 1.0), F),  # a walk at the last step
    (0.1, 10, 1, 4, (0.5,), E),  # stakes shrink to nothing
    (0.1, 20, 2, 5, (1.2, 0.8), E),
    (100, 1000, 10, 500, (2.0,), E),  # stops before the first bet
]

FIELDS = (
    "won",
    "lost",
    "tied",
    "table_limit",
    "below_start",
    "expected_final",
    "expected_spins",
    "staked_numbers",
    "staked_chance",
)


def settings(case):
    unit, balance, goal, loss, progression, table = case
    return RunSettings(unit, balance, goal, loss, progression, table=table)


@pytest.mark.parametrize("case", CASES, ids=str)
def test_the_kernel_gives_the_reference_chains_figures(case):
    reference = live_chain.live_odds(settings(case))
    native = native_chain.live_odds(settings(case))
    assert native.states == reference.states
    assert native.la_partage == reference.la_partage and native.start == reference.start
    for field in FIELDS:
        want, got = getattr(reference, field), getattr(native, field)
        assert got == pytest.approx(want, rel=1e-12, abs=1e-12), field
    if native.states:
        assert_wald(native)


@pytest.mark.parametrize(
    "case, reason",
    [
        ((0.1, 100, 10, 150, (2.0,), E), "loss limit is larger than the balance"),
        ((-0.1, 100, 10, 50, (2.0,), E), "negative stake"),
        ((0.1, 1e12, 10, 50, (2.0,), E), "beyond what floats keep"),
    ],
)
def test_the_kernel_refuses_what_the_reference_refuses(case, reason):
    for solve in (live_chain.live_odds, native_chain.live_odds):
        with pytest.raises(NotExact, match=reason):
            solve(settings(case))


@pytest.mark.parametrize(
    "case, limit, reason",
    [
        ((0.1, 100, 10, 50, (2.0,), T), 1000, "more than 1,000 states"),
        ((0.1, 100, 10, 50, (1.0001,), E), live_chain.MAX_STATES, "more than 4096 steps"),
    ],
)
def test_the_kernel_refuses_a_chain_too_large(case, limit, reason):
    with pytest.raises(NoExactOdds, match=reason):
        native_chain.live_odds(settings(case), max_states=limit)


@pytest.mark.parametrize(
    "args",
    [
        (0.02, 100, 10, 50),
        (0.1, 100, 10, 50),
        (1, 100, 10, 50),  # ints the doubles hold
        (0.05, 37, 3, 20),
        (0.3, 1000, 100, 900),
        (5, 100, 10, 50),  # no draw: the first stake is over the loss
        (0.001, 100, 0.5, 50),
    ],
    ids=str,
)
def test_the_kernel_gives_the_reference_schemes_figures(args):
    reference = engine_chain.engine_scheme_odds(*args)
    native = native_chain.engine_scheme_odds(*args)
    assert (native.states, native.why) == (reference.states, reference.why)
    assert native.chance == pytest.approx(reference.chance, rel=1e-12, abs=1e-12)
    assert native.expected_spins == pytest.approx(reference.expected_spins, rel=1e-12, abs=1e-12)


def test_the_kernel_leaves_ints_past_the_doubles_to_the_reference():
    with pytest.raises(KernelDeclines, match="ints that doubles do not hold"):
        native_chain.engine_scheme_odds(1, 2**60, 10, 50)


# Some 10^8 states: seconds of work natively, far more under the sanitizers.
LONG = settings((0.05, 60, 6, 60, (1.1,), E))


def test_ctrl_c_stops_the_kernel_within_half_a_second():
    fired = []

    def interrupt(signum, frame):
        fired.append(time.perf_counter())
        raise KeyboardInterrupt

    previous = signal.signal(signal.SIGALRM, interrupt)
    signal.setitimer(signal.ITIMER_REAL, 0.2)
    try:
        with pytest.raises(KeyboardInterrupt):
            native_chain.live_odds(LONG, max_states=10**8)
        ended = time.perf_counter()
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert fired and ended - fired[0] < 0.5


class Told(Exception):
    pass


def test_the_kernel_tells_its_progress_and_stops_when_the_caller_raises():
    told = []

    class Status:
        def update(self, text):
            told.append(text)
            raise Told

    with pytest.raises(Told):
        native_chain.live_odds(LONG, max_states=10**8, status=Status())
    assert told and told[0].startswith("solving the chain: ")


@pytest.mark.parametrize(
    "case",
    [
        (0.1, 100, 12, 50, (1.5,), T),  # 9.9 M states in many blocks
        (0.05, 30, 3, 30, (1.1,), E),  # 17.1 M states, blocks of a million and more
    ],
    ids=str,
)
def test_a_chain_at_the_state_limit_is_solved_and_one_state_less_refused(case):
    states = native_chain.live_odds(settings(case), max_states=10**8).states
    assert native_chain.live_odds(settings(case), max_states=states).states == states
    with pytest.raises(NoExactOdds, match=f"more than {states - 1:,} states"):
        native_chain.live_odds(settings(case), max_states=states - 1)


def test_a_chain_far_over_the_limit_is_refused():
    # some 10^10 states, far more than the kernel could hold; told from the
    # levels and peaks seen (./dev bench chain times such refusals)
    with pytest.raises(NoExactOdds, match="more than 100,000,000 states"):
        native_chain.live_odds(settings((0.01, 100000, 10000, 90000, (1.1,), E)), max_states=10**8)


def test_walks_beyond_the_kernels_work_are_left_to_the_reference():
    # LU would take minutes on the walks at the last step, block after block
    case = settings((0.1, 100, 10, 50, (1.5, 2.5, 1.0), T))
    with pytest.raises(KernelDeclines, match="walks up and down over too many cents"):
        native_chain.live_odds(case, max_states=10**8)


def test_a_scheme_at_the_state_limit_is_solved_and_one_state_less_refused():
    args = (0.01, 100, 15, 70)  # 1.3 M states below many tops
    states = native_chain.engine_scheme_odds(*args, max_states=10**8).states
    assert native_chain.engine_scheme_odds(*args, max_states=states).states == states
    with pytest.raises(NoExactOdds, match=f"more than {states - 1:,} states"):
        native_chain.engine_scheme_odds(*args, max_states=states - 1)
