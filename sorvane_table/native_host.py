"""The chip clicks of the stand-in host, natively where the table's core is
built.

The engine clicks some twenty chips a spin. The native core answers those
clicks on the table's quick way (the open table, a chip in hand, the window
open, a chip the ledger takes at once) without a Python frame, and hands
every other case to the plain Python call it stands for, so the answers are
the same either way.
"""

from __future__ import annotations

from collections.abc import Callable

from . import money
from .chips import ChipSet
from .clock import VirtualClock
from .hostcore import open_tables
from .ledger import NUMBER_SPOTS, Ledger
from .native_core import core
from .table import Table

CLICKS = (
    "click_on_number",
    "click_on_even",
    "click_on_odd",
    "click_on_first_half",
    "click_on_second_half",
    "click_at_base_unit",
)


def native_clicks(slow_calls: dict[str, Callable]) -> dict[str, Callable] | None:
    """The native version of each call of CLICKS, falling back to the plain
    Python one of `slow_calls`; None without the native core."""
    if core is None:
        return None
    core.configure(
        open_tables,
        VirtualClock,
        Table,
        Ledger,
        ChipSet,
        NUMBER_SPOTS,
        money._float_cents,
        {name: slow_calls[name] for name in CLICKS},
    )
    return {name: getattr(core, name) for name in CLICKS}
