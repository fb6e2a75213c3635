"""Loaded once by the server process that this machine's workers start from,
so that each new worker finds the runs' modules and the engine with its
stand-in host already imported instead of importing them itself."""

from sorvane_table.base.errors import ToolError
from sorvane_table.host import engine
from sorvane_table.runs import one_run  # noqa: F401

try:
    engine.load_sorvane()
except (ImportError, ToolError):
    # Not built, say: a worker that plays a run loads the engine itself and
    # reports what is wrong with it there.
    pass
