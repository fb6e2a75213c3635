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
from ..base.files import write_atomic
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
    """The files of the runs of one session, at one level of detail."""

    def __init__(self, data_dir: Path, outbox_dir: Path, level: str = "all") -> None:
        self.level = level
        self.data_dir, self.outbox_dir = Path(data_dir), Path(outbox_dir)
        self.balances_dir = self.data_dir / "balances"
        self.runs_file = self.data_dir / "runs.csv"
        self.written = 0  # runs whose records were written
        self._taken: set[str] = set()  # run names already in these folders
        if level == "none":
            return
        ensure_writable(self.data_dir, "data")
        if level == "all":
            ensure_writable(self.outbox_dir, "outbox")
            ensure_writable(self.balances_dir, "data")
        self._check_header()
        self._taken = self._names_in_use()

    def _names_in_use(self) -> set[str]:
        names = {p.stem for p in self.balances_dir.glob("*.csv")}
        names |= {p.stem for p in self.outbox_dir.glob("*.eml")}
        if self.runs_file.exists():
            with open(self.runs_file, newline="") as f:
                names |= {row[0] for row in csv.reader(f) if row}
        return names

    def run_name(self, seed) -> str:
        """The name of a run's records: its seed, and a number after it when
        a run of that seed is already recorded here (a replay)."""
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
        with open(self.runs_file, "a", newline="") as out:
            writer = csv.writer(out)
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
