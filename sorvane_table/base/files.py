"""Writing a file in one step, so that a reader, or a run stopped by Ctrl-C,
never leaves half of it behind; and a lock that processes writing into one
folder at once take turns at."""

from __future__ import annotations

import contextlib
import os
import stat
import sys
from collections.abc import Iterator
from pathlib import Path

# Opening a path never follows a symbolic link where the system can say so
# (elsewhere a link is refused by a look at the path first), and never waits
# on a named pipe.
_NOFOLLOW = getattr(os, "O_NOFOLLOW", 0)
_NONBLOCK = getattr(os, "O_NONBLOCK", 0)
_BINARY = getattr(os, "O_BINARY", 0)


class NotAFile(OSError):
    """A path that has to be a plain file is something else: `kind` says
    what (a folder, a named pipe, a symbolic link, a device)."""

    def __init__(self, path, kind: str) -> None:
        super().__init__(f"{path} is {kind}, not a file")
        self.path, self.kind = Path(path), kind


def kind_of(mode: int) -> str:
    """What a file of this mode (from stat) is, in a few words."""
    kinds = [
        (stat.S_ISREG, "a file"),
        (stat.S_ISDIR, "a folder"),
        (stat.S_ISLNK, "a symbolic link"),
        (stat.S_ISFIFO, "a named pipe"),
        (stat.S_ISCHR, "a character device"),
        (stat.S_ISBLK, "a block device"),
        (stat.S_ISSOCK, "a socket"),
    ]
    return next((words for test, words in kinds if test(mode)), "not a file")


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


def open_lock(lock_file) -> int:
    """The descriptor of `lock_file`, opened to be locked (created when
    missing). Raises NotAFile when the path is anything but a plain file, a
    symbolic link included: the lock is never taken through a link, nor is
    a file made where a link points."""
    lock_file = Path(lock_file)
    if not _NOFOLLOW and lock_file.is_symlink():
        raise NotAFile(lock_file, "a symbolic link")
    try:
        fd = os.open(lock_file, os.O_RDWR | os.O_CREAT | _NOFOLLOW | _NONBLOCK | _BINARY, 0o666)
    except OSError:
        try:
            mode = os.lstat(lock_file).st_mode
        except OSError:
            mode = None
        if mode is not None and not stat.S_ISREG(mode):
            raise NotAFile(lock_file, kind_of(mode)) from None
        raise
    mode = os.fstat(fd).st_mode
    if not stat.S_ISREG(mode):
        os.close(fd)
        raise NotAFile(lock_file, kind_of(mode))
    return fd


@contextlib.contextmanager
def folder_lock(lock_file: Path) -> Iterator[None]:
    """Hold the lock `lock_file` stands for (created when missing, and only
    ever a plain file: see open_lock) while the block runs: another process
    asking for it waits until it is released."""
    fd = open_lock(lock_file)
    try:
        _lock(fd)
        try:
            yield
        finally:
            _unlock(fd)
    finally:
        os.close(fd)


if sys.platform == "win32":
    import msvcrt

    def _lock(fd: int) -> None:
        os.lseek(fd, 0, os.SEEK_SET)
        msvcrt.locking(fd, msvcrt.LK_LOCK, 1)

    def _unlock(fd: int) -> None:
        os.lseek(fd, 0, os.SEEK_SET)
        msvcrt.locking(fd, msvcrt.LK_UNLCK, 1)

else:
    import fcntl

    def _lock(fd: int) -> None:
        fcntl.flock(fd, fcntl.LOCK_EX)

    def _unlock(fd: int) -> None:
        fcntl.flock(fd, fcntl.LOCK_UN)
