"""The live run against a stand-in host that the bytes drive: what each
host call answers, an exception raised at a call, the host modules' names
rebound or deleted between calls, a host that calls back into the engine.
Waits are replaced so that nothing waits; a run that goes on past a budget
of host calls is ended by the host itself.

Each input also seeds a few progressions drawn as users write them, each
given to a run that the host ends at its first call: the set-up alone,
where the progression is read, many times for the cost of one run."""

from __future__ import annotations

import os
import random
import sys
import tempfile
import time
import types
from typing import Any

import atheris

from fuzz import progressions
from fuzz.support import check_exception, import_engine, number, value
from support.fake_host import CORVELLO_OPERATIONS

Sorvane = import_engine()
FOLDER = tempfile.mkdtemp(prefix="fuzz-live-run-")
os.environ["APPDATA"] = FOLDER  # the saved form the run may read lives here
os.chdir(FOLDER)  # the run's records, if any host writes them, land here too
CALL_BUDGET = 300
OPERATIONS = CORVELLO_OPERATIONS  # every operation the engine may ask of the host
TABLES = ["t", "Stake_us", "La Partage", "Evolution"]
SET_UP_RUNS = 16


class Enough(BaseException):
    """The stand-in host ends a run that has had its budget of calls."""


class HostError(Exception):
    pass


def answer(fdp: atheris.FuzzedDataProvider, name: str) -> Any:
    """An answer of the kind the host gives, now and then anything at all."""
    if fdp.ConsumeIntInRange(0, 15) == 0:
        return value(fdp)
    if name in ("is_light", "bet_time_closed", "can_I_bet"):
        return fdp.ConsumeBool()
    if name == "result_check":
        return fdp.ConsumeIntInRange(-1, 37)
    if name == "la_partage_tables":
        return [fdp.PickValueInList(TABLES)] if fdp.ConsumeBool() else []
    if name == "max_bets":
        return [fdp.PickValueInList([1, 5, 100, 1000, -1, 0.5]) for _ in range(7)]
    if name == "optimize_bet_placement":
        if fdp.ConsumeBool():
            return "Old way"
        return [
            [number(fdp), fdp.ConsumeIntInRange(0, 36)] for _ in range(fdp.ConsumeIntInRange(0, 3))
        ]
    if name == "find_best_combination":
        return {
            number(fdp): fdp.ConsumeIntInRange(0, 3) for _ in range(fdp.ConsumeIntInRange(0, 3))
        }
    if name == "get_base_units":
        return [number(fdp) for _ in range(fdp.ConsumeIntInRange(0, 3))]
    if name == "format_time":
        return "1 s"
    return None


class StandIn:
    """Corvello and Live_Graph, every answer and every side step read from
    the bytes."""

    def __init__(self, fdp: atheris.FuzzedDataProvider, depth: int) -> None:
        self.fdp = fdp
        self.depth = depth
        self.calls = 0
        self.names: list[str] = []  # the calls in order, for the seed writer's check
        self.now = 1_000_000.0
        self.corvello = types.ModuleType("Corvello")
        for name in OPERATIONS:
            setattr(self.corvello, name, self.operation(name))
        self.live_graph = types.ModuleType("Live_Graph")
        stand_in = self

        class LiveGraph:
            def __init__(self, *args: Any, **kwargs: Any) -> None:
                stand_in.respond("LiveGraph")

            def update_graph(self, *args: Any, **kwargs: Any) -> Any:
                return stand_in.respond("LiveGraph.update_graph")

            def keep_alive(self, *args: Any, **kwargs: Any) -> Any:
                return stand_in.respond("LiveGraph.keep_alive")

            def run(self, *args: Any, **kwargs: Any) -> Any:
                return stand_in.respond("LiveGraph.run")

        self.live_graph.LiveGraph = LiveGraph

    def operation(self, name: str):
        def call(*args: Any, **kwargs: Any) -> Any:  # send_email takes from_addr=
            return self.respond(name)

        return call

    def sleep(self, seconds: Any) -> None:
        self.respond("time.sleep")
        self.now += 0.05

    def time(self) -> float:
        return self.now

    def respond(self, name: str) -> Any:
        self.calls += 1
        self.names.append(name)
        fdp = self.fdp
        if self.calls > CALL_BUDGET or fdp.remaining_bytes() == 0:
            raise Enough
        step = fdp.ConsumeIntInRange(0, 31)
        if step == 0:
            raise HostError(name)
        if step == 1:
            Sorvane.Corvello = types.ModuleType("Corvello")  # a host without the operations
        elif step == 2:
            for module_name in ("Corvello", "Live_Graph"):
                if hasattr(Sorvane, module_name):
                    delattr(Sorvane, module_name)
        elif step == 3:
            Sorvane.Corvello = self.corvello
            Sorvane.Live_Graph = self.live_graph
        elif step == 4:
            sys.modules.pop(fdp.PickValueInList(["Corvello", "Live_Graph"]), None)
        elif step == 5:
            self.call_back()
        if name == "time.sleep" or name.startswith("LiveGraph"):
            return None
        return answer(fdp, name)

    def call_back(self) -> None:
        """The host calls the engine while the engine waits for it."""
        fdp = self.fdp
        kind = fdp.ConsumeIntInRange(0, 2)
        if kind == 0:
            Sorvane.process_sorvane_data({"sorvane_progression": value(fdp)})
        elif kind == 1:
            Sorvane.Sorvane_Simulator(1, 30, 5, 20)
        elif self.depth < 1:
            play(fdp, self.depth + 1)


