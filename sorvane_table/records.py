"""Where the host keeps what a run hands it: balance curves and run records in
a data folder, e-mails as files in an outbox folder. Nothing is ever sent."""

from __future__ import annotations

import csv
import email.message
import email.utils
import io
import os
from pathlib import Path

from .files import write_atomic

RUNS_HEADER = ["run", "date", "casino", "strategy", "base_unit", "initial_balance", "goal",
               "balance", "outcome", "time"]


class FolderError(Exception):
    """A folder the tool has to write to (output, data or outbox) but cannot."""


def ensure_writable(folder: Path, what: str) -> Path:
    """Create `folder` if needed and prove that a file can be written in it."""
    try:
        folder.mkdir(parents=True, exist_ok=True)
        probe = folder / f".write-test-{os.getpid()}"
        probe.write_text("")
        probe.unlink()
    except OSError as exc:
        raise FolderError(f"cannot write to the {what} folder {folder}: "
                          f"{exc.strerror or exc}") from None
    return folder


class Records:
    """The files of the runs of one session."""

    def __init__(self, data_dir: Path, outbox_dir: Path) -> None:
        self.data_dir = ensure_writable(Path(data_dir), "data")
        self.outbox_dir = ensure_writable(Path(outbox_dir), "outbox")
        self.balances_dir = ensure_writable(self.data_dir / "balances", "data")
        self.runs_file = self.data_dir / "runs.csv"
        self.run_id = None
        self._spins = None
        self.written: dict[str, Path] = {}

    def begin_run(self, run_id: str) -> None:
        self.run_id = run_id
        self._spins = None
        self.written = {}

    def save_balance(self, values) -> None:
        """The host's save_balance: the first call of a run brings the spin
        numbers, the second the balances; together they make one CSV file."""
        if self._spins is None:
            self._spins = list(values)
            return
        path = self.balances_dir / f"{self.run_id}.csv"
        text = io.StringIO(newline="")
        writer = csv.writer(text)
        writer.writerow(["spin", "balance"])
        writer.writerows(zip(self._spins, values))
        write_atomic(path, text.getvalue(), newline="")
        self._spins = None
        self.written["balances"] = path

    def save_data(self, record) -> None:
        new = not self.runs_file.exists() or self.runs_file.stat().st_size == 0
        with open(self.runs_file, "a", newline="") as out:
            writer = csv.writer(out)
            if new:
                writer.writerow(RUNS_HEADER)
            writer.writerow([self.run_id, *record])
        self.written["record"] = self.runs_file

    def send_email(self, casino, table, to_addr, outcome, currency, base_unit,
                   initial_balance, balance, goal, total_time, strategy, from_addr) -> None:
        msg = email.message.EmailMessage()
        msg["From"] = str(from_addr)
        msg["To"] = str(to_addr)
        msg["Date"] = email.utils.formatdate(localtime=True)
        msg["Subject"] = f"{strategy} on {table}: {outcome}"
        msg.set_content("\n".join([
            f"Strategy: {strategy}",
            f"Casino: {casino}",
            f"Table: {table}",
            f"Outcome: {outcome}",
            f"Base unit: {base_unit} {currency}",
            f"Starting balance: {initial_balance} {currency}",
            f"Goal: {goal} {currency}",
            f"Final balance: {balance} {currency}",
            f"Time: {total_time}",
        ]) + "\n")
        path = self.outbox_dir / f"{self.run_id}.eml"
        write_atomic(path, bytes(msg))
        self.written["email"] = path
