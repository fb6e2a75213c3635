"""A chain refused for its size names only settings that make it smaller:
a larger base unit, a smaller goal, a smaller loss limit, each shown to
shrink the very chain refused; never the balance, which the live chain
does not depend on."""

import dataclasses

import pytest

from sorvane_table.base.errors import KernelMissing, TooManyStates
from sorvane_table.lab import live_chain, native_chain
from sorvane_table.runs.settings import RunSettings
from support.twins import KERNEL_BUILT_BY_DEFAULT, live, scheme

ADVICE = "a larger base unit, or a smaller goal or loss limit, makes it smaller"

# The balance walks at the last step of 1.0: 65,966 states at any balance.
WALKS = RunSettings(0.1, 100, 10, 50, (1.5, 1.0))


@pytest.mark.parametrize("balance", [50, 51, 100, 5000, 123456.78])
def test_the_live_chain_does_not_depend_on_the_balance(balance, solver):
    assert live(dataclasses.replace(WALKS, balance=balance), solver).states == 65_966


def test_the_live_refusal_names_what_shrinks_the_chain(solver):
    limit = 60_000
    with pytest.raises(TooManyStates) as refused:
        live(WALKS, solver, max_states=limit)
    assert str(refused.value) == f"the chain has more than {limit:,} states: {ADVICE}"
    for change in ({"base_unit": 0.2}, {"goal": 5}, {"loss_limit": 25}):
        assert live(dataclasses.replace(WALKS, **change), solver, max_states=limit).states < limit


def test_the_scheme_refusal_names_what_shrinks_the_chain(solver):
    limit = 500_000  # (0.01, 100, 10, 50) has 530,232 states
    with pytest.raises(TooManyStates) as refused:
        scheme((0.01, 100, 10, 50), solver, max_states=limit)
    assert str(refused.value) == f"the chain has more than {limit:,} states: {ADVICE}"
    for args in ((0.02, 100, 10, 50), (0.01, 100, 5, 50), (0.01, 100, 10, 25)):
        assert scheme(args, solver, max_states=limit).states < limit


# At a limit of 10^6 states the kernel declines to solve these walks (225,466
# states): it counts them instead, so that a chain no solver takes is refused
# at once, while one the reference takes is handed to it.
WIDE_WALKS = RunSettings(0.1, 100, 20, 80, (1.5, 1.0))


@pytest.mark.parametrize("reference_limit", [200_000, 225_465, 225_466])
def test_walks_the_kernel_declines_go_to_the_reference_only_if_it_takes_them(
    monkeypatch, reference_limit
):
    try:
        native_chain.kernel()
    except KernelMissing as exc:
        if KERNEL_BUILT_BY_DEFAULT:
            pytest.fail(str(exc))
        pytest.skip(str(exc))
    monkeypatch.setattr(native_chain, "REFERENCE_MAX_STATES", reference_limit, raising=False)
    asked = []
    reference = live_chain.reference_odds
    monkeypatch.setattr(
        live_chain, "reference_odds", lambda *args: asked.append(args) or reference(*args)
    )
    if reference_limit < 225_466:
        with pytest.raises(TooManyStates) as refused:
            live_chain.live_odds(WIDE_WALKS, max_states=10**6)
        assert str(refused.value) == f"the chain has more than {reference_limit:,} states: {ADVICE}"
        assert not asked
    else:
        assert live_chain.live_odds(WIDE_WALKS, max_states=10**6).states == 225_466
        assert asked


# Walks narrow enough for the kernel to solve at its exact size, and a
# progression that only rises.
@pytest.mark.parametrize(
    "settings",
    [
        RunSettings(0.5, 100, 20, 80, (1.0,)),
        RunSettings(0.2, 100, 10, 50, (2.0, 1.0)),
        RunSettings(0.5, 100, 50, 50, (1.5, 1.0)),
        RunSettings(0.1, 100, 10, 50, (2.0,)),
    ],
    ids=str,
)
def test_the_kernel_solves_a_chain_of_exactly_its_limit(settings):
    # the kernel's bounds of the states and walks still to come never
    # count more than the chain has
    states = live(settings, "native").states
    assert live(settings, "native", max_states=states).states == states
