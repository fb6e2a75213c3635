"""The stakes each balance may make, what a stake is worth, and a cheap
improvement of a policy that tries only the stakes its neighbours make.

A stake s at balance x on the even-money chance is worth
    p v(x + s) + p v(x - s) + z v(x - s + h(s))
(h: la partage's half back, 0 where zero takes the stake), and on one number
    v(x + 35 s) / 37 + 36 v(x - s) / 37.
The best policies found are made of runs of balances that stake alike: the
same stake, or the stake that reaches the same balance when it wins. Trying
at each balance only what its neighbours stake (and those one cent either
way, and bold play) costs a few dozen stakes a balance instead of thousands,
and carries a policy's improvements along those runs; a pass over every stake
is still what proves a policy best.
"""

from __future__ import annotations

import numpy as np

POCKETS = 37
EVEN_WINS = 18 / POCKETS
NUMBER_WINS = 1 / POCKETS
NUMBER_PAYS = 35  # to one
NEIGHBOURS = 3  # balances either way whose stakes are tried


class Stakes:
    """Which stakes each balance x (0 <= x < width, cents above the floor)
    may make: on the even-money chance 1..even_most[x], on one number
    1..number_most[x]."""

    def __init__(self, width: int, even_max_c: int, straight_max_c: int, zero_back) -> None:
        x = np.arange(width, dtype=np.int64)
        self.x = x
        # Never more than the balance above the floor; on the even-money
        # chance never more than reaches the goal, on a number never more
        # than one cent past the stake whose win reaches it.
        self.even_most = np.minimum(np.minimum(x, width - x), even_max_c)
        self.number_most = np.minimum(
            np.minimum(x, straight_max_c), (width - x - 1) // NUMBER_PAYS + 1
        )
        self.zero_back = np.asarray(zero_back, dtype=np.int64)

    def on_even(self, v, s):
        """What staking s[x] on the even-money chance at every x is worth
        against v (the value with ones past the goal); s[x] >= 1."""
        x = self.x
        return (
            EVEN_WINS * v[x + s]
            + EVEN_WINS * v[x - s]
            + (1 / POCKETS) * v[x - s + self.zero_back[s]]
        )

    def on_number(self, v, s):
        """The same for staking s[x] on one number."""
        x = self.x
        return NUMBER_WINS * v[x + NUMBER_PAYS * s] + (1 - NUMBER_WINS) * v[x - s]

    def improve_near(self, value, even, number, tolerance: float, numbers: bool = True) -> int:
        """Tries at each balance the stakes of the balances near it (the same
        stake, the one that wins to the same balance, and one cent either
        way) and bold play; takes a stake where it beats the best so far by
        more than `tolerance`. Changes `even` and `number` in place; returns
        how many balances changed."""
        w = self.x.size
        v = np.concatenate([value, np.ones(NUMBER_PAYS + 1)])  # past the goal: reached
        best = np.array(value, dtype=float)
        new_even, new_number = even.copy(), number.copy()
        tries = [(True, self.even_most), (False, self.number_most)]
        for j in range(-NEIGHBOURS, NEIGHBOURS + 1):
            near = np.clip(self.x + j, 0, w - 1)
            e, n = even[near], number[near]
            tries += [(True, e), (True, e - j), (True, e - 1), (True, e + 1)]
            tries += [(False, n), (False, n + j // NUMBER_PAYS), (False, n - 1), (False, n + 1)]
        for on_even, s in tries:
            if not (on_even or numbers):
                continue
            most = self.even_most if on_even else self.number_most
            allowed = (s >= 1) & (s <= most)
            s = np.where(allowed, s, 1)
            worth = self.on_even(v, s) if on_even else self.on_number(v, s)
            better = allowed & (worth > best + tolerance)
            best[better] = worth[better]
            new_even[better] = s[better] if on_even else 0
            new_number[better] = 0 if on_even else s[better]
        changed = int(((new_even != even) | (new_number != number)).sum())
        even[:], number[:] = new_even, new_number
        return changed
