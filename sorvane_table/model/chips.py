"""The chips of a table and how an amount is made of them.

Chip values follow the 1-2-5 series, for which taking the largest chip that
fits, again and again, gives the fewest chips; every whole number of cents can
be made because the series starts at one cent.
"""

from __future__ import annotations

import functools

from .money import remember, to_cents

# Chip values as the host hands them to the engine: floats below one unit,
# ints from one unit up.
CHIPS = (0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000)

# Longest run of double-control clicks a placement plan may use.
MAX_DOUBLES = 8


class ChipSet:
    """The chips a table offers, largest first, each with its value in cents."""

    def __init__(self, chips=CHIPS) -> None:
        pairs = sorted(((to_cents(c), c) for c in chips), reverse=True)
        if not pairs or pairs[-1][0] != 1:
            raise ValueError("a chip set needs a one-cent chip to make every amount")
        self._pairs = pairs
        self._by_cents = {cents: chip for cents, chip in pairs}
        self._combinations: dict = {}  # cents -> {chip: count}
        self._plans: dict = {}  # (cents, spots) -> (chip, doubles) or None

    def cents_of(self, chip) -> int | None:
        """The chip's value in cents, or None when the table has no such chip."""
        try:
            cents = to_cents(chip)
        except (TypeError, ValueError):
            return None
        return cents if cents in self._by_cents else None

    def combination(self, cents: int) -> dict:
        """Chip value to count making up exactly `cents`, largest chip first;
        a new dict at every call."""
        known = self._combinations.get(cents)
        if known is None:
            known = remember(self._combinations, cents, self._greedy(cents))
        return known.copy()

    def _greedy(self, cents: int) -> dict:
        if cents < 0:
            raise ValueError("a stake cannot be negative")
        counts: dict = {}
        for value, chip in self._pairs:
            count, cents = divmod(cents, value)
            if count:
                counts[chip] = count
        return counts

    def double_plan(self, cents: int, spots: int) -> tuple[list, list] | None:
        """A plan that puts one chip on each of `spots` spots and then doubles
        everything on the table: (bets, doubles) with one step, when `cents` is
        a chip times a power of two and that takes less time than placing the
        chips of `combination` one by one; else None. New lists at every call."""
        key = (cents, spots)
        if key in self._plans:
            step = self._plans[key]
        else:
            step = remember(self._plans, key, self._double_step(cents, spots))
        return None if step is None else ([step[0]], [step[1]])

    def _double_step(self, cents: int, spots: int) -> tuple | None:
        for value, chip in self._pairs:
            doubles = 0
            amount = value
            while amount < cents and doubles < MAX_DOUBLES:
                amount *= 2
                doubles += 1
            if amount == cents and doubles >= 1 and self._quicker(cents, doubles, spots):
                return chip, doubles
        return None

    def _quicker(self, cents: int, doubles: int, spots: int) -> bool:
        # A spot click is followed by a 0.05 s wait, a double click preceded by
        # one of at least 0.2 s: a double costs as much as four spot clicks.
        one_by_one = spots * sum(self._greedy(cents).values())
        return spots + 4 * doubles < one_by_one


@functools.lru_cache(maxsize=16)
def chip_set(chips=CHIPS) -> ChipSet:
    """The chip set of these chips, shared by every table that has them, so
    that what one run worked out serves the next."""
    return ChipSet(chips)
