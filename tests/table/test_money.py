"""Amounts in cents: the table's conversion against an exact one."""

from decimal import Decimal
from fractions import Fraction

import pytest
from hypothesis import given
from hypothesis import strategies as st

from sorvane_table.model.money import to_cents


def exact_cents(amount):
    """Cents of the amount's shortest repr, or None when it is no whole cent."""
    value = Fraction(Decimal(repr(amount))) * 100
    return int(value) if value.denominator == 1 else None


def converted(amount):
    try:
        return to_cents(amount)
    except ValueError:
        return None


whole_cents = st.integers(min_value=-(10**15), max_value=10**15).map(lambda c: c / 100)
near_cents = st.tuples(whole_cents, st.sampled_from([1e-9, -1e-9, 1e-12, 5e-3, 1e-3])).map(sum)
any_float = st.floats(allow_nan=False, allow_infinity=False)


@given(st.one_of(whole_cents, near_cents, any_float, st.integers(-(10**20), 10**20)))
def test_to_cents_agrees_with_the_exact_value_of_the_repr(amount):
    assert converted(amount) == exact_cents(amount)
    assert converted(amount) == exact_cents(amount)  # asked again: the same answer


@pytest.mark.parametrize(
    "amount, cents",
    [
        (0.29, 29),
        (0.1, 10),
        (1.15, 115),
        (-2.67, -267),
        (1000, 100_000),
        (3, 300),
        ("12.05", 1205),
        (Decimal("0.10"), 10),
        (Fraction(1, 4), 25),
        (9_999_999_999.99, 999_999_999_999),
    ],
)
def test_to_cents_examples(amount, cents):
    assert to_cents(amount) == cents


@pytest.mark.parametrize(
    "amount, error",
    [
        (0.005, ValueError),
        (float("nan"), ValueError),
        (0.1 + 0.2, ValueError),
        (True, TypeError),
        ("x", ValueError),
        (None, TypeError),
    ],
)
def test_to_cents_refuses(amount, error):
    with pytest.raises(error):
        to_cents(amount)
