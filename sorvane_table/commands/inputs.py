"""Checking what the user types: amounts, counts, progressions, tables,
folders, one-line names and a cluster's address, and the axes of a sweep:
amounts as lists (`0.1,0.2,0.5`) or ranges with a step (`0.1:0.5:0.1`, both
ends included, counted in whole cents so that no float drifts), progressions
separated by `/` (`2/37,2/1.5`), tables separated by commas."""

from __future__ import annotations

import argparse
import math
import re
import unicodedata

from ..lab import grid
from ..model.money import from_cents, is_cents, to_cents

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


# The most runs a command plays: far more than any machine could finish, and
# few enough that every cell of the largest sweep still counts its runs in
# one machine word.
MAX_RUNS = 10**14


def count(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    if value <= 0:
        raise argparse.ArgumentTypeError(f"must be at least 1, got {text!r}")
    return value


def count_or_zero(text: str) -> int:
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a whole number") from None
    if value < 0:
        raise argparse.ArgumentTypeError(f"must be 0 or more, got {text!r}")
    return value


def runs(text: str) -> int:
    """A number of runs: at least 1, at most MAX_RUNS."""
    return _at_most_max_runs(count(text), text)


def runs_or_zero(text: str) -> int:
    return _at_most_max_runs(count_or_zero(text), text)


def _at_most_max_runs(value: int, text: str) -> int:
    if value > MAX_RUNS:
        raise argparse.ArgumentTypeError(f"at most {MAX_RUNS} runs, got {text!r}")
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


def one_line(text: str) -> str:
    """Text that ends up in a record or an e-mail header (an address, a user
    name): a newline or another control character there would break the
    line it is written on, so it is refused before any run."""
    for char in text:
        if unicodedata.category(char) in ("Cc", "Zl", "Zp"):
            raise argparse.ArgumentTypeError(
                f"{text!r} holds a control character ({char!r}); give it on one line"
            )
    return text


# The protocols a Dask scheduler listens on, each written PROTOCOL://HOST:PORT.
CLUSTER_PROTOCOLS = ("tcp", "tls", "ws", "wss", "ucx")


def cluster_address(text: str) -> str:
    """The address of a Dask scheduler: tcp://HOST:PORT (or another of Dask's
    protocols), or HOST:PORT for tcp."""
    protocol, sep, place = text.strip().partition("://")
    if not sep:
        protocol, place = "tcp", text.strip()
    host, colon, port = place.rpartition(":")
    if (
        protocol not in CLUSTER_PROTOCOLS
        or not colon
        or not host
        or "/" in host
        or not port.isdigit()
        or not 0 < int(port) < 65536
    ):
        raise argparse.ArgumentTypeError(
            f"{text!r} is not the address of a Dask scheduler; "
            "give it as tcp://HOST:PORT, e.g. tcp://10.0.0.5:8786"
        )
    return text.strip()


# -- the axes of a sweep ------------------------------------------------------
def amounts(text: str) -> list:
    """A list of amounts (`0.1,0.2`) or a range (`START:STOP:STEP`)."""
    text = text.strip()
    if ":" in text:
        return _amount_range(text)
    values = [amount(piece) for piece in text.split(",")]
    return _distinct(values)


def _amount_range(text: str) -> list:
    pieces = text.split(":")
    if len(pieces) != 3:
        raise argparse.ArgumentTypeError(
            f"{text!r} is not a range; write START:STOP:STEP, e.g. 0.1:0.5:0.1"
        )
    start, stop, step = (amount(piece) for piece in pieces)
    first, last, every = to_cents(start), to_cents(stop), to_cents(step)
    if last < first:
        raise argparse.ArgumentTypeError(f"the range {text!r} ends before it starts")
    count = (last - first) // every + 1
    if count > grid.MAX_CELLS:
        raise argparse.ArgumentTypeError(f"the range {text!r} has {count} values, too many")
    whole = all(isinstance(v, int) for v in (start, stop, step))
    cents = range(first, last + 1, every)
    return [c // 100 if whole else from_cents(c) for c in cents]


def progressions(text: str) -> list:
    """Progressions separated by `/`, each as `play --progression` takes it."""
    return _distinct([tuple(progression(piece)) for piece in text.split("/")])


def tables(text: str) -> list:
    return _distinct([table(piece) for piece in text.split(",")])


def _distinct(values: list) -> list:
    seen = []
    for value in values:
        if value not in seen:
            seen.append(value)
    return seen


def axis_name(text: str) -> str:
    """An axis as the user names it: base-unit, progression, goal, loss-limit, table."""
    name = text.strip().lower().replace("-", "_").replace(" ", "_")
    if name not in grid.AXES:
        raise argparse.ArgumentTypeError(
            f"no axis {text!r}; the axes are {', '.join(a.replace('_', '-') for a in grid.AXES)}"
        )
    return name
