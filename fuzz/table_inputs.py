"""The table tool's parsers of amounts, progressions, table names and grid
ranges on any text, followed through atheris's coverage of the Python. A
parser may refuse a text with ArgumentTypeError; any other exception, or an
answer that breaks its own promise, is a finding.

Input: [mode][...]: mode % 8 below 6 names the parser of the rest, as
UTF-8 text; 6 and 7 seed a few texts drawn as users write amounts and
progressions (short lists of usual values), each given to the parser of
lists it suits, so that a fault tied to one such list is met by chance
often enough."""

from __future__ import annotations

import argparse
import math
import random

import atheris

from fuzz import progressions
from fuzz.support import Finding

with atheris.instrument_imports():
    from sorvane_table.commands import inputs  # amounts, progressions, names, grid ranges
    from sorvane_table.lab import grid  # the largest grid


def check_amount(value: object) -> None:
    if type(value) not in (int, float) or not 0 < value <= inputs.MAX_AMOUNT:
        raise Finding(f"amount answered {value!r}")


def check_progression(value: object) -> None:
    if not isinstance(value, list) or not value:
        raise Finding(f"progression answered {value!r}")
    for factor in value:
        if type(factor) is not float or not math.isfinite(factor) or factor <= 0:
            raise Finding(f"progression answered {value!r}")


def check_amounts(values: object) -> None:
    if not isinstance(values, list) or not values or len(values) > grid.MAX_CELLS:
        raise Finding(f"amounts answered {values!r}")
    if len(set(values)) != len(values):
        raise Finding(f"amounts answered {values!r} with repeats")
    for value in values:
        check_amount(value)


def check_tables(values: object) -> None:
    from sorvane_table.model.casino import TABLES

    if not isinstance(values, list) or not all(v in TABLES for v in values):
        raise Finding(f"tables answered {values!r}")


PARSERS = [
    (inputs.amount, check_amount),
    (inputs.progression, check_progression),
    (inputs.table, lambda v: check_tables([v])),
    (inputs.amounts, check_amounts),
    (inputs.progressions, lambda vs: [check_progression(list(v)) for v in vs]),
    (inputs.tables, check_tables),
]


DRAWS = 8


def drawn_text(rng: random.Random) -> str:
    separator = rng.choice(progressions.SEPARATORS)
    text = separator.join(progressions.as_text(e, rng) for e in progressions.terms(rng))
    return f"[{text}]" if rng.random() < 0.2 else text


def drawn_inputs(rng: random.Random) -> None:
    for _ in range(DRAWS):
        kind = rng.randrange(3)
        if kind == 0:
            parse, check = PARSERS[1]  # a progression
            text = drawn_text(rng)
        elif kind == 1:
            parse, check = PARSERS[4]  # progressions
            text = "/".join(drawn_text(rng) for _ in range(rng.randrange(1, 4)))
        else:
            parse, check = PARSERS[3]  # amounts
            text = ",".join(progressions.as_text(e, rng) for e in progressions.terms(rng))
        try:
            value = parse(text)
        except argparse.ArgumentTypeError:
            continue
        check(value)


def test_one_input(data: bytes) -> None:
    if not data:
        return
    mode = data[0] % 8
    if mode >= len(PARSERS):
        drawn_inputs(random.Random(data[1:]))
        return
    parse, check = PARSERS[mode]
    text = data[1:].decode("utf-8", "replace")
    try:
        value = parse(text)
    except argparse.ArgumentTypeError:
        return
    check(value)
