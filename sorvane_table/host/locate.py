"""Where the built extension modules are: one answer for the tool, the tests
and the benchmarks.

`SORVANE_BUILD_DIR` names a build folder; otherwise it is `build-<major.minor>`
of the running interpreter in the checkout, as `./dev` builds it. An installed
tool without a build folder uses the modules installed beside it.
"""

from __future__ import annotations

import importlib.util
import os
import sys
from pathlib import Path

from ..base.errors import EngineMissing

ROOT = Path(__file__).resolve().parents[2]  # the checkout, when run from one
SUFFIXES = (".so", ".pyd")


def build_dir() -> Path:
    """The build folder of the running interpreter."""
    named = os.environ.get("SORVANE_BUILD_DIR")
    if named:
        return Path(named)
    return ROOT / f"build-{sys.version_info[0]}.{sys.version_info[1]}"


def module_dir(folder: str) -> Path:
    """Where module folder `folder` (strategy_engine, strategy_installer) of the
    build is."""
    return build_dir() / folder


def module_file(folder: str, name: str) -> Path:
    """The extension file of module `name`: from the build folder when there is
    one (or one is named), else the installed module."""
    where = module_dir(folder)
    found = sorted(p for p in where.glob(f"{name}.*") if p.suffix in SUFFIXES)
    if found:
        return found[0]
    if not os.environ.get("SORVANE_BUILD_DIR") and not where.parent.is_dir():
        spec = importlib.util.find_spec(name)  # finds the file, runs nothing
        if spec is not None and spec.origin and Path(spec.origin).suffix in SUFFIXES:
            return Path(spec.origin)
    raise EngineMissing(
        f"no built {name} module in {where}; build it with ./dev build, "
        "point SORVANE_BUILD_DIR at a build folder or pip install the plug-in"
    )
