"""Lines and documents that `play` shows for one run and for many."""

from __future__ import annotations

import json
import sys

from ..model.money import show


def emit_json(doc) -> None:
    json.dump(doc, sys.stdout, indent=2)
    sys.stdout.write("\n")


def records_note(records) -> str:
    return "; the records written so far are kept" if records.written else ""


def files_lines(records, files: dict, many: bool = False) -> list[str]:
    """Where the records of a run or a batch went."""
    if records.level == "none":
        return ["Records:       none (--records none)"]
    lines = [f"Run records:   {files.get('record', records.runs_file)}"]
    if records.level == "all":
        lines[0] += f" (balances in {files.get('balances', records.balances_dir)})"
        lines.append(
            ("E-mails:       " if many else "E-mail:        ")
            + str(files.get("email", records.outbox_dir))
        )
    return lines


def ledger_lines(tally) -> list[str]:
    """The ledger check of a batch's runs (a summary.Tally)."""
    points = tally.points
    if not tally.mismatch_count and not tally.refused_count:
        return [f"Ledger:        engine and table agree at all {points} points of the curve"]
    lines = [
        f"Ledger:        {tally.mismatch_count} of {points} points disagree, "
        f"{tally.refused_count} chips refused by the table"
    ]
    for seed, p in tally.mismatches:
        lines.append(
            f"  run with seed {seed} spin {p.spin}: engine {p.engine!r}, "
            f"table {show(p.table_cents)}"
        )
    for seed, x in tally.refused:
        lines.append(
            f"  run with seed {seed} spin {x.spin}: {x.spot} {show(x.cents)} refused, {x.reason}"
        )
    return lines


def wall_time(seconds: float, runs: int = 1) -> str:
    per = f" ({seconds / runs:.3f} s per run)" if runs > 1 else ""
    return f"{seconds:.2f} s on this machine{per}"
