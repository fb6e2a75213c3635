"""Re-import while in use: `del sys.modules[...]` and import again, the
new module's functions called beside the old one's, old modules dropped,
also from inside a live run of the old module (the host re-imports while
the engine waits for it). Each module keeps its own state and works.

Input: a list of steps, one byte each, with their arguments after them."""

from __future__ import annotations

import contextlib
import gc
import importlib
import io
import os
import shutil
import sys
import tempfile
import time
import types
from typing import Any

import atheris

from fuzz.support import INSTALLER_DIR, check_exception, import_engine, value

import_engine()
FOLDER = tempfile.mkdtemp(prefix="fuzz-reimport-")
os.environ["APPDATA"] = FOLDER
(built,) = [n for n in os.listdir(INSTALLER_DIR) if n.startswith("Plenvik") and n.endswith(".so")]
shutil.copy(os.path.join(INSTALLER_DIR, built), FOLDER)  # where it finds no host page
sys.path.insert(0, FOLDER)
time.sleep = lambda seconds: None  # nothing waits

# A host that lets a run start and stops it at its first limit check.
ANSWERS: dict[str, Any] = {
    "is_light": False,
    "bet_time_closed": True,
    "can_I_bet": True,
    "result_check": 7,
    "la_partage_tables": [],
    "max_bets": [1000] * 6 + [-1],
    "optimize_bet_placement": "Old way",
    "find_best_combination": {1: 1},
    "format_time": "1 s",
    "get_base_units": [1, 2],
}


class Host(types.ModuleType):
    def __init__(self, on_call) -> None:
        super().__init__("Corvello")
        self.on_call = on_call

    def __getattr__(self, name: str):
        def operation(*args: Any) -> Any:
            self.on_call()
            return ANSWERS.get(name)

        return operation


class Window:
    def __init__(self, *args: Any) -> None:
        pass

    def __getattr__(self, name: str):
        return lambda *args: None


def fresh(name: str) -> types.ModuleType:
    sys.modules.pop(name, None)
    with contextlib.redirect_stdout(io.StringIO()):
        return importlib.import_module(name)


# Both modules loaded before the fuzzing starts, so that libFuzzer counts
# the installer's coverage from the first input on.
fresh("Plenvik")


class Steps:
    def __init__(self, data: bytes) -> None:
        self.fdp = atheris.FuzzedDataProvider(data)
        self.engines: list[types.ModuleType] = [fresh("Sorvane")]

    def engine(self) -> types.ModuleType:
        return self.engines[self.fdp.ConsumeIntInRange(0, len(self.engines) - 1)]

    def step(self, depth: int = 0) -> None:
        fdp = self.fdp
        kind = fdp.ConsumeIntInRange(0, 7)
        if kind == 0:
            self.engines.append(fresh("Sorvane"))
            del self.engines[: max(0, len(self.engines) - 3)]
        elif kind == 1:
            self.engine().process_sorvane_data({"sorvane_progression": value(fdp)})
        elif kind == 2:
            self.engine().Sorvane_Simulator(1, 30, fdp.ConsumeIntInRange(0, 20), 20)
        elif kind == 3:
            self.engine().Sorvane_Percentage(1, 20, 5, 10, "u", True)
        elif kind == 4 and depth < 2:
            self.live_run(depth)
        elif kind == 5:
            if len(self.engines) > 1:
                self.engines.pop(0)
            gc.collect()
        elif kind == 6:
            plenvik = fresh("Plenvik")
            with contextlib.redirect_stdout(io.StringIO()):
                plenvik.add_code_after_line(os.path.join(FOLDER, "missing.html"), "x", "y")
        else:
            sys.modules.pop(fdp.PickValueInList(["Sorvane", "Plenvik"]), None)

    def live_run(self, depth: int) -> None:
        """A live run whose host takes the next steps (a re-import among
        them) at the calls the bytes choose."""
        engine = self.engine()
        fdp = self.fdp

        def on_call() -> None:
            if fdp.remaining_bytes() and fdp.ConsumeIntInRange(0, 3) == 0:
                self.step(depth + 1)

        engine.Corvello = Host(on_call)
        engine.Live_Graph = types.SimpleNamespace(LiveGraph=Window)
        engine.Sorvane_Strategy("c", "t", "EUR", 1, 1000, 100, 500, [2.0], "to@x", "v", False)


def test_one_input(data: bytes) -> None:
    steps = Steps(data)
    while steps.fdp.remaining_bytes():
        try:
            steps.step()
        except Exception as exc:
            check_exception(exc)
