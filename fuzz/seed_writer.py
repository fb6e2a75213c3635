"""Writes the simulator target's seeds: calls the suite already makes,
turned into the bytes from which the target decodes them again.

    .venv-3.12/bin/python -m fuzz.seed_writer

atheris's data provider reads bools, probabilities and raw ints from the
front of the bytes and ints in a range from the back, most significant byte
first; the encoder writes both ends to match, and every seed is decoded
again and checked before it is written."""

from __future__ import annotations

import decimal
import math
import os
from fractions import Fraction

import atheris

from fuzz import simulator, support

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "simulator")

SUITE_CALLS = [
    ("Sorvane_Simulator", (1, 100, 10, 100)),
    ("Sorvane_Simulator", (0.1, 100, 10, 50)),
    ("Sorvane_Simulator", (0.0, Fraction(1, 10), 19, 162.5)),
    ("Sorvane_Simulator", (1.5, decimal.Decimal(100), 10, 100)),
    ("Sorvane_Simulator", (decimal.Decimal(1), 100.0, 10, 100)),
    ("Sorvane_Simulator", (Fraction(0), 100, 100, 100)),
    ("Sorvane_Simulator", (1e-9, Fraction(100), 100, 100)),
    ("Sorvane_Simulator", (-2, 30, 5, 20)),
    ("Sorvane_Simulator", (1, 100, 0, 100)),
    ("Sorvane_Simulator", (True, 20, 5, 10)),
    ("Sorvane_Simulator", (float("nan"), 100, 10, 100)),
    ("Sorvane_Simulator", (1, 10**30, 10, 100)),
    ("Sorvane_Percentage", (1, 30, 5, 20, "user", False)),
    ("Sorvane_Percentage", (0.5, 20, 2, 10, "user", True)),
    ("Sorvane_Optimal_Base_Unit", ("c", "t", "EUR", 30, 5, 20, "user")),
]
BASE_UNITS = [1, 2, 0.5]


class Encoder:
    def __init__(self) -> None:
        self.front = bytearray()
        self.back = bytearray()  # in the order the provider reads it

    def in_range(self, low: int, high: int, wanted: int) -> None:
        width = (high - low).bit_length()
        self.back += (wanted - low).to_bytes((width + 7) // 8, "big")

    def pick(self, values: list, wanted: object) -> None:
        self.back.append(next(i for i, v in enumerate(values) if repr(v) == repr(wanted)))

    def boolean(self, wanted: bool) -> None:
        self.front.append(int(wanted))

    def probability(self, wanted: float) -> None:
        self.front += round(wanted * (2**64 - 1)).to_bytes(8, "little")

    def number(self, wanted: object) -> None:
        if type(wanted) is bool:
            self.in_range(0, 9, 4)
            self.boolean(wanted)
        elif type(wanted) is int and -50 <= wanted <= 200:
            self.in_range(0, 9, 0)
            self.in_range(-50, 200, wanted)
        elif type(wanted) is int:
            size = (wanted.bit_length() + 8) // 8
            self.in_range(0, 9, 1)
            self.in_range(1, 24, size)
            self.front += wanted.to_bytes(size, "little", signed=True)
        elif type(wanted) is float and any(
            repr(wanted) == repr(f) for f in support.INTERESTING_FLOATS
        ):
            self.in_range(0, 9, 3)
            self.pick(support.INTERESTING_FLOATS, wanted)
        elif type(wanted) is Fraction:
            self.in_range(0, 9, 5)
            self.in_range(-1000, 1000, wanted.numerator)
            self.in_range(1, 100, wanted.denominator)
        elif type(wanted) is decimal.Decimal:
            self.in_range(0, 9, 6)
            self.pick(support.DECIMALS, str(wanted))
        elif type(wanted) is float and math.isfinite(wanted) and 0 <= wanted <= 1000:
            self.in_range(0, 9, 9)
            self.probability(wanted / 1000)
            self.in_range(1, 1000, 1000)
        else:
            raise ValueError(f"no encoding for {wanted!r}")

    def data(self) -> bytes:
        return bytes(self.front) + bytes(reversed(self.back))


def encode(name: str, args: tuple, seed: int = 1) -> bytes:
    enc = Encoder()
    enc.pick(simulator.FUNCTIONS, name)
    enc.in_range(0, 2**32, seed)
    enc.boolean(False)
    numbers = args[3:6] if name == "Sorvane_Optimal_Base_Unit" else args[:4]
    for n in numbers:
        enc.number(n)
    if name == "Sorvane_Percentage":
        enc.boolean(args[5])
    enc.in_range(1, 4, len(BASE_UNITS))
    for unit in BASE_UNITS:
        enc.number(unit)
    return enc.data()


def main() -> None:
    os.makedirs(FOLDER, exist_ok=True)
    for i, (name, args) in enumerate(SUITE_CALLS):
        data = encode(name, args)
        decoded = simulator.decode(atheris.FuzzedDataProvider(data))
        if (decoded[0], repr(decoded[3]), decoded[4]) != (name, repr(args), BASE_UNITS):
            raise SystemExit(f"seed {i} decodes as {decoded}, not {name}{args}")
        with open(os.path.join(FOLDER, f"suite-{i:02d}"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
