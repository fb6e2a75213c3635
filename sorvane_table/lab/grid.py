"""The grid of a sweep: each axis a list or a range of values, and every
combination of them a cell.

Amounts are given as lists (`0.1,0.2,0.5`) or ranges with a step
(`0.1:0.5:0.1`, both ends included, counted in whole cents so that no float
drifts); progressions as a list of progressions separated by `/`
(`2/37,2/1.5`); tables as a list of names separated by commas.
"""

from __future__ import annotations

import argparse
import itertools
from dataclasses import dataclass

from ..commands import inputs
from ..model.money import from_cents, to_cents

AXES = ("base_unit", "progression", "goal", "loss_limit", "table")
LABELS = {
    "base_unit": "base unit",
    "progression": "progression",
    "goal": "goal",
    "loss_limit": "loss limit",
    "table": "table",
}
MAX_CELLS = 10_000


def amounts(text: str) -> list:
    """A list of amounts (`0.1,0.2`) or a range (`START:STOP:STEP`)."""
    text = text.strip()
    if ":" in text:
        return _amount_range(text)
    values = [inputs.amount(piece) for piece in text.split(",")]
    return _distinct(values)


def _amount_range(text: str) -> list:
    pieces = text.split(":")
    if len(pieces) != 3:
        raise argparse.ArgumentTypeError(
            f"{text!r} is not a range; write START:STOP:STEP, e.g. 0.1:0.5:0.1"
        )
    start, stop, step = (inputs.amount(piece) for piece in pieces)
    first, last, every = to_cents(start), to_cents(stop), to_cents(step)
    if last < first:
        raise argparse.ArgumentTypeError(f"the range {text!r} ends before it starts")
    count = (last - first) // every + 1
    if count > MAX_CELLS:
        raise argparse.ArgumentTypeError(f"the range {text!r} has {count} values, too many")
    whole = all(isinstance(v, int) for v in (start, stop, step))
    cents = range(first, last + 1, every)
    return [c // 100 if whole else from_cents(c) for c in cents]


def progressions(text: str) -> list:
    """Progressions separated by `/`, each as `play --progression` takes it."""
    return _distinct([tuple(inputs.progression(piece)) for piece in text.split("/")])


def tables(text: str) -> list:
    return _distinct([inputs.table(piece) for piece in text.split(",")])


def _distinct(values: list) -> list:
    seen = []
    for value in values:
        if value not in seen:
            seen.append(value)
    return seen


def axis_name(text: str) -> str:
    """An axis as the user names it: base-unit, progression, goal, loss-limit, table."""
    name = text.strip().lower().replace("-", "_").replace(" ", "_")
    if name not in AXES:
        raise argparse.ArgumentTypeError(
            f"no axis {text!r}; the axes are {', '.join(a.replace('_', '-') for a in AXES)}"
        )
    return name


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
