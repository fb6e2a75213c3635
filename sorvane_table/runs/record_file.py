"""The run records file (`runs.csv`): read whole and judged before the first
run, then only ever appended to, a whole row in one write.

Whatever a file already holds is never changed. A file whose damage would
make a CSV reader take new rows for part of an old one (a quoted field that
never closes), or that a CSV reader cannot read at all (bytes that are not
UTF-8, a field over the csv module's limit), is refused with the line where
the damage is. A last line that a crash or a full disk cut short is left as
it is: new rows start on a line of their own after it."""

from __future__ import annotations

import csv
import errno
import io
import os
import re
import stat
from dataclasses import dataclass
from pathlib import Path

from ..base.errors import DamagedRecords, FolderError
from ..base.files import kind_of

LINE_END = "\r\n"  # the csv module's line end, which every row is written with
_BINARY = getattr(os, "O_BINARY", 0)
# A row put after the file's text while it is judged: a CSV reader must read
# it back as a row of its own, as it will read the first new row.
_PROBE = ["sorvane-table probe"]
# What a byte that is not UTF-8 becomes when read with surrogateescape.
_ESCAPED = re.compile("[\udc80-\udcff]")


@dataclass
class RecordsRead:
    """What a look at the run records found."""

    header: list[str] | None  # the first row; None for an empty file
    names: set[str]  # the first field of every later row: the names of runs
    size: int  # the bytes read
    cut_line: int | None  # the number of a last line without a line end


def row_text(rows) -> str:
    """Rows as the csv module writes them, each ending in LINE_END."""
    text = io.StringIO(newline="")
    csv.writer(text, lineterminator=LINE_END).writerows(rows)
    return text.getvalue()


def check_file(path: Path) -> None:
    """Refuses, before anything is read or written, a `path` that exists
    but cannot be read and appended to as a plain file."""
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        return
    except OSError as exc:
        raise FolderError(f"cannot open the run records {path}: {exc.strerror}") from None
    if not stat.S_ISREG(mode):
        raise FolderError(
            f"the run records {path} is {kind_of(mode)}, not a file; "
            "give another --data folder or move it away"
        )
    for flags, doing in ((os.O_RDONLY, "read"), (os.O_WRONLY | os.O_APPEND, "write to")):
        try:
            os.close(os.open(path, flags | _BINARY))
        except OSError as exc:
            raise FolderError(f"cannot {doing} the run records {path}: {exc.strerror}") from None


def read_all(path: Path) -> RecordsRead:
    """The header and the run names of the file (none when it is missing),
    judged as the module docstring says: raises DamagedRecords for damage
    new rows cannot follow. The file is read a line at a time: a record of
    many runs is never held whole."""
    try:
        raw = open(path, "rb")
    except FileNotFoundError:
        return RecordsRead(None, set(), 0, None)
    except OSError as exc:
        raise FolderError(f"cannot read the run records {path}: {exc.strerror}") from None
    with io.TextIOWrapper(raw, encoding="utf-8", newline="") as text:
        lines = _Lines(text)
        try:
            header, names = _rows_with_probe(path, lines)
        except UnicodeDecodeError:
            raise DamagedRecords(
                f"{path} line {_undecodable_line(path)} holds bytes that are not UTF-8 "
                "text; give another --data folder or mend that line"
            ) from None
        size = raw.tell()
    cut = lines.count if lines.last and not lines.last.endswith(("\n", "\r")) else None
    return RecordsRead(header, names, size, cut)


class _Lines:
    """The lines of a text, as a CSV reader takes them, counted, the last
    one kept."""

    def __init__(self, text) -> None:
        self._text, self.count, self.last = text, 0, ""

    def __iter__(self):
        for line in self._text:
            self.count += 1
            self.last = line
            yield line


def _then_probe(lines: _Lines):
    yield from lines
    if lines.last and not lines.last.endswith(("\n", "\r")):
        yield LINE_END  # as new rows start on a line of their own
    yield row_text([_PROBE])


def _rows_with_probe(path: Path, lines: _Lines) -> tuple[list[str] | None, set[str]]:
    """The header and the run names of the lines, read with a probe row
    after them as new rows would come: raises DamagedRecords unless the
    probe is read as a row of its own."""
    reader = csv.reader(_then_probe(lines))
    header: list[str] | None = None
    names: set[str] = set()
    last, last_start, line = None, 1, 1
    try:
        for number, row in enumerate(reader):
            if number == 0:
                header = row
            elif row:
                names.add(row[0])
            last, last_start, line = row, line, reader.line_num + 1
    except csv.Error as exc:
        raise DamagedRecords(
            f"{path} line {reader.line_num} cannot be read as CSV ({exc}); "
            "give another --data folder or mend that line"
        ) from None
    if last != _PROBE:
        raise DamagedRecords(
            f"{path} line {last_start} opens a quoted field that never closes, so new "
            "rows would be read as part of it; give another --data folder or mend that line"
        )
    names.discard(_PROBE[0])
    return (None if header == _PROBE else header), names


def _undecodable_line(path: Path) -> int:
    """The number of the first line of the file that is not UTF-8 text."""
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as text:
        for number, line in enumerate(text, 1):
            if _ESCAPED.search(line):
                return number
    return 1


def read_from(path: Path, offset: int) -> tuple[list[list[str]], int]:
    """The rows appended after `offset` (where an earlier look ended, at the
    end of a row), and where this look ends. Rows that other tools append
    are whole; text that is not UTF-8 is read with replacement characters."""
    try:
        with open(path, "rb") as f:
            f.seek(offset)
            data = f.read()
    except FileNotFoundError:
        return [], offset
    reader = csv.reader(io.StringIO(data.decode("utf-8", "replace"), newline=""))
    try:
        rows = list(reader)
    except csv.Error:  # damage made since the first look: the names before it are kept
        rows = []
    return rows, offset + len(data)


def append(path: Path, text: str, header: str = "") -> int:
    """Appends `text` (whole rows) at the end of the file, created when
    missing, with `header` first when the file is empty, in one write; a
    line end first when the file's last line has none. The size after it.

    A write that fails or is interrupted midway cuts the file back to its
    length before it, and the error is raised: the file never keeps part of
    a row. Called under the data folder's lock, so that no other tool of
    ours appends at the same time."""
    fd = os.open(path, os.O_RDWR | os.O_APPEND | os.O_CREAT | _BINARY, 0o666)
    try:
        before = os.fstat(fd).st_size
        if before == 0:
            text = header + text
        else:
            os.lseek(fd, before - 1, os.SEEK_SET)
            last = os.read(fd, 1)
            if last == b"\r":  # cut between the two characters of a line end
                text = "\n" + text
            elif last != b"\n":
                text = LINE_END + text
        data = text.encode("utf-8")
        done = 0
        try:
            while done < len(data):  # one write, unless the disk takes only part of it
                wrote = os.write(fd, data[done:])
                if wrote == 0:
                    raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC), str(path))
                done += wrote
        except BaseException:
            _cut_back(fd, before)
            raise
        return before + done
    finally:
        os.close(fd)


def _cut_back(fd: int, size: int) -> None:
    try:
        os.ftruncate(fd, size)
    except OSError:  # the error at hand is the one to report; the next look sees a cut line
        pass
