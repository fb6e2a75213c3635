"""Making amounts of the table's chips, and placement plans with the double
control."""

import pytest
from hypothesis import given
from hypothesis import strategies as st

from sorvane_table.model.chips import CHIPS, ChipSet
from sorvane_table.model.money import to_cents

chips = ChipSet()


def fewest_chips(cents, values):
    best = [0] + [None] * cents
    for amount in range(1, cents + 1):
        options = [best[amount - v] for v in values if v <= amount and best[amount - v] is not None]
        best[amount] = min(options) + 1
    return best[cents]


@given(st.integers(min_value=0, max_value=10**8))
def test_combination_makes_the_amount_exactly(cents):
    counts = chips.combination(cents)
    assert sum(to_cents(chip) * n for chip, n in counts.items()) == cents
    assert all(chip in CHIPS and n > 0 for chip, n in counts.items())


def test_combination_uses_the_fewest_chips():
    values = [to_cents(c) for c in CHIPS]
    for cents in range(0, 2_000):
        assert sum(chips.combination(cents).values()) == fewest_chips(cents, values)


@pytest.mark.parametrize(
    "amount, counts",
    [
        (0.7, {0.5: 1, 0.2: 1}),
        (0.07, {0.05: 1, 0.02: 1}),
        (23.87, {20: 1, 2: 1, 1: 1, 0.5: 1, 0.2: 1, 0.1: 1, 0.05: 1, 0.02: 1}),
        (1000, {1000: 1}),
    ],
)
def test_combination_examples(amount, counts):
    assert chips.combination(to_cents(amount)) == counts


@pytest.mark.parametrize(
    "cents, plan",
    [
        (80, ([0.2], [2])),  # 0.5+0.2+0.1 one by one; 0.2 doubled twice
        (40, ([0.2], [1])),
        (400, ([2], [1])),
        (2, None),  # 0.02 is one chip
        (50, None),  # one chip already
        (70, None),  # no chip times a power of two
    ],
)
def test_double_plan_for_seventeen_numbers(cents, plan):
    assert chips.double_plan(cents, 17) == plan


@given(st.integers(min_value=1, max_value=10**6), st.integers(min_value=1, max_value=37))
def test_a_double_plan_reaches_the_amount_on_every_spot(cents, spots):
    plan = chips.double_plan(cents, spots)
    if plan is not None:
        (chip,), (doubles,) = plan
        assert to_cents(chip) * 2**doubles == cents


def test_unknown_chips_are_not_the_tables():
    assert chips.cents_of(0.03) is None
    assert chips.cents_of("x") is None
    assert chips.cents_of(0.2) == 20


def test_answers_are_new_objects_that_a_caller_may_change():
    counts = chips.combination(70)
    counts[0.5] = 99
    assert chips.combination(70) == {0.5: 1, 0.2: 1}
    bets, doubles = chips.double_plan(80, 17)
    bets.append(5)
    doubles[0] = 7
    assert chips.double_plan(80, 17) == ([0.2], [2])
