"""A single-zero roulette wheel with a generator of its own.

The wheel never touches the module-level generator of the standard `random`
module, which the engine's simulator draws from; seeding one leaves the other
alone.
"""

from __future__ import annotations

import random

POCKETS = 37  # 0 to 36
_POCKET_BITS = POCKETS.bit_length()

# Spots that the even-money clicks of the host place chips on.
EVEN_CHANCES = ("even", "odd", "low", "high")


def even_chance_wins(spot: str, number: int) -> bool:
    """Whether an even-money spot wins on `number`; zero wins none of them."""
    if not 1 <= number <= 36:
        return False
    if spot == "even":
        return number % 2 == 0
    if spot == "odd":
        return number % 2 == 1
    if spot == "low":
        return number <= 18
    if spot == "high":
        return number >= 19
    raise ValueError(f"not an even-money spot: {spot!r}")


class Wheel:
    """Spins of a single-zero wheel; the same seed gives the same numbers."""

    def __init__(self, seed=None) -> None:
        self._rng = random.Random(seed)
        self._bits = self._rng.getrandbits

    def spin(self) -> int:
        """The next pocket: what randrange(37) gives, drawn as it draws it
        (6 random bits, again while they make 37 or more) without its checks."""
        pocket = self._bits(_POCKET_BITS)
        while pocket >= POCKETS:
            pocket = self._bits(_POCKET_BITS)
        return pocket
