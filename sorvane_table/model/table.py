"""One simulated roulette table: the wheel, its betting windows on a clock,
the chip the player holds, the limits and the ledger.

Spin k opens for bets at `ready_at + k * period`, stays open `window`
seconds, then the ball runs for `spin_time` seconds; its number is drawn and
its bets are settled when the next window opens. The table catches up with
its clock before every question, so however the player polls, the numbers
come in the order the seed gives them.

The engine asks the table something about forty times a spin, so the table
remembers which spin its clock is in and until when that stays so; only a
question near the next window's opening works it out again.
"""

from __future__ import annotations

from dataclasses import dataclass, field

from .chips import CHIPS, chip_set
from .clock import Clock
from .ledger import NUMBER_SPOTS, Ledger, number_spot
from .money import to_cents
from .wheel import EVEN_CHANCES, Wheel

_STEP = 1e-3  # seconds
# Margin before the next window opens inside which the spin is worked out from
# the clock again, far wider than the rounding of a clock read in seconds.
_GUARD = 1e-3  # seconds
_NEVER = float("-inf")

# Position of each bet kind in the list of maximum stakes.
LIMIT_KINDS = (
    "straight_up",
    "split",
    "street",
    "corner",
    "double_street",
    "dozen_or_column",
    "even_chance",
)


@dataclass(frozen=True)
class Timing:
    window: float = 20.0  # seconds open for bets
    spin_time: float = 15.0  # seconds from "no more bets" to the number
    ready_after: float = 5.0  # seconds before the table first opens
    look: float = 0.1  # seconds a look at the screen takes (is_light)

    @property
    def period(self) -> float:
        return self.window + self.spin_time


@dataclass(frozen=True)
class TableSpec:
    name: str
    max_bets: tuple  # seven maximum stakes, in LIMIT_KINDS order
    la_partage: bool
    base_units: tuple = (0.1, 0.2, 0.5, 1, 2, 5)
    chips: tuple = CHIPS
    double_control: bool = True

    def __post_init__(self) -> None:
        if len(self.max_bets) != len(LIMIT_KINDS):
            raise ValueError("max_bets needs one maximum per bet kind")


