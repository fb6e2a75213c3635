"""What the engine hands the host at the end of a run (the balance curve, the
run record, the e-mail), kept in memory: the process that plays a run writes
no file, and the tool writes the records afterwards, in the order of the runs."""

from __future__ import annotations

from dataclasses import dataclass, field

EMAIL_FIELDS = (
    "casino",
    "table",
    "to_addr",
    "outcome",
    "currency",
    "base_unit",
    "initial_balance",
    "balance",
    "goal",
    "total_time",
    "strategy",
    "from_addr",
)


@dataclass
class RunCapture:
    spins: list | None = None  # spin numbers of the balance curve
    balances: list | None = None  # the curve itself
    record: list | None = None  # the nine items of save_data
    email: dict | None = None  # the arguments of send_email, by name
    _pending: list | None = field(default=None, repr=False)

    def save_balance(self, values) -> None:
        """The first call of a run brings the spin numbers, the second the
        balances."""
        if self._pending is None:
            self._pending = list(values)
            return
        self.spins, self.balances, self._pending = self._pending, list(values), None

    def save_data(self, record) -> None:
        self.record = list(record)

    def send_email(self, *args) -> None:
        self.email = dict(zip(EMAIL_FIELDS, args, strict=False))
