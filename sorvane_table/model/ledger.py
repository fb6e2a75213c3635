"""The table's own account of the player's money, in whole cents.

It knows only the chips it actually received: a chip is taken from the
player's balance when it lands on a spot, every chip on the table is settled
by the rules of roulette when the number is known, and the table is cleared.
Chips the table refuses (betting closed, no chip selected, over the table's
limit or the player's balance) are kept in `refused`, with the reason.
"""

from __future__ import annotations

from dataclasses import dataclass, field

from .wheel import EVEN_CHANCES, even_chance_wins

STRAIGHT_UP_PAYS = 36  # 35 to 1 plus the stake
EVEN_MONEY_PAYS = 2  # 1 to 1 plus the stake


def number_spot(number: int) -> str:
    if type(number) is int and 0 <= number <= 36:
        return NUMBER_SPOTS[number]
    return f"number {number}"


NUMBER_SPOTS = tuple(f"number {n}" for n in range(37))  # the spot of each number

# The even-money spots that win on each number, none on zero.
EVEN_WINNERS = tuple(
    tuple(spot for spot in EVEN_CHANCES if even_chance_wins(spot, n)) for n in range(37)
)

# Every spot that wins on each number: its own and the even chances.
WINNING_SPOTS = tuple(frozenset((NUMBER_SPOTS[n], *EVEN_WINNERS[n])) for n in range(37))


def half_back(cents: int) -> int:
    """Half of an even-money stake returned on zero (la partage), in whole
    cents; half a cent is rounded to the even cent, as round() does."""
    half, odd = divmod(cents, 2)
    return half + 1 if odd and half % 2 == 1 else half


@dataclass(slots=True)
class Refusal:
    spin: int
    spot: str
    cents: int
    reason: str


@dataclass(slots=True)
class SettledSpin:
    spin: int
    number: int
    staked: int  # cents
    paid: int  # cents, stakes of winning bets included
    balance: int  # cents, after the payout
    bets: dict = field(default_factory=dict)


class Ledger:
    """Balance and bets of one player at one table, in cents."""

    def __init__(self, balance_cents: int, spot_limit, la_partage: bool) -> None:
        self.balance = balance_cents
        self.on_table: dict[str, int] = {}
        self.settled: list[SettledSpin] = []
        self.refused: list[Refusal] = []
        self.largest_stake = 0
        self._spot_limit = spot_limit  # spot name -> maximum cents, asked once a spot
        self._limits: dict[str, int] = {}
        self._la_partage = la_partage

    def limit(self, spot: str) -> int:
        """The most cents `spot` may hold."""
        most = self._limits.get(spot)
        if most is None:
            most = self._limits[spot] = self._spot_limit(spot)
        return most

    def staked(self) -> int:
        return sum(self.on_table.values())

    def place(self, spin: int, spot: str, cents: int) -> bool:
        """Take one chip of `cents` from the balance onto `spot`."""
        balance = self.balance
        if cents > balance:
            return self.refuse(spin, spot, cents, "more than the balance")
        on_table = self.on_table
        after = on_table.get(spot, 0) + cents
        try:
            most = self._limits[spot]
        except KeyError:
            most = self.limit(spot)
        if after > most:
            return self.refuse(spin, spot, cents, "over the table limit")
        self.balance = balance - cents
        on_table[spot] = after
        return True

    def double(self, spin: int) -> bool:
        """Double every bet on the table, or none of them."""
        on_table = self.on_table
        extra = sum(on_table.values())
        if extra > self.balance:
            return self.refuse(spin, "double", extra, "more than the balance")
        limits = self._limits  # place() noted the limit of every spot on the table
        over = [spot for spot, cents in on_table.items() if 2 * cents > limits[spot]]
        if over:
            return self.refuse(spin, "double", extra, f"{over[0]} over the table limit")
        self.balance -= extra
        on_table.update({spot: 2 * cents for spot, cents in on_table.items()})
        return True

    def settle(self, spin: int, number: int) -> SettledSpin | None:
        """Pay the bets of `spin` for `number` and clear the table; None when
        nothing was staked."""
        bets = self.on_table
        if not bets:
            return None
        staked = sum(bets.values())
        # Only two kinds of spot can pay: the number's own, and the even
        # chances; every other bet is lost.
        paid = STRAIGHT_UP_PAYS * bets.get(NUMBER_SPOTS[number], 0)
        if number:
            for spot in EVEN_WINNERS[number]:
                paid += EVEN_MONEY_PAYS * bets.get(spot, 0)
        elif self._la_partage:
            for spot in EVEN_CHANCES:
                cents = bets.get(spot)
                if cents:
                    paid += half_back(cents)
        self.balance += paid
        if staked > self.largest_stake:
            self.largest_stake = staked
        # The table is cleared with a new dict, so the record keeps this one.
        record = SettledSpin(spin, number, staked, paid, self.balance, bets)
        self.settled.append(record)
        self.on_table = {}
        return record

    def refuse(self, spin: int, spot: str, cents: int, reason: str) -> bool:
        """Keep a chip the table would not take, with the reason; False."""
        self.refused.append(Refusal(spin, spot, cents, reason))
        return False
