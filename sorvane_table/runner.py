"""One live run of the engine on the simulated table, and what it showed."""

from __future__ import annotations

import time
from dataclasses import dataclass, field
from pathlib import Path

from . import casino as casino_mod
from .clock import patched_time
from .hostcore import HostSession, activate
from .money import from_cents, to_cents
from .table import Timing

VERSION = "sorvane-table 1"


@dataclass(frozen=True)
class RunParams:
    base_unit: object
    balance: object
    goal: object
    loss_limit: object
    progression: list
    table: str = casino_mod.DEFAULT_TABLE
    casino: str = casino_mod.CASINO
    currency: str = casino_mod.CURRENCY
    to_addr: str = "player@example.com"
    double_control: bool = True


@dataclass
class RunResult:
    run_id: str
    seed: object
    outcome: str | None
    engine_balance: object
    table_cents: int
    spins: int  # spins the table settled a bet on
    bets: int  # bets the engine drew on its balance curve
    largest_stake_cents: int
    table_seconds: float
    wall_seconds: float
    points: int
    mismatches: list
    refused: list
    files: dict = field(default_factory=dict)

    @property
    def ledger_agrees(self) -> bool:
        return not self.mismatches and not self.refused


def graph_marks(params: RunParams) -> dict:
    """The balances a picture draws as lines: the start, the goal and the
    loss floor, each to the cent."""
    balance_cents = to_cents(params.balance)
    return {
        "start": from_cents(balance_cents),
        "goal": from_cents(balance_cents + to_cents(params.goal)),
        "loss floor": from_cents(balance_cents - to_cents(params.loss_limit)),
    }


def play_once(sorvane, params: RunParams, clock, seed, run_id: str, records=None,
              graph_path: Path | None = None, timing: Timing = Timing()):
    """Play one live run with the engine module `sorvane` on a fresh table;
    returns the RunResult and the host session it ran in."""
    session = HostSession(clock, to_cents(params.balance), records, seed, params.table,
                          params.double_control, timing, graph_path, graph_marks(params))
    if records is not None:
        records.begin_run(run_id)
    activate(session)
    started, wall = clock.time(), time.perf_counter()
    with patched_time(clock):
        sorvane.Sorvane_Strategy(params.casino, params.table, params.currency, params.base_unit,
                                 params.balance, params.goal, params.loss_limit,
                                 list(params.progression), params.to_addr, VERSION, True)
    ledger = session.table.ledger
    record = session.saved_record or [None] * 9
    return RunResult(
        run_id=run_id, seed=seed, outcome=record[7], engine_balance=record[6],
        table_cents=ledger.balance, spins=len(ledger.settled), bets=len(session.stakes),
        largest_stake_cents=ledger.largest_stake,
        table_seconds=clock.time() - started, wall_seconds=time.perf_counter() - wall,
        points=len(session.points), mismatches=session.mismatches(),
        refused=list(ledger.refused),
        files=dict(records.written) if records is not None else {},
    ), session
