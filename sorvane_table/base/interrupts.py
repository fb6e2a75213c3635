"""Ctrl-C (or SIGTERM, which a tool is stopped with) held back over a few
lines that must finish together, and a second one that ends the tool at
once."""

from __future__ import annotations

import contextlib
import os
import signal
import threading
from collections.abc import Iterator, Sequence

# The signals that stop the tool as Ctrl-C does: SIGTERM is what `kill`, a
# service manager or a container stop sends before SIGKILL.
STOPPING = (signal.SIGINT, signal.SIGTERM)

# Signals seen since `second_interrupt_ends`, whether a SIGTERM was among
# them, and the exit statuses and the line of the one that ends the process.
_presses = 0
_terminated = False
_ending: tuple[int, int, bytes] | None = None


def _stop_signal(signum, frame) -> None:
    _pressed([signum])


def _pressed(signums: Sequence[int]) -> None:
    """The first signal raises KeyboardInterrupt, so that the tool stops and
    keeps what it has; another ends the process where it is. A worker pool
    needs nothing more: its workers end as soon as this process has gone."""
    global _presses, _terminated
    _presses += len(signums)
    _terminated = _terminated or signal.SIGTERM in signums
    if _presses > 1 and _ending is not None:
        interrupted, terminated, line = _ending
        with contextlib.suppress(OSError):
            os.write(2, line)
        os._exit(terminated if _terminated else interrupted)
    raise KeyboardInterrupt


def second_interrupt_ends(status: int, line: str, terminated_status: int | None = None) -> None:
    """From now on, for the rest of the process, the first Ctrl-C or SIGTERM
    raises KeyboardInterrupt as Ctrl-C does, and any later one prints `line`
    on stderr and exits at once, whatever the process is waiting for: a
    worker pool winding down, an exit handler, a slow disk. The status is
    `status`, or `terminated_status` once a SIGTERM came. For the main
    thread of a program's entry point."""
    global _presses, _terminated, _ending
    _presses, _terminated = 0, False
    text = (line.rstrip("\n") + "\n").encode(errors="replace")
    _ending = (status, status if terminated_status is None else terminated_status, text)
    for signum in STOPPING:
        signal.signal(signum, _stop_signal)


def terminated() -> bool:
    """Whether a SIGTERM stopped the process (since `second_interrupt_ends`)."""
    return _terminated


@contextlib.contextmanager
def held_interrupts() -> Iterator[None]:
    """Within the block Ctrl-C and SIGTERM are remembered instead of acted
    on, and they take effect as the block ends: a run whose record is
    written in the block is then also counted, never one without the other.
    Outside the main thread, where no signal arrives, the block runs as it
    is."""
    if threading.current_thread() is not threading.main_thread():
        yield
        return
    caught: list[signal.Signals] = []
    previous = {
        signum: signal.signal(signum, lambda signum, frame: caught.append(signal.Signals(signum)))
        for signum in STOPPING
    }
    try:
        yield
    finally:
        for signum, handler in previous.items():
            signal.signal(signum, handler)
    ours = [signum for signum in caught if previous[signum] is _stop_signal]
    if ours:
        _pressed(ours)  # two in the block count as two
    for signum in caught:
        if previous[signum] is not _stop_signal:
            signal.raise_signal(signum)  # to the handler the block stood in for