@dataclass
class Table:
    spec: TableSpec
    clock: Clock
    balance_cents: int
    seed: object = None
    timing: Timing = field(default_factory=Timing)

    def __post_init__(self) -> None:
        self.wheel = Wheel(self.seed)
        self.chips = chip_set(self.spec.chips)
        # Every chip placed is checked against a limit: convert them once.
        self._limits = {
            kind: to_cents(most) for kind, most in zip(LIMIT_KINDS, self.spec.max_bets, strict=True)
        }
        self.ledger = Ledger(self.balance_cents, self._spot_limit, self.spec.la_partage)
        self.name = self.spec.name
        self._period = self.timing.period
        self.ready_at = self.clock.time() + self.timing.ready_after
        self.results: list[int] = []  # numbers of the spins that closed, in order
        self.selected: int | None = None  # cents of the chip in the player's hand
        self._in_hand = 0  # the same once a chip is selected, for the quick way
        self.doubles = 0
        # The spin the clock is in holds while now < safe_until (the clock
        # never goes back); its window takes bets while now < closes. While
        # now < takes_until, a chip is in hand and the window open: a chip
        # placed then goes straight to the ledger.
        self._spin = -1
        self._safe_until = self._closes = self._takes_until = _NEVER

    # -- the clock ---------------------------------------------------------
    def current_spin(self) -> int:
        """Index of the spin whose window is open or last opened (-1 before the
        first), after settling every spin whose number is due."""
        self._now()
        return self._spin

    def is_ready(self) -> bool:
        return self.clock.time() >= self.ready_at

    def is_open(self) -> bool:
        return self._now() < self._closes

    def _now(self) -> float:
        """The clock's time, once the table has followed it into its spin."""
        now = self.clock.now
        if now >= self._safe_until:
            self._follow(now)
        return now

    def wait_until_open(self) -> None:
        # Sleeping to the computed instant can land a hair short of it in
        # floating point, hence the loop and the smallest step.
        now = self._now()
        while now >= self._closes:
            self.clock.sleep(max(self._opens(self._spin + 1) - now, _STEP))
            now = self._now()

    def wait_until_closed(self) -> None:
        """Wait until a window has closed: before the first one opens, that is
        the end of the first one, so a number always follows."""
        if self.current_spin() < 0:
            self.wait_until_open()
        now = self.clock.now
        while now < self._closes:
            self.clock.sleep(max(self._closes - now, _STEP))
            now = self._now()

    def last_result(self):
        self.current_spin()
        return self.results[-1] if self.results else None

    # -- chips -------------------------------------------------------------
    def select_chip(self, chip) -> None:
        cents = self.chips.cents_of(chip)
        if cents is None:
            raise ValueError(f"table {self.spec.name!r} has no chip of {chip!r}")
        self.selected = self._in_hand = cents
        self._takes_until = self._closes

    def place(self, spot: str) -> bool:
        """One chip of the selected value on `spot`, if the table takes it."""
        # The engine places some twenty chips a spin: while the window is open
        # and a chip is in hand, a chip goes straight to the ledger, and
        # otherwise the full way below.
        if self.clock.now < self._takes_until:
            return self.ledger.place(self._spin, spot, self._in_hand)
        return self._place(spot)

    def place_number(self, number) -> bool:
        if type(number) is int and 0 <= number <= 36:
            return self.place(NUMBER_SPOTS[number])
        if not (isinstance(number, int) and 0 <= number <= 36):
            return self.ledger.refuse(self.current_spin(), repr(number), 0, "no such number")
        return self._place(number_spot(number))

    def _place(self, spot: str) -> bool:
        now = self._now()
        cents = self.selected
        if cents is None:
            return self.ledger.refuse(self._spin, spot, 0, "no chip selected")
        if now >= self._closes:
            return self.ledger.refuse(self._spin, spot, cents, "betting closed")
        return self.ledger.place(self._spin, spot, cents)

    def double(self) -> bool:
        spin = self.current_spin()
        if self.clock.now >= self._closes:
            return self.ledger.refuse(spin, "double", self.ledger.staked(), "betting closed")
        self.doubles += 1
        return self.ledger.double(spin)

    # -- limits and plans --------------------------------------------------
    def max_bets(self) -> list:
        return list(self.spec.max_bets)

    def placement_plan(self, count, total):
        """(bets, doubles) covering `count` numbers with `total` together by one
        chip each and the double control, or "Old way"."""
        if not self.spec.double_control or self.ledger.on_table or count <= 0:
            return "Old way"
        cents = to_cents(total)
        if cents % count:
            return "Old way"
        plan = self.chips.double_plan(cents // count, count)
        return "Old way" if plan is None else plan

    def _spot_limit(self, spot: str) -> int:
        return self._limits["even_chance" if spot in EVEN_CHANCES else "straight_up"]

    # -- settling ----------------------------------------------------------
    def _opens(self, spin: int) -> float:
        return self.ready_at + spin * self._period

    def _follow(self, now: float) -> None:
        """Work out the spin at `now`, settle every spin whose number is due
        (spin k's number comes when window k + 1 opens), and note until when
        that spin holds."""
        ready_at, period = self.ready_at, self._period  # _opens(k), inline below
        spin = -1 if now < ready_at else int((now - ready_at) // period)
        results = self.results
        while len(results) < spin:  # spins 0 .. spin-1 have closed
            closed = len(results)
            number = self.wheel.spin()
            results.append(number)
            self.ledger.settle(closed, number)
        self._spin = spin
        if spin < 0:
            self._safe_until, self._closes = ready_at - _GUARD, _NEVER
        else:
            self._safe_until = ready_at + (spin + 1) * period - _GUARD
            self._closes = ready_at + spin * period + self.timing.window
        self._takes_until = _NEVER if self.selected is None else self._closes
