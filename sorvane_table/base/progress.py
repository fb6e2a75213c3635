"""The status line on stderr of long work: drawn only when the stream is a
terminal, at most ten times a second. `Status` tells how a calculation goes
and clears itself at the end; `Progress` draws a bar of items done, which
stays on screen."""

from __future__ import annotations

import sys
import time

EVERY = 0.1  # seconds between two drawings of the line


class Status:
    """A line `what: text (seconds)`, shown once the work has gone on for
    `delay` seconds."""

    def __init__(self, what: str, stream=None, delay: float = 0.5) -> None:
        self.what = what
        self.stream = stream or sys.stderr
        self.enabled = bool(getattr(self.stream, "isatty", lambda: False)())
        self.started = time.perf_counter()
        self.delay = delay
        self._last = 0.0
        self._drawn = False

    def update(self, text: str) -> None:
        if self._due():
            self._draw(f"{self.what}: {text} ({self._elapsed():.1f}s)")

    def close(self) -> None:
        if self._drawn:
            self.stream.write("\r\x1b[K")
            self.stream.flush()

    def _elapsed(self) -> float:
        return time.perf_counter() - self.started

    def _due(self, last: bool = False) -> bool:
        """Whether the line is drawn now; the last state of the work always is."""
        if not self.enabled:
            return False
        now = time.perf_counter()
        if not last and (now - self.started < self.delay or now - self._last < EVERY):
            return False
        self._last = now
        return True

    def _draw(self, line: str) -> None:
        self._drawn = True
        self.stream.write(f"\r{line}\x1b[K")
        self.stream.flush()


class Progress(Status):
    """A bar of `total` items on the status line, from the first item on."""

    def __init__(self, total: int, stream=None, width: int = 30) -> None:
        super().__init__("", stream, delay=0.0)
        self.total = total
        self.width = width

    def update(self, done: int, note: str = "") -> None:  # type: ignore[override]
        if not self._due(last=done >= self.total):
            return
        filled = int(self.width * done / max(self.total, 1))
        bar = "#" * filled + "-" * (self.width - filled)
        elapsed = self._elapsed()
        timing = f"{elapsed:5.1f}s"
        if 0 < done < self.total:  # at the pace so far
            timing += f", about {elapsed / done * (self.total - done):.0f}s left"
        self._draw(f"[{bar}] {done}/{self.total} {timing} {note}")

    def close(self) -> None:
        if self.enabled:
            self.stream.write("\n")
            self.stream.flush()
