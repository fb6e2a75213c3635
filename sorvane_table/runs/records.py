"""Where the records of runs go: the run records (`runs.csv`) and balance
curves in a data folder, e-mails as files in an outbox folder. Nothing is
ever sent. The tool writes them from the results of finished runs."""

from __future__ import annotations

import email.message
import email.utils
import os
from collections.abc import Callable
from pathlib import Path

from ..base.errors import FolderError, RecordNotWritten
from ..base.files import NotAFile, folder_lock, open_lock, write_atomic
from ..model.money import from_cents
from . import record_file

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
    appended whole. A run's balance file and e-mail are written before its
    row, so that every row on file has them. The folder's run records and
    its lock are judged before the first run (see record_file); `warn` is
    told of what is kept but odd there."""

    def __init__(
        self,
        data_dir: Path,
        outbox_dir: Path,
        level: str = "all",
        warn: Callable[[str], None] | None = None,
    ) -> None:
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
        self._read_records(warn)
        self._check_lock()
        if level == "all":
            ensure_writable(self.outbox_dir, "outbox")
            ensure_writable(self.balances_dir, "data")
        self._taken |= {p.stem for p in self.balances_dir.glob("*.csv")}
        self._taken |= {p.stem for p in self.outbox_dir.glob("*.eml")}

    def _read_records(self, warn) -> None:
        record_file.check_file(self.runs_file)
        read = record_file.read_all(self.runs_file)
        if read.header is not None and read.header != RUNS_HEADER:
            raise FolderError(
                f"{self.runs_file} holds records of another layout; "
                "give another --data folder or move that file away"
            )
        if read.cut_line is not None and warn is not None:
            warn(
                f"warning: line {read.cut_line} of {self.runs_file} has no line end (a "
                "write cut short, by a crash or a full disk); it is kept as it is, and "
                "the new rows start on a line of their own"
            )
        self._taken = read.names
        self._rows_read = read.size

    def _check_lock(self) -> None:
        try:
            os.close(open_lock(self.lock_file))
        except NotAFile as exc:
            raise FolderError(
                f"the lock of the data folder {exc.path} is {exc.kind}, not a file; "
                "remove it or give another --data folder"
            ) from None
        except OSError as exc:
            raise FolderError(
                f"cannot open the lock of the data folder {self.lock_file}: {exc.strerror}"
            ) from None

    def _read_new_names(self) -> None:
        """The names of the rows appended to runs.csv since the last look,
        by this process or another: each row is appended whole under the
        lock, so the last look ended at the end of a row."""
        rows, self._rows_read = record_file.read_from(self.runs_file, self._rows_read)
        self._taken |= {row[0] for row in rows if row}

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

    def write_run(self, result) -> dict[str, Path]:
        """The records of one finished run, as the level asks; the paths.
        Raises RecordNotWritten when they cannot be written (a full disk):
        none of this run's files is left then, and runs.csv holds what it
        held before."""
        files: dict[str, Path] = {}
        if self.level == "none" or not result.finished:
            return files
        target = self.lock_file
        try:
            with folder_lock(self.lock_file):
                run_id = self.run_name(result.seed)
                try:
                    if self.level == "all":
                        target = self.balances_dir / f"{run_id}.csv"
                        files["balances"] = self._balances(result, run_id)
                        if result.email is not None:
                            target = self.outbox_dir / f"{run_id}.eml"
                            files["email"] = self._email(result.email, run_id)
                    target = self.runs_file
                    files["record"] = self._row(result, run_id)
                except BaseException:
                    for path in files.values():  # no files of a run without its row
                        path.unlink(missing_ok=True)
                    self._taken.discard(run_id)  # the name is free again
                    raise
        except OSError as exc:
            raise self._not_written(target, exc) from None
        self.written += 1
        return files

    def _not_written(self, target: Path, exc: OSError) -> RecordNotWritten:
        return RecordNotWritten(
            f"cannot write the records of a run to {target}: {exc.strerror or exc}; "
            f"that run's records were taken back, and {self.kept()}"
        )

    def kept(self) -> str:
        """What is on file of this session's runs, in a few words."""
        n = self.written
        if self.level == "none":
            return "no run is recorded (--records none)"
        if n == 0:
            return "no run of this session is recorded"
        return (
            f"{n} run{'s' if n > 1 else ''} of this session "
            f"{'are' if n > 1 else 'is'} recorded whole in {self.runs_file}"
        )

    def _balances(self, result, run_id: str) -> Path:
        path = self.balances_dir / f"{run_id}.csv"
        text = [["spin", "balance"], *zip(result.curve_spins, result.curve_balances, strict=False)]
        write_atomic(path, record_file.row_text(text), newline="")
        return path

    def _row(self, result, run_id: str) -> Path:
        s = result.settings
        date, casino, strategy, base_unit, initial, goal, final, outcome, took = result.record
        row = [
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
        header = record_file.row_text([RUNS_HEADER])
        self._rows_read = record_file.append(self.runs_file, record_file.row_text([row]), header)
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
