"""The table as the stand-in host modules reach it: the open table under its
name, and the chip clicks, which the host module binds straight to the
active table (`session.serve_clicks`), some twenty a spin."""

from __future__ import annotations

from ..model.ledger import NUMBER_SPOTS
from ..model.table import Table

NOT_SET_UP = "the simulated table is not set up; start it with `python -m sorvane_table play`"

CLICKS = (
    "click_on_number",
    "click_on_even",
    "click_on_odd",
    "click_on_first_half",
    "click_on_second_half",
    "click_at_base_unit",
)


class OpenTables(dict):
    """The active session's table under its name: the host modules look up
    the table the engine names at every call. Another name is no open table."""

    def __missing__(self, name):
        if not self:
            raise RuntimeError(NOT_SET_UP)
        (open_table,) = self.values()
        raise ValueError(f"no table {name!r} is open; the open table is {open_table.name!r}")


open_tables = OpenTables()


class HostTable(Table):
    """The table as the host's chip clicks reach it: one method of the host
    call's own signature for each click, which the stand-in host binds to the
    host module while this is the active table."""

    # Another name than the table's is looked up among the open tables, which
    # says what is wrong with it.
    def click_at_base_unit(
        self, casino, table, currency, base_unit, balance, initial_balance, version
    ) -> None:
        if table != self.name:
            open_tables[table]
        self.select_chip(base_unit)

    def click_on_number(self, casino, table, number) -> None:
        if table != self.name:
            open_tables[table]
        if type(number) is int and 0 <= number <= 36:  # as place_number, a frame less
            self.place(NUMBER_SPOTS[number])
        else:
            self.place_number(number)

    def click_on_even(self, casino, table) -> None:
        if table != self.name:
            open_tables[table]
        self.place("even")

    def click_on_odd(self, casino, table) -> None:
        if table != self.name:
            open_tables[table]
        self.place("odd")

    def click_on_first_half(self, casino, table) -> None:
        if table != self.name:
            open_tables[table]
        self.place("low")

    def click_on_second_half(self, casino, table) -> None:
        if table != self.name:
            open_tables[table]
        self.place("high")
