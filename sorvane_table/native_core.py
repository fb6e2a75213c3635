"""The table's native core, `sorvane_table_core`, where it is built.

It gives the virtual clock, the table and the ledger base classes that hold
their busiest attributes in C slots, and answers the engine's chip clicks
natively (`native_host`). Without the built module, or with
SORVANE_TABLE_PURE set to anything but empty or 0, the same classes derive
from object instead and everything runs in Python, with the same results.
"""

from __future__ import annotations

import importlib
import os
import sys
from types import ModuleType

from .locate import EngineMissing, module_file

PURE = "SORVANE_TABLE_PURE"


def _load() -> ModuleType | None:
    if os.environ.get(PURE, "") not in ("", "0"):
        return None
    try:
        where = str(module_file("table_core", "sorvane_table_core").parent)
    except EngineMissing:
        return None
    if where not in sys.path:
        sys.path.insert(0, where)
    return importlib.import_module("sorvane_table_core")


core = _load()


# Without the core the classes derive from object and keep those attributes
# in their instance dict.
ClockCore: type = object if core is None else core.ClockCore
TableCore: type = object if core is None else core.TableCore
LedgerCore: type = object if core is None else core.LedgerCore
