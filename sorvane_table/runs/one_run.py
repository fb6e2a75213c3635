"""One live run of the engine on a fresh simulated table, and what it showed.

`play_run(settings, seed)` is the unit of every batch: a module-level function
whose result depends only on its two arguments (the wheel is seeded, the clock
is virtual and starts at the same instant), which writes no file and returns a
plain, picklable value. Whoever plays many runs maps it over the runs' seeds
and writes the records from the results, in the order of the seeds.
"""

from __future__ import annotations

import functools
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

from ..host import engine
from ..host.capture import RunCapture
from ..host.session import HostSession, activate
from ..model.clock import VirtualClock, patched_time
from ..model.money import to_cents
from ..model.table import Timing
from .settings import RunSettings
from .stop import Stop, interrupted, stop_of

VERSION = "sorvane-table 1"
CLOCK_START = 1_700_000_000.0  # where every virtual clock starts
DEFAULT_TIMING = Timing()  # frozen, so one value serves every run


@dataclass
class RunResult:
    seed: int
    settings: RunSettings
    outcome: str | None  # the engine's, None when the run did not finish
    stop: Stop
    engine_balance: object  # final balance as the engine has it
    table_cents: int  # final balance by the table's ledger
    spins: int  # spins the table settled a bet on
    bets: int  # bets the engine drew on its balance curve
    largest_stake_cents: int
    table_seconds: float
    wall_seconds: float  # time on this machine: the one value that varies
    points: int
    mismatches: list
    refused: list
    curve_spins: list = field(default_factory=list)
    curve_balances: list = field(default_factory=list)
    record: list | None = None  # what the engine handed to save_data
    email: dict | None = None  # what it handed to send_email

    @property
    def finished(self) -> bool:
        return self.outcome is not None

    @property
    def ledger_agrees(self) -> bool:
        return not self.mismatches and not self.refused

    @property
    def start_cents(self) -> int:
        return to_cents(round(self.settings.balance, 2))

    @property
    def profit_cents(self) -> int:
        return self.table_cents - self.start_cents


# The stand-in host answers from one active session a process: runs in
# threads of one process (a Dask worker with several threads) take turns.
_HOST_IN_USE = threading.Lock()


def play_once(
    sorvane,
    settings: RunSettings,
    clock,
    seed,
    graph_path: Path | None = None,
    timing: Timing = DEFAULT_TIMING,
    on_spin=None,
):
    """Play one live run with the engine module `sorvane` on a fresh table;
    returns the RunResult and the host session it ran in. Ctrl-C ends the run
    and gives the result so far, with the stop "interrupted"."""
    with _HOST_IN_USE:
        return _play_in_new_session(sorvane, settings, clock, seed, graph_path, timing, on_spin)


def _play_in_new_session(sorvane, settings, clock, seed, graph_path, timing, on_spin):
    capture = RunCapture()  # what the engine hands over at the end
    session = HostSession(
        clock,
        to_cents(settings.balance),
        capture,
        seed,
        settings.table,
        settings.double_control,
        timing,
        graph_path,
        settings.marks(),
        on_spin=on_spin,
    )
    activate(session)
    started, wall = clock.time(), time.perf_counter()
    stopped = False
    try:
        with patched_time(clock):
            sorvane.Sorvane_Strategy(
                settings.casino,
                settings.table,
                settings.currency,
                settings.base_unit,
                settings.balance,
                settings.goal,
                settings.loss_limit,
                list(settings.progression),
                settings.email,
                VERSION,
                True,
            )
    except KeyboardInterrupt:
        stopped = True
    except BaseException:
        if session.window is not None:
            session.window.run()  # the page of a failed run stops reloading too
        raise
    ledger = session.table.ledger
    record = capture.record
    curve = capture.balances or [p.engine for p in session.points]
    result = RunResult(
        seed=seed,
        settings=settings,
        outcome=None if stopped or not record else record[7],
        stop=interrupted(len(ledger.settled))
        if stopped
        else stop_of(settings, ledger.settled, curve),
        engine_balance=record[6] if record and not stopped else (curve[-1] if curve else None),
        table_cents=ledger.balance,
        spins=len(ledger.settled),
        bets=len(session.stakes),
        largest_stake_cents=ledger.largest_stake,
        table_seconds=clock.time() - started,
        wall_seconds=time.perf_counter() - wall,
        points=len(session.points),
        mismatches=session.mismatches(),
        refused=list(ledger.refused),
        curve_spins=list(capture.spins or []),
        curve_balances=list(capture.balances or []),
        record=record,
        email=capture.email,
    )
    return result, session


def play_run(settings: RunSettings, seed: int) -> RunResult:
    """One run on a virtual clock, with no file written: the same settings and
    seed give the same result, in any process."""
    result, _ = play_once(engine.load_sorvane(), settings, VirtualClock(CLOCK_START), seed)
    return result


def play_results(settings, seeds, mapper=map):
    """The results of one run per seed, in the order of the seeds; `mapper`
    is the built-in map or any map of the same shape."""
    return mapper(functools.partial(play_run, settings), seeds)
