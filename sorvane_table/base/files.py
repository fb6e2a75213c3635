"""Writing a file in one step, so that a reader, or a run stopped by Ctrl-C,
never leaves half of it behind."""

from __future__ import annotations

import os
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
