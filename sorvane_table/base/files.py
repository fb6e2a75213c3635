"""Writing a file in one step, so that a reader, or a run stopped by Ctrl-C,
never leaves half of it behind; and a lock that processes writing into one
folder at once take turns at."""

from __future__ import annotations

import contextlib
import os
import sys
from collections.abc import Iterator
from pathlib import Path


def write_atomic(path, content, newline=None) -> None:
    """Replace `path` with `content` in one step: text (UTF-8, `newline` as
    for open()) or bytes. The content goes to a temporary file next to it
    first; that file is removed again when the write does not complete."""
    path = Path(path)
    tmp = path.with_name(f".{path.name}.{os.getpid()}.tmp")
    try:
        if isinstance(content, bytes):
            tmp.write_bytes(content)
        else:
            tmp.write_text(content, encoding="utf-8", newline=newline)
        os.replace(tmp, path)
    except BaseException:
        tmp.unlink(missing_ok=True)
        raise


@contextlib.contextmanager
def folder_lock(lock_file: Path) -> Iterator[None]:
    """Hold the lock `lock_file` stands for (created when missing) while the
    block runs: another process asking for it waits until it is released."""
    with open(lock_file, "a+b") as handle:
        _lock(handle)
        try:
            yield
        finally:
            _unlock(handle)


if sys.platform == "win32":
    import msvcrt

    def _lock(handle) -> None:
        handle.seek(0)
        msvcrt.locking(handle.fileno(), msvcrt.LK_LOCK, 1)

    def _unlock(handle) -> None:
        handle.seek(0)
        msvcrt.locking(handle.fileno(), msvcrt.LK_UNLCK, 1)

else:
    import fcntl

    def _lock(handle) -> None:
        fcntl.flock(handle.fileno(), fcntl.LOCK_EX)

    def _unlock(handle) -> None:
        fcntl.flock(handle.fileno(), fcntl.LOCK_UN)
