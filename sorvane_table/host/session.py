"""The state behind the stand-in host modules `Corvello` and `Live_Graph`.

The tool builds one `HostSession` per live run and activates it; the two host
modules answer the engine's calls from whichever session is active. Keeping
the state here, not in the host modules themselves, means it does not matter
under which name those modules were imported.
"""

from __future__ import annotations

from collections.abc import Callable
from dataclasses import dataclass, field
from pathlib import Path
from typing import Protocol

from ..model import casino as casino_mod
from ..model.clock import Clock
from ..model.ledger import SettledSpin
from ..model.money import from_cents
from ..model.table import Timing
from .capture import RunCapture
from .tables import CLICKS, NOT_SET_UP, HostTable, open_tables

_active = None
# Each stand-in host module loaded, with its own clicks, which answer while no
# table is active.
_served: list[tuple[dict, dict]] = []


def activate(session) -> None:
    global _active
    _active = session
    open_tables.clear()
    if session is not None:
        open_tables[session.table.name] = session.table
    for namespace, own in _served:
        _bind_clicks(namespace, own)


def serve_clicks(namespace: dict) -> dict:
    """From now on, bind the chip clicks of the host module whose globals are
    `namespace` to the active table at every activation, so that a click is
    one call of the table's; the module's own functions answer while no
    session is active. Returns those functions."""
    own = {name: namespace[name] for name in CLICKS}
    _served.append((namespace, own))
    _bind_clicks(namespace, own)
    return own


def _bind_clicks(namespace: dict, own: dict) -> None:
    if _active is None:
        namespace.update(own)
    else:
        table = _active.table
        namespace.update({name: getattr(table, name) for name in CLICKS})


def active():
    if _active is None:
        raise RuntimeError(NOT_SET_UP)
    return _active


class Window(Protocol):
    """The live statistics window of a run (the host module's LiveGraph), as
    the tool finishes it."""

    def run(self) -> None: ...

    def write_final(self, lines: list[str]) -> None: ...


@dataclass(slots=True)
class LedgerPoint:
    """One point of the balance curve, as the engine drew it and as the
    table's ledger had it at that moment."""

    spin: int
    engine: object
    table_cents: int
    settled: int  # spins the table had settled by then

    @property
    def agrees(self) -> bool:
        return self.engine == from_cents(self.table_cents)


@dataclass
class HostSession:
    clock: Clock
    balance_cents: int
    capture: RunCapture | None  # what the engine hands over at the end; None: a new one
    seed: object = None
    table_name: str = casino_mod.DEFAULT_TABLE
    double_control: bool = True
    timing: Timing = field(default_factory=Timing)
    graph_path: Path | None = None
    graph_marks: dict = field(default_factory=dict)  # e.g. goal and loss floor lines
    points: list = field(default_factory=list)
    stakes: list = field(default_factory=list)  # stake of every bet the engine drew
    spoken: int = 0
    muted: bool = False
    saved_record: list | None = None  # what the engine handed to save_data
    window: Window | None = None  # the live statistics window, once opened
    status: str = ""  # why the run stopped, once it has
    on_spin: Callable[[SettledSpin], object] | None = None  # called with each settled spin
    _reported: int = 0

    def __post_init__(self) -> None:
        spec = casino_mod.table_spec(self.table_name, self.double_control)
        self.table = HostTable(spec, self.clock, self.balance_cents, self.seed, self.timing)
        if self.capture is None:
            self.capture = RunCapture()

    # -- what the live statistics window reports --------------------------
    def graph_updated(self, spins, balances, stake) -> None:
        if not balances:
            return
        ledger = self.table.ledger
        self.points.append(
            LedgerPoint(spins[-1], balances[-1], ledger.balance, len(ledger.settled))
        )
        if stake:
            self.stakes.append(stake)

    def report_settled(self) -> None:
        """Hand each spin settled since the last call to `on_spin`."""
        if self.on_spin is None:  # as in every run of a batch
            return
        settled = self.table.ledger.settled
        for spin in settled[self._reported :]:
            self.on_spin(spin)
        self._reported = len(settled)

    def mismatches(self) -> list[LedgerPoint]:
        return [p for p in self.points if not p.agrees]
