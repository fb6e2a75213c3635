"""Ctrl-C held back over a few lines that must finish together, and a second
Ctrl-C that ends the tool at once."""

from __future__ import annotations

import contextlib
import os
import signal
import threading
from collections.abc import Iterator

# Ctrl-Cs seen since `second_interrupt_ends`, and the exit status and line
# of the one that ends the process.
_presses = 0
_ending: tuple[int, bytes] | None = None


def _ctrl_c(signum, frame) -> None:
    _pressed(1)


def _pressed(times: int) -> None:
    """The first Ctrl-C raises KeyboardInterrupt, so that the tool stops and
    keeps what it has; another ends the process where it is. A worker pool
    needs nothing more: its workers end as soon as this process has gone."""
    global _presses
    _presses += times
    if _presses > 1 and _ending is not None:
        status, line = _ending
        with contextlib.suppress(OSError):
            os.write(2, line)
        os._exit(status)
    raise KeyboardInterrupt


def second_interrupt_ends(status: int, line: str) -> None:
    """From now on, for the rest of the process, the first Ctrl-C raises
    KeyboardInterrupt as usual, and any later one prints `line` on stderr
    and exits with `status` at once, whatever the process is waiting for: a
    worker pool winding down, an exit handler, a slow disk. For the main
    thread of a program's entry point."""
    global _presses, _ending
    _presses, _ending = 0, (status, (line.rstrip("\n") + "\n").encode(errors="replace"))
    signal.signal(signal.SIGINT, _ctrl_c)


@contextlib.contextmanager
def held_interrupts() -> Iterator[None]:
    """Within the block a Ctrl-C is remembered instead of raised, and it takes
    effect as the block ends: a run whose record is written in the block is
    then also counted, never one without the other. Outside the main thread,
    where no signal arrives, the block runs as it is."""
    if threading.current_thread() is not threading.main_thread():
        yield
        return
    caught: list[int] = []
    previous = signal.signal(signal.SIGINT, lambda signum, frame: caught.append(signum))
    try:
        yield
    finally:
        signal.signal(signal.SIGINT, previous)
    if caught and previous is _ctrl_c:
        _pressed(len(caught))  # two Ctrl-Cs in the block count as two
    elif caught and callable(previous):
        previous(signal.SIGINT, None)  # the default handler raises KeyboardInterrupt