def arguments(fdp: atheris.FuzzedDataProvider) -> dict:
    def amount(usual: list) -> Any:
        return fdp.PickValueInList(usual) if fdp.ConsumeIntInRange(0, 7) else number(fdp)

    progression: Any = [amount([2.0, 1.5, 37.0, 2]) for _ in range(fdp.ConsumeIntInRange(1, 3))]
    if fdp.ConsumeIntInRange(0, 7) == 0:
        progression = value(fdp)
    return dict(
        casino="c",
        table=fdp.PickValueInList(TABLES),
        currency="EUR",
        base_unit=amount([0.1, 1, 0.5, 2]),
        initial_balance=amount([100, 1000, 50.5]),
        goal=amount([10, 100, 1]),
        max_loss=amount([50, 500, 5]),
        number=progression,
        to_addr="to@x",
        version="v",
        liveStats=fdp.ConsumeBool(),
    )


def play(fdp: atheris.FuzzedDataProvider, depth: int, stand_in: type = StandIn) -> StandIn:
    host = stand_in(fdp, depth)
    saved = (Sorvane.__dict__.get("Corvello"), Sorvane.__dict__.get("Live_Graph"), time.sleep)
    Sorvane.Corvello, Sorvane.Live_Graph = host.corvello, host.live_graph
    time.sleep, time.time = host.sleep, host.time
    try:
        Sorvane.Sorvane_Strategy(**arguments(fdp))
    finally:
        Sorvane.Corvello, Sorvane.Live_Graph, time.sleep = saved
    return host


REAL_TIME = time.time


class SetUpDone(BaseException):
    """The host's first call (or a wait) ends a run after its set-up."""


def set_up_only(*args: Any, **kwargs: Any) -> None:
    raise SetUpDone


def set_up_runs(rng: random.Random) -> None:
    """Runs that end after their set-up, each with a drawn progression."""
    corvello = types.ModuleType("Corvello")
    for name in OPERATIONS:
        setattr(corvello, name, set_up_only)
    saved = Sorvane.__dict__.get("Corvello"), time.sleep
    Sorvane.Corvello, time.sleep = corvello, set_up_only  # a wait for the form ends it too
    try:
        for _ in range(SET_UP_RUNS):
            drawn = progressions.draw(rng)
            try:
                Sorvane.Sorvane_Strategy(
                    "c", "t", "EUR", 1, 1000, 100, 500, drawn.written, "to@x", "v", False
                )
            except SetUpDone:
                pass
            except Exception as exc:
                check_exception(exc)
    finally:
        Sorvane.Corvello, time.sleep = saved


def test_one_input(data: bytes) -> None:
    set_up_runs(random.Random(data))
    fdp = atheris.FuzzedDataProvider(data)
    try:
        play(fdp, 0)
    except Enough:
        pass
    except Exception as exc:
        check_exception(exc)
    finally:
        time.time = REAL_TIME
        for name in ("Corvello", "Live_Graph"):
            sys.modules.setdefault(name, types.ModuleType(name))
