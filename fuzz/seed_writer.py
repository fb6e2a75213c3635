"""Writes the seeds of the simulator and live-run targets: calls and runs
the suite already makes, turned into the bytes from which the targets
decode them again.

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

from fuzz import live_run, simulator, support

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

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
        if len(values) == 1:
            return  # nothing to choose: the provider reads no byte
        self.back.append(next(i for i, v in enumerate(values) if repr(v) == repr(wanted)))

    def boolean(self, wanted: bool) -> None:
        self.front.append(int(wanted))

    def probability(self, wanted: float) -> None:
        self.front += round(wanted * (2**64 - 1)).to_bytes(8, "little")

    def number(self, wanted: object) -> None:
        if type(wanted) is bool:
            self.in_range(0, 10, 4)
            self.boolean(wanted)
        elif type(wanted) is int and -50 <= wanted <= 200:
            self.in_range(0, 10, 0)
            self.in_range(-50, 200, wanted)
        elif type(wanted) is int:
            size = (wanted.bit_length() + 8) // 8
            self.in_range(0, 10, 1)
            self.in_range(1, 24, size)
            self.front += wanted.to_bytes(size, "little", signed=True)
        elif type(wanted) is float and any(
            repr(wanted) == repr(f) for f in support.INTERESTING_FLOATS
        ):
            self.in_range(0, 10, 3)
            self.pick(support.INTERESTING_FLOATS, wanted)
        elif type(wanted) is Fraction:
            self.in_range(0, 10, 5)
            self.in_range(-1000, 1000, wanted.numerator)
            self.in_range(1, 100, wanted.denominator)
        elif type(wanted) is decimal.Decimal:
            self.in_range(0, 10, 6)
            self.pick(support.DECIMALS, str(wanted))
        elif type(wanted) is float and math.isfinite(wanted) and 0 <= wanted <= 1000:
            self.in_range(0, 10, 9)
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


class Recorder(Encoder):
    """Stands in for the data provider during one live run: answers every
    question from a scenario and writes the bytes that would answer it."""

    def __init__(self, scenario: dict) -> None:
        super().__init__()
        self.scenario = scenario
        self.context = "arguments"
        self.picks = list(scenario["arguments"])
        self.counts: dict[str, int] = {}
        self.calls = 0
        self.refuse = False  # the current limits refuse the even-money stake
        self.picks_in_call = 0

    def remaining_bytes(self) -> int:
        return 1

    def ConsumeIntInRange(self, low: int, high: int) -> int:
        wanted = self.want_int(low, high)
        self.in_range(low, high, wanted)
        return wanted

    def ConsumeBool(self) -> bool:
        wanted = self.scenario["bools"].get(self.context, False)
        self.boolean(wanted)
        return wanted

    def PickValueInList(self, values: list) -> object:
        if self.context == "arguments":
            wanted = self.picks.pop(0)
        else:  # the table's limits: 1000 each, the last (even money) -1 once refused
            self.picks_in_call += 1
            wanted = -1 if self.refuse and self.picks_in_call == 7 else OPEN
        self.pick(values, wanted)
        return wanted

    def want_int(self, low: int, high: int) -> int:
        if (low, high) == (0, 31):  # a side step at this call, or none
            return self.scenario.get("steps", {}).get(self.calls, 31)
        if (low, high) in ((0, 15), (0, 7)):
            return 1  # an answer of the usual kind, a usual amount
        if (low, high) == (1, 3):
            return 1  # one factor of the progression
        if (low, high) == (0, 2):
            return 1  # the host calls back: a short simulation
        if (low, high) == (-1, 37):
            results = self.scenario["results"]
            return results[(self.counts["result_check"] - 1) % len(results)]
        if self.context == "find_best_combination":  # {1: 1}: one chip, one int key
            return {(0, 3): 1, (0, 10): 0, (-50, 200): 1}[(low, high)]
        raise ValueError(f"no answer for ConsumeIntInRange({low}, {high}) at {self.context}")


class Recording(live_run.StandIn):
    """The stand-in host, telling the recorder which call it answers."""

    def respond(self, name: str) -> object:
        fdp = self.fdp
        if isinstance(fdp, Recorder):
            fdp.calls += 1
            fdp.context = name
            fdp.counts[name] = fdp.counts.get(name, 0) + 1
            fdp.refuse = name == "max_bets" and fdp.counts[name] > fdp.scenario["open_limits"]
            fdp.picks_in_call = 0
        return super().respond(name)


OPEN = 1000
RUNS = {
    "two-spins-then-limit": dict(results=[7, 20], open_limits=4),
    "a-win-then-losses": dict(results=[14, 3, 0, 30, 36], open_limits=10),
    "la-partage-zero": dict(results=[0, 0, 5], open_limits=6, table="La Partage"),
    "stake-us": dict(results=[1, 2], open_limits=4, table="Stake_us"),
    "host-raises-at-call-9": dict(results=[7, 20], open_limits=4, steps={9: 0}),
    "host-calls-back": dict(results=[7, 20], open_limits=4, steps={6: 5}),
    "corvello-rebound": dict(results=[7, 20], open_limits=4, steps={12: 1}),
}


def live_run_seed(scenario: dict) -> tuple[bytes, list[str]]:
    table = scenario.get("table", "t")
    scenario = dict(scenario, arguments=[2.0, table, 1, 1000, 100, 500])
    # Betting open and closing at once, placement the old way ("Old way").
    scenario["bools"] = {"bet_time_closed": True, "can_I_bet": True, "optimize_bet_placement": True}
    recorder = Recorder(scenario)
    host = Recording(recorder, 0)
    try:
        live_run.play(recorder, 0, lambda fdp, depth: host)
    except (Exception, live_run.Enough):
        pass  # a scenario may end the run with the host's own exception
    return recorder.data(), host.names


def write(folder: str, name: str, data: bytes) -> None:
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main() -> None:
    folder = os.path.join(CORPUS, "simulator")
    for i, (name, args) in enumerate(SUITE_CALLS):
        data = encode(name, args)
        decoded = simulator.decode(atheris.FuzzedDataProvider(data))
        if (decoded[0], repr(decoded[3]), decoded[4]) != (name, repr(args), BASE_UNITS):
            raise SystemExit(f"seed {i} decodes as {decoded}, not {name}{args}")
        write(folder, f"suite-{i:02d}", data)
    for name, scenario in RUNS.items():
        data, names = live_run_seed(scenario)
        if replay_names(data) != names:
            raise SystemExit(f"{name}: the seed's bytes replay another run than the one recorded")
        print(f"{name}: {len(data)} bytes, {len(names)} host calls")
        write(os.path.join(CORPUS, "live_run"), name, data)


def replay_names(data: bytes) -> list[str]:
    """The host calls of the run the target plays from `data`."""
    replayed = live_run.StandIn(atheris.FuzzedDataProvider(data), 0)
    try:
        live_run.play(replayed.fdp, 0, lambda fdp, depth: replayed)
    except (Exception, live_run.Enough):
        pass
    return replayed.names


if __name__ == "__main__":
    main()
