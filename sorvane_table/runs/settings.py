"""The settings of one live run, as one value."""

from __future__ import annotations

from dataclasses import dataclass

from ..model import casino as casino_mod
from ..model.money import from_cents, to_cents


@dataclass(frozen=True)
class RunSettings:
    """A run's settings; RunSettings() is the defaults of every command."""

    base_unit: int | float = 0.1  # int or float, as the user typed it
    balance: int | float = 100
    goal: int | float = 10
    loss_limit: int | float = 50
    progression: tuple = (2.0,)  # stake multipliers after losses, floats
    table: str = casino_mod.DEFAULT_TABLE
    email: str = "player@example.com"
    double_control: bool = True
    casino: str = casino_mod.CASINO
    currency: str = casino_mod.CURRENCY

    @property
    def progression_text(self) -> str:
        return ",".join(f"{f:g}" for f in self.progression)

    def describe(self) -> str:
        return (
            f"base unit {self.base_unit} {self.currency}, balance {self.balance}, "
            f"goal +{self.goal}, loss limit {self.loss_limit}, "
            f"progression {self.progression_text}"
        )

    def marks(self) -> dict:
        """The balances a picture draws as lines: the start, the goal and the
        loss floor, each to the cent."""
        start = to_cents(self.balance)
        return {
            "start": from_cents(start),
            "goal": from_cents(start + to_cents(self.goal)),
            "loss floor": from_cents(start - to_cents(self.loss_limit)),
        }

    def as_dict(self) -> dict:
        return {
            "table": self.table,
            "base_unit": self.base_unit,
            "balance": self.balance,
            "goal": self.goal,
            "loss_limit": self.loss_limit,
            "progression": list(self.progression),
            "currency": self.currency,
        }


DEFAULTS = RunSettings()
