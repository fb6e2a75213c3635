"""Amounts in exact integer cents, converted from and to the numbers that the
engine and the user handle."""

from __future__ import annotations

import decimal
from decimal import Decimal
from fractions import Fraction

__all__ = ["to_cents", "from_cents", "is_cents", "show"]


def _exact(amount) -> Fraction:
    """The exact value of an int, a float (its shortest repr, which is what the
    engine's two-decimal rounding produces) or a decimal string."""
    if isinstance(amount, bool):
        raise TypeError("an amount must be a number, not a truth value")
    if isinstance(amount, int):
        return Fraction(amount)
    if isinstance(amount, float):
        return Fraction(Decimal(repr(amount)))
    if isinstance(amount, (Decimal, Fraction)):
        return Fraction(amount)
    if isinstance(amount, str):
        try:
            return Fraction(Decimal(amount.strip()))
        except decimal.InvalidOperation:
            raise ValueError(f"not an amount: {amount!r}") from None
    raise TypeError(f"not an amount: {amount!r}")


def is_cents(amount) -> bool:
    """True when the amount is a finite whole number of cents."""
    try:
        value = _exact(amount)
    except (TypeError, ValueError, OverflowError):
        return False
    return (value * 100).denominator == 1


# Below this size a float's neighbours are far less than a cent apart, so the
# float nearest to c / 100 stands for the amount c cents and for no other.
_FAST_FLOAT_LIMIT = 1e12

# Floats already converted: a run hands the table the same few dozen amounts
# again and again.
_float_cents: dict[float, int] = {}
_REMEMBERED = 10_000


def remember(memo: dict, key, value):
    """`value`, noted in `memo` under `key`; a memo that holds _REMEMBERED
    answers starts afresh."""
    if len(memo) >= _REMEMBERED:
        memo.clear()
    memo[key] = value
    return value


def to_cents(amount) -> int:
    """The amount in whole cents; raises ValueError when it is not one."""
    # The table converts amounts at every click: ints and ordinary floats take
    # a short way that gives what the exact conversion below gives. A float
    # whose shortest repr is a whole number of cents c is the float nearest to
    # c / 100, and x * 100 lies within a few units of the last place of c.
    kind = type(amount)
    if kind is int:
        return amount * 100
    if kind is float:
        cents = _float_cents.get(amount)
        if cents is not None:
            return cents
        if -_FAST_FLOAT_LIMIT < amount < _FAST_FLOAT_LIMIT:
            cents = round(amount * 100)
            if cents / 100 == amount:
                return remember(_float_cents, amount, cents)
    value = _exact(amount) * 100
    if value.denominator != 1:
        raise ValueError(f"{amount!r} is not a whole number of cents")
    return int(value)


def from_cents(cents: int) -> float:
    """The float nearest to cents / 100, which is also what Python's round(x, 2)
    gives for any float within half a cent of that value."""
    return cents / 100


def show(cents: int) -> str:
    """Cents written as a signed decimal amount, e.g. -12.05."""
    sign = "-" if cents < 0 else ""
    whole, part = divmod(abs(cents), 100)
    return f"{sign}{whole}.{part:02d}"
