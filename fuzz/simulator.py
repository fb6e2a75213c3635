"""The simulator's three functions on numbers of every type the bytes
choose, side by side with the plain-Python oracle from one generator state:
any difference in the answer, in what is printed or in where the generator
is left is a finding, as a crash is. Runs the oracle cannot finish within a
budget of draws are not compared (nor played by the module)."""

from __future__ import annotations

import contextlib
import io
import random
import types

import atheris

from fuzz.support import Finding, check_exception, import_engine, number
from support import oracle  # the plain-Python simulator, percentage and search

Sorvane = import_engine()
STANDARD_RANDOM = Sorvane.random
FUNCTIONS = ["Sorvane_Simulator", "Sorvane_Percentage", "Sorvane_Optimal_Base_Unit"]
DRAW_BUDGET = 30_000


class TooLong(BaseException):
    """The oracle's run would take longer than the budget."""


class Budget:
    """The oracle's generator: the one the module uses, counting draws."""

    def __init__(self, generator):
        self.generator = generator
        self.left = DRAW_BUDGET

    def randint(self, a, b):
        self.left -= 1
        if self.left < 0:
            raise TooLong
        return self.generator.randint(a, b)


class Drawn(random.Random):
    """A generator that is not the standard module: the module draws from
    it through Python calls, as plain Python would."""


def outcome(call):
    """What a call returns (its type and repr) or raises, and what it printed."""
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        try:
            result = call()
        except TooLong:
            raise
        except Exception as exc:
            check_exception(exc)
            return ("raised", type(exc), str(exc), printed.getvalue())
    return ("returned", type(result), repr(result), printed.getvalue())


def arguments(fdp: atheris.FuzzedDataProvider, name: str) -> tuple:
    if name == "Sorvane_Simulator":
        return tuple(number(fdp) for _ in range(4))
    if name == "Sorvane_Percentage":
        return tuple(number(fdp) for _ in range(4)) + ("user", fdp.ConsumeBool())
    return ("c", "t", "EUR") + tuple(number(fdp) for _ in range(3)) + ("user",)


def base_units(fdp: atheris.FuzzedDataProvider) -> list:
    return [number(fdp) for _ in range(fdp.ConsumeIntInRange(1, 4))]


def decode(fdp: atheris.FuzzedDataProvider) -> tuple:
    """The call the bytes choose: the function, the generator's seed,
    whether it is a Random instance, the arguments and the table's base
    units (for the search)."""
    name = fdp.PickValueInList(FUNCTIONS)
    seed = fdp.ConsumeIntInRange(0, 2**32)
    python_generator = fdp.ConsumeBool()
    return name, seed, python_generator, arguments(fdp, name), base_units(fdp)


def test_one_input(data: bytes) -> None:
    name, seed, python_generator, args, units = decode(atheris.FuzzedDataProvider(data))
    corvello = types.ModuleType("Corvello")
    corvello.get_base_units = lambda casino, table, currency: list(units)

    generator = Drawn(seed) if python_generator else STANDARD_RANDOM
    generator.seed(seed)
    ns = oracle.Namespace(Budget(generator), corvello)
    try:
        theirs = outcome(lambda: getattr(ns, name)(*args))
    except TooLong:
        return
    theirs_next = generator.random()

    generator.seed(seed)
    Sorvane.random = generator
    Sorvane.Corvello = corvello
    try:
        mine = outcome(lambda: getattr(Sorvane, name)(*args))
    finally:
        Sorvane.random = STANDARD_RANDOM
    mine_next = generator.random()
    if mine != theirs or mine_next != theirs_next:
        raise Finding(
            f"{name}{args!r} (base units {units!r}, seed {seed}, "
            f"{'a Random instance' if python_generator else 'the random module'}):\n"
            f"  module: {mine!r}, next draw {mine_next!r}\n"
            f"  oracle: {theirs!r}, next draw {theirs_next!r}"
        )
