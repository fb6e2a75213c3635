"""The table's time: the real clock, or a virtual one that jumps over waits.

The engine sleeps and reads the time through the standard `time` module, so a
fast run replaces `time.sleep` and `time.time` by the virtual clock's for its
duration (`patched_time`); the table's betting windows follow the same clock.
"""

from __future__ import annotations

import contextlib
import threading
import time as _time
from typing import Protocol

_real_sleep = _time.sleep
_real_time = _time.time


class Clock(Protocol):
    """What the table and the host read the time through: either clock below."""

    fast: bool  # whether waits are skipped, so that the engine's `time` follows the clock

    @property
    def now(self) -> float: ...

    def time(self) -> float: ...

    def sleep(self, seconds: float) -> None: ...


class RealClock:
    """Wall-clock time; waits really wait. `now` is the time, as every clock
    has it."""

    fast = False

    def time(self) -> float:
        return _real_time()

    @property
    def now(self) -> float:
        return _real_time()

    def sleep(self, seconds: float) -> None:
        if seconds > 0:
            _real_sleep(seconds)


class VirtualClock:
    """Time that passes only when someone waits: `sleep` moves it on at once.
    `now` is a plain value here, which the table reads at every chip."""

    __slots__ = ("now",)
    fast = True

    def __init__(self, start: float | None = None) -> None:
        self.now = _real_time() if start is None else float(start)

    def time(self) -> float:
        return self.now

    def sleep(self, seconds: float) -> None:
        if seconds < 0.0:  # a float against a float: the interpreter's quick comparison
            raise ValueError("sleep length must be non-negative")
        self.now += seconds


def format_time(seconds) -> str:
    """A duration as the host writes it, e.g. 1h 02m 05s (whole seconds)."""
    minutes, secs = divmod(int(seconds), 60)
    hours, minutes = divmod(minutes, 60)
    return f"{hours}h {minutes:02d}m {secs:02d}s"


def _for_this_thread(mine, theirs):
    owner = threading.get_ident()
    get_ident = threading.get_ident

    def call(*args):
        return mine(*args) if get_ident() == owner else theirs(*args)

    return call


@contextlib.contextmanager
def patched_time(clock):
    """Let `time.sleep` and `time.time` follow `clock` inside the block; a
    real clock leaves the module alone."""
    if not clock.fast:
        yield clock
        return
    saved = _time.sleep, _time.time
    if threading.active_count() == 1:
        _time.sleep, _time.time = clock.sleep, clock.time
    else:
        # Other threads (a Dask worker's, say) go on with the real clock:
        # only this one plays on the virtual clock.
        _time.sleep, _time.time = (
            _for_this_thread(clock.sleep, _real_sleep),
            _for_this_thread(clock.time, _real_time),
        )
    try:
        yield clock
    finally:
        _time.sleep, _time.time = saved
