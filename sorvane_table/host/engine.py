"""Importing the engine module with the stand-in host in place.

The engine imports `Corvello` and `Live_Graph` by their absolute names, so the
stand-in host folder goes on `sys.path` before `Sorvane` is imported.
"""

from __future__ import annotations

import importlib
import sys
from pathlib import Path
from types import ModuleType

from .locate import module_file

HOST_DIR = Path(__file__).resolve().parent / "modules"


def load_sorvane() -> ModuleType:
    """Import Sorvane with the stand-in host in place of the host application."""
    engine_dir = module_file("strategy_engine", "Sorvane").parent
    for path in (str(engine_dir), str(HOST_DIR)):
        if path not in sys.path:
            sys.path.insert(0, path)
    # By name, as the engine imports them: the stand-ins, found first on the
    # path, then the engine (a built extension that mypy cannot see).
    importlib.import_module("Corvello")
    importlib.import_module("Live_Graph")
    return importlib.import_module("Sorvane")
