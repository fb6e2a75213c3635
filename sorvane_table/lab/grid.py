"""The grid of a sweep: each axis a list of values, and every combination
of them a cell."""

from __future__ import annotations

import itertools
from dataclasses import dataclass

AXES = ("base_unit", "progression", "goal", "loss_limit", "table")
LABELS = {
    "base_unit": "base unit",
    "progression": "progression",
    "goal": "goal",
    "loss_limit": "loss limit",
    "table": "table",
}
MAX_CELLS = 10_000


@dataclass(frozen=True)
class Grid:
    values: dict  # axis -> list of its values, in the order given

    def cells(self) -> list[dict]:
        """Every combination, the last axis changing fastest."""
        combos = itertools.product(*(self.values[axis] for axis in AXES))
        return [dict(zip(AXES, combo, strict=True)) for combo in combos]

    def size(self) -> int:
        count = 1
        for axis in AXES:
            count *= len(self.values[axis])
        return count

    def varying(self) -> list[str]:
        return [axis for axis in AXES if len(self.values[axis]) > 1]

    def heat_axes(self, x: str | None, y: str | None) -> tuple[str, str]:
        """The two axes of the heat map: those asked for, else the first
        axes that vary (then the first that do not)."""
        order = self.varying() + [axis for axis in AXES if axis not in self.varying()]
        x = x or next(axis for axis in order if axis != y)
        y = y or next(axis for axis in order if axis != x)
        if x == y:
            raise ValueError(f"the heat map needs two different axes, not {x} twice")
        return x, y


def text_of(axis: str, value) -> str:
    """A value as the user would type it."""
    if axis == "progression":
        return ",".join(f"{f:g}" for f in value)
    return str(value)
