"""The built extension modules, imported by their names as the host imports
them, from the build folder that `SORVANE_BUILD_DIR` or `build-<version>`
names: a finder on `sys.meta_path`, so that the folders stay off `sys.path`
and a test can import a module again after removing it from `sys.modules`."""

from __future__ import annotations

import importlib.abc
import importlib.util
import sys

from sorvane_table.host.locate import build_dir, module_file

BUILD = build_dir()
ENGINE_DIR = BUILD / "strategy_engine"
INSTALLER_DIR = BUILD / "strategy_installer"

# The modules the tests import by name, and the build folder of each.
MODULES = {"Sorvane": "strategy_engine", "sorvane_units": "strategy_engine"}


class BuiltModules(importlib.abc.MetaPathFinder):
    def find_spec(self, name, path=None, target=None):
        if path is not None or name not in MODULES:
            return None
        return importlib.util.spec_from_file_location(name, module_file(MODULES[name], name))


def install() -> None:
    """Let `import Sorvane` find the built module, once."""
    if not any(isinstance(finder, BuiltModules) for finder in sys.meta_path):
        sys.meta_path.append(BuiltModules())
