"""Finding and importing the built extension modules.

The engine imports `Corvello` and `Live_Graph` by their absolute names, so the
stand-in host folder goes on `sys.path` before `Sorvane` is imported.
"""

from __future__ import annotations

import glob
import os
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
HOST_DIR = Path(__file__).resolve().parent / "host"


class EngineMissing(Exception):
    """The built modules are not where the tool looks for them."""


def build_dir() -> Path:
    return Path(os.environ.get("SORVANE_BUILD_DIR") or ROOT / "build-3.12")


def module_file(folder: str, name: str) -> Path:
    """The built extension file of module `name` in `folder` of the build."""
    where = build_dir() / folder
    found = sorted(glob.glob(str(where / f"{name}.*.so")) + glob.glob(str(where / f"{name}.*.pyd")))
    if not found:
        raise EngineMissing(f"no built {name} module in {where}; build it with ./dev build "
                            "or point SORVANE_BUILD_DIR at a build folder")
    return Path(found[0])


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
