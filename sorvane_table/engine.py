"""Importing the engine module with the stand-in host in place.

The engine imports `Corvello` and `Live_Graph` by their absolute names, so the
stand-in host folder goes on `sys.path` before `Sorvane` is imported.
"""

from __future__ import annotations

import sys
from pathlib import Path

from .locate import module_file

HOST_DIR = Path(__file__).resolve().parent / "host"


def load_sorvane():
    """Import Sorvane with the stand-in host in place of the host application."""
    engine_dir = module_file("strategy_engine", "Sorvane").parent
    for path in (str(engine_dir), str(HOST_DIR)):
        if path not in sys.path:
            sys.path.insert(0, path)
    import Corvello  # noqa: F401  (the stand-in, found first on the path)
    import Live_Graph  # noqa: F401
    import Sorvane
    return Sorvane
