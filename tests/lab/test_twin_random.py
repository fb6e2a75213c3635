"""The native kernel against the SciPy reference on random small settings:
every figure of the live chain, the engine's scheme and the largest stake
equal to 1e-12, and the same refusals. Skipped where the kernel is not
built."""

import pytest
from hypothesis import HealthCheck, assume, given, settings
from hypothesis import strategies as st

from sorvane_table.base.errors import KernelDeclines, KernelMissing, NoExactOdds
from sorvane_table.lab.engine_chain import engine_scheme_odds
from sorvane_table.lab.largest_stake import largest_stake_odds
from sorvane_table.lab.live_chain import live_odds
from sorvane_table.model import casino
from sorvane_table.runs.settings import RunSettings
from support.twins import KERNEL_BUILT_BY_DEFAULT, assert_twins

LIMIT = 3_000  # states: each chain solves in a few milliseconds


@pytest.fixture(scope="module")
def native_built():
    try:
        live_odds(RunSettings(1.0, 100.0, 10.0, 50.0, (2.0,)), solver="native")
    except KernelMissing as exc:
        if KERNEL_BUILT_BY_DEFAULT:
            pytest.fail(f"native solver: {exc}")
        pytest.skip(f"native solver: {exc}")


cents = st.integers(1, 100).map(lambda c: c / 100)
run_settings = st.builds(
    lambda unit, balance, goal, loss_share, progression, table: RunSettings(
        unit, balance, goal, round(balance * loss_share, 2), tuple(progression), table=table
    ),
    st.sampled_from([0.05, 0.1, 0.15, 0.2, 0.25, 0.5, 1.0]),
    st.integers(20, 150).map(float),
    st.integers(1, 20).map(float) | cents,
    st.floats(0.05, 1.0),
    st.lists(st.sampled_from([0.5, 1.0, 1.25, 1.5, 2.0, 3.0, 37.0]), min_size=1, max_size=3),
    st.sampled_from(sorted(casino.TABLES)),
)


def both(function, *args):
    """The two answers, or the refusal both give."""
    try:
        native = function(*args, max_states=LIMIT, solver="native")
    except KernelDeclines:
        assume(False)
    except NoExactOdds:
        with pytest.raises(NoExactOdds):
            function(*args, max_states=LIMIT, solver="reference")
        return
    assert_twins(native, function(*args, max_states=LIMIT, solver="reference"))


@settings(
    max_examples=30, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture]
)
@given(run_settings)
def test_the_live_chain_by_both_solvers(native_built, params):
    both(live_odds, params)
    both(largest_stake_odds, params)


@settings(
    max_examples=30, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture]
)
@given(
    st.sampled_from([0.05, 0.1, 0.2, 0.5, 1.0, 2.0]),
    st.integers(20, 300).map(float),
    st.integers(1, 40).map(float),
    st.floats(0.05, 1.0),
)
def test_the_engine_scheme_by_both_solvers(native_built, unit, balance, goal, loss_share):
    both(engine_scheme_odds, unit, balance, goal, round(balance * loss_share, 2))
