"""Checking what the user types: amounts, counts and progressions."""

from __future__ import annotations

import argparse
import math
import re

from ..model.money import is_cents

MAX_AMOUNT = 10**9


def amount(text: str):
    """A positive amount of at most two decimals, as an int or a float."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a number") from None
    if not math.isfinite(value) or value <= 0:
        raise argparse.ArgumentTypeError(f"must be a positive amount, got {text!r}")
    if value > MAX_AMOUNT:
        raise argparse.ArgumentTypeError(f"{text!r} is too large (at most {MAX_AMOUNT})")
    if not is_cents(text.strip()):
        raise argparse.ArgumentTypeError(f"{text!r} has more than two decimals")
    return (
        int(value) if value.is_integer() and "." not in text and "e" not in text.lower() else value
    )


def count(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    if value <= 0:
        raise argparse.ArgumentTypeError(f"must be at least 1, got {text!r}")
    return value


def progression(text: str) -> list[float]:
    """Stake multipliers separated by commas or semicolons, e.g. 37,2 or
    [37, 2]: each a positive number."""
    inner = text.strip()
    if inner.startswith(("[", "(")) and inner.endswith(("]", ")")):
        inner = inner[1:-1]
    pieces = [p.strip() for p in re.split(r"[,;]", inner)]
    if not inner.strip() or any(not p for p in pieces):
        raise argparse.ArgumentTypeError(
            f"{text!r} is not a progression; give positive numbers separated by commas, "
            "e.g. 2 or 37,2"
        )
    factors = []
    for piece in pieces:
        try:
            value = float(piece)
        except ValueError:
            raise argparse.ArgumentTypeError(
                f"{piece!r} in the progression is not a number"
            ) from None
        if not math.isfinite(value) or value <= 0:
            raise argparse.ArgumentTypeError(
                f"every multiplier of the progression must be a positive number, got {piece!r}"
            )
        factors.append(value)
    return factors


def seed(text: str) -> int:
    try:
        return int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None


def table(text: str) -> str:
    """A table of the simulated casino, named in any letter case."""
    from ..model.casino import TABLES

    by_case = {name.casefold(): name for name in TABLES}
    try:
        return by_case[" ".join(text.split()).casefold()]
    except KeyError:
        raise argparse.ArgumentTypeError(
            f"no table {text!r}; the tables are {', '.join(TABLES)}"
        ) from None


def folder(text: str) -> str:
    """A folder name: not empty."""
    if not text.strip():
        raise argparse.ArgumentTypeError("an empty folder name is not a folder")
    return text
