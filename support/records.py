"""What the tests of the run records share: a row of `runs.csv` as the tool
writes it, CSV bytes made by the csv module itself, and a folder's contents
to compare before and after."""

import csv
import io
import stat

from sorvane_table.runs.records import RUNS_HEADER

ROW = [
    "seed-1",
    "22/12/2026",
    "1",
    "Talvori",
    "Talvori Simulator",
    "Sorvane",
    "0.1",
    "100.0",
    "10.0",
    "50",
    "37,2",
    "12",
    "7.00",
    "110.2",
    "Won",
    "goal",
    "0h 10m 00s",
]
assert len(ROW) == len(RUNS_HEADER)


def row_of(seed) -> list[str]:
    """ROW as the run of another seed."""
    return [f"seed-{seed}", ROW[1], str(seed), *ROW[3:]]


def csv_bytes(*records) -> bytes:
    text = io.StringIO(newline="")
    csv.writer(text).writerows(records)
    return text.getvalue().encode()


def snapshot(folder) -> dict:
    """Every path under the folder with its type and, for a file that can be
    read, its bytes."""
    seen = {}
    for path in sorted(folder.rglob("*")):
        mode = path.lstat().st_mode
        readable = stat.S_ISREG(mode) and mode & stat.S_IRUSR
        seen[str(path.relative_to(folder))] = (stat.S_IFMT(mode), readable and path.read_bytes())
    return seen
