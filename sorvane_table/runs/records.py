"""Where the records of runs go: the run records (`runs.csv`) and balance
curves in a data folder, e-mails as files in an outbox folder. Nothing is
ever sent. The tool writes them from the results of finished runs."""

from __future__ import annotations

import csv
import email.message
import email.utils
import io
import os
from pathlib import Path

from ..base.errors import FolderError
from ..base.files import folder_lock, write_atomic
from ..model.money import from_cents

RUNS_HEADER = [
    "run",
    "date",
    "seed",
    "casino",
    "table",
    "strategy",
    "base_unit",
    "initial_balance",
    "goal",
    "loss_limit",
    "progression",
    "spins",
    "largest_stake",
    "final_balance",
    "outcome",
    "stop",
    "time",
]
LEVELS = ("all", "summary", "none")  # what a run leaves: every file, runs.csv, nothing


def ensure_writable(folder: Path, what: str) -> Path:
    """Create `folder` if needed and prove that a file can be written in it."""
    if folder.exists() and not folder.is_dir():
        raise FolderError(f"the {what} folder {folder} is a file, not a folder")
    try:
        folder.mkdir(parents=True, exist_ok=True)
        probe = folder / f".write-test-{os.getpid()}"
        probe.write_text("")
        probe.unlink()
    except OSError as exc:
        raise FolderError(
            f"cannot write to the {what} folder {folder}: {exc.strerror or exc}"
        ) from None
    return folder


class Records:
    """The files of the runs of one session, at one level of detail.

    Several tools may write into one folder at once: a run's name is chosen
    and its files and its row of `runs.csv` are written under a lock of the
    data folder, so that every run keeps a name of its own and every row is
    appended whole."""

    def __init__(self, data_dir: Path, outbox_dir: Path, level: str = "all") -> None:
        self.level = level
        self.data_dir, self.outbox_dir = Path(data_dir), Path(outbox_dir)
        self.balances_dir = self.data_dir / "balances"
        self.runs_file = self.data_dir / "runs.csv"
        self.lock_file = self.data_dir / ".runs.lock"
        self.written = 0  # runs whose records were written
        self._taken: set[str] = set()  # run names already in these folders
        self._rows_read = 0  # where in runs.csv the names read so far end
        if level == "none":
            return
        ensure_writable(self.data_dir, "data")
        if level == "all":
            ensure_writable(self.outbox_dir, "outbox")
            ensure_writable(self.balances_dir, "data")
        if self.runs_file.exists() and not self.runs_file.is_file():
            raise FolderError(
                f"the run records {self.runs_file} is a folder, not a file; "
                "give another --data folder or move it away"
            )
        self._check_header()
        self._taken = {p.stem for p in self.balances_dir.glob("*.csv")}
        self._taken |= {p.stem for p in self.outbox_dir.glob("*.eml")}

    def _read_new_names(self) -> None:
        """The names of the rows appended to runs.csv since the last look,
        by this process or another: each row is appended whole under the
        lock, so the last look ended at the start of a row."""
        if not self.runs_file.exists():
            return
        with open(self.runs_file, newline="") as f:
            f.seek(self._rows_read)
            self._taken |= {row[0] for row in csv.reader(f) if row}
            self._rows_read = f.tell()

    def run_name(self, seed) -> str:
        """The name of a run's records: its seed, and a number after it when
        a run of that seed is already recorded here (a replay). Called under
        the folder's lock."""
        self._read_new_names()
        name, again = f"seed-{seed}", 1
        while name in self._taken:
            again += 1
            name = f"seed-{seed}-{again}"
        self._taken.add(name)
        return name

    def _check_header(self) -> None:
        if not self.runs_file.exists() or self.runs_file.stat().st_size == 0:
            return
        with open(self.runs_file, newline="") as f:
            header = next(csv.reader(f), [])
        if header != RUNS_HEADER:
            raise FolderError(
                f"{self.runs_file} holds records of another layout; "
                "give another --data folder or move that file away"
            )

    def write_run(self, result) -> dict[str, Path]:
        """The records of one finished run, as the level asks; the paths."""
        files: dict[str, Path] = {}
        if self.level == "none" or not result.finished:
            return files
        with folder_lock(self.lock_file):
            run_id = self.run_name(result.seed)
            if self.level == "all":
                files["balances"] = self._balances(result, run_id)
                if result.email is not None:
                    files["email"] = self._email(result.email, run_id)
            files["record"] = self._row(result, run_id)
        self.written += 1
        return files

    def _balances(self, result, run_id: str) -> Path:
        path = self.balances_dir / f"{run_id}.csv"
        text = io.StringIO(newline="")
        writer = csv.writer(text)
        writer.writerow(["spin", "balance"])
        writer.writerows(zip(result.curve_spins, result.curve_balances, strict=False))
        write_atomic(path, text.getvalue(), newline="")
        return path

    def _row(self, result, run_id: str) -> Path:
        s = result.settings
        date, casino, strategy, base_unit, initial, goal, final, outcome, took = result.record
        new = not self.runs_file.exists() or self.runs_file.stat().st_size == 0
        text = io.StringIO(newline="")
        writer = csv.writer(text)
        if new:
            writer.writerow(RUNS_HEADER)
        writer.writerow(
            [
                run_id,
                date,
                result.seed,
                casino,
                s.table,
                strategy,
                base_unit,
                initial,
                goal,
                s.loss_limit,
                s.progression_text,
                result.spins,
                f"{from_cents(result.largest_stake_cents):.2f}",
                final,
                outcome,
                result.stop.kind,
                took,
            ]
        )
        # One write of whole rows at the end of the file (append mode), so
        # that a reader or another writer never meets half a row.
        with open(self.runs_file, "ab") as out:
            out.write(text.getvalue().encode("utf-8"))
            self._rows_read = out.tell()
        return self.runs_file

    def _email(self, mail: dict, run_id: str) -> Path:
        msg = email.message.EmailMessage()
        msg["From"] = str(mail["from_addr"])
        msg["To"] = str(mail["to_addr"])
        msg["Date"] = email.utils.formatdate(localtime=True)
        msg["Subject"] = f"{mail['strategy']} on {mail['table']}: {mail['outcome']}"
        cur = mail["currency"]
        msg.set_content(
            "\n".join(
                [
                    f"Strategy: {mail['strategy']}",
                    f"Casino: {mail['casino']}",
                    f"Table: {mail['table']}",
                    f"Outcome: {mail['outcome']}",
                    f"Base unit: {mail['base_unit']} {cur}",
                    f"Starting balance: {mail['initial_balance']} {cur}",
                    f"Goal: {mail['goal']} {cur}",
                    f"Final balance: {mail['balance']} {cur}",
                    f"Time: {mail['total_time']}",
                ]
            )
            + "\n"
        )
        path = self.outbox_dir / f"{run_id}.eml"
        write_atomic(path, bytes(msg))
        return path
