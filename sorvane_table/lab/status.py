"""A status line on stderr for calculations that may take a while: drawn only
on a terminal, and only once the work has gone on for half a second."""

from __future__ import annotations

import sys
import time


class Status:
    def __init__(self, what: str, stream=None, delay: float = 0.5) -> None:
        self.what = what
        self.stream = stream or sys.stderr
        self.enabled = bool(getattr(self.stream, "isatty", lambda: False)())
        self.started = time.perf_counter()
        self.delay = delay
        self._last = 0.0
        self._drawn = False

    def update(self, text: str) -> None:
        if not self.enabled:
            return
        now = time.perf_counter()
        if now - self.started < self.delay or now - self._last < 0.1:
            return
        self._last = now
        self._drawn = True
        self.stream.write(f"\r{self.what}: {text} ({now - self.started:.1f}s)\x1b[K")
        self.stream.flush()

    def close(self) -> None:
        if self._drawn:
            self.stream.write("\r\x1b[K")
            self.stream.flush()
