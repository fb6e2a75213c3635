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


def ledger_lines(results) -> list[str]:
    points = sum(r.points for r in results)
    bad = [(r, p) for r in results for p in r.mismatches]
    refused = [(r, x) for r in results for x in r.refused]
    if not bad and not refused:
        return [f"Ledger:        engine and table agree at all {points} points of the curve"]
    lines = [
        f"Ledger:        {len(bad)} of {points} points disagree, "
        f"{len(refused)} chips refused by the table"
    ]
    for r, p in bad[:5]:
        lines.append(
            f"  run with seed {r.seed} spin {p.spin}: engine {p.engine!r}, "
            f"table {show(p.table_cents)}"
        )
    for r, x in refused[:5]:
        lines.append(
            f"  run with seed {r.seed} spin {x.spin}: {x.spot} {show(x.cents)} refused, {x.reason}"
        )
    return lines


def wall_time(seconds: float, runs: int = 1) -> str:
    per = f" ({seconds / runs:.3f} s per run)" if runs > 1 else ""
    return f"{seconds:.2f} s on this machine{per}"
