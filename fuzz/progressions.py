"""Progressions as users write them, drawn at random from the bytes: a short
list of usual factors, now and then an entry the parser must drop, written
in one of the forms the saved field takes (a list or tuple of numbers of
any type, or text such as "3.5, 0.25x; 7"). Each comes with the answer the
parser owes for it.

A fault tied to one short list of values gives the fuzzer no coverage to
follow until it is hit, so the bytes seed a generator instead of choosing
each term: every mutation of them is a fresh draw, and with sixteen usual
factors every list of three is drawn about once in twenty thousand."""

from __future__ import annotations

import decimal
import fractions
import random
from dataclasses import dataclass
from typing import Any

# The factors people type: fractions of the stake, whole multiples, the
# payouts of a straight-up number.
FACTORS = (0.25, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 10, 36, 37)
# Entries the parser skips: not above 0, or not a number at all.
DROPPED = (0, -1, -2.5, "abc")
LENGTHS = (1, 2, 2, 3, 3, 3, 4, 4, 5)
SEPARATORS = (", ", ",", "; ", ";", " , ")
SUFFIXES = ("", "", "x", "X", "\u00d7")


@dataclass(frozen=True)
class Drawn:
    written: Any  # the field's value as the form holds it
    expected: list[float]  # what process_sorvane_data answers for it
    json_safe: bool  # whether the value survives a round trip through JSON


def terms(rng: random.Random) -> list[Any]:
    """A short list of factors, an entry to drop now and then."""
    length = rng.choice(LENGTHS)
    return [
        rng.choice(DROPPED) if rng.random() < 0.1 else rng.choice(FACTORS) for _ in range(length)
    ]


def expected(entries: list[Any]) -> list[float]:
    kept = [float(e) for e in entries if not isinstance(e, str) and e > 0]
    return kept or [2.0]


def as_text(entry: Any, rng: random.Random) -> str:
    if isinstance(entry, str):
        return entry
    if float(entry).is_integer() and rng.random() < 0.5:
        return str(int(entry))
    return repr(float(entry))


def as_item(entry: Any, rng: random.Random) -> Any:
    """One entry of a list or tuple, as a number of some type or as text."""
    if isinstance(entry, str):
        return entry
    kind = rng.randrange(5)
    if kind == 0 and float(entry).is_integer():
        return int(entry)
    if kind == 1:
        return as_text(entry, rng)
    if kind == 2:
        return decimal.Decimal(repr(float(entry)))
    if kind == 3:
        return fractions.Fraction(entry)
    return float(entry)


def written(entries: list[Any], rng: random.Random) -> tuple[Any, bool]:
    form = rng.randrange(5)
    if form == 0:  # a list of plain numbers and text, as JSON holds it
        items = [as_item(e, rng) for e in entries]
        plain = [i if isinstance(i, (int, float, str)) else float(i) for i in items]
        return plain, True
    if form == 1:  # numbers of every type in a list or a tuple
        items = [as_item(e, rng) for e in entries]
        return (items if rng.random() < 0.5 else tuple(items)), False
    if form == 2 and not any(isinstance(e, str) for e in entries):  # a literal
        inner = ", ".join(as_text(e, rng) for e in entries)
        return (f"[{inner}]" if rng.random() < 0.5 else inner), True
    if len(entries) == 1 and not isinstance(entries[0], str) and rng.random() < 0.3:
        return as_item(entries[0], rng), False  # one number alone
    # text the literal reading refuses: separators and suffixes of all kinds
    pieces = [
        as_text(e, rng) + ("" if isinstance(e, str) else rng.choice(SUFFIXES)) for e in entries
    ]
    text = pieces[0]
    for piece in pieces[1:]:
        text += rng.choice(SEPARATORS) + piece
    return text, True


def draw(rng: random.Random) -> Drawn:
    entries = terms(rng)
    value, json_safe = written(entries, rng)
    return Drawn(value, expected(entries), json_safe)
