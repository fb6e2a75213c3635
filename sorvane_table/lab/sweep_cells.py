"""The cells of a sweep: the runs each cell plays, what each run hands back,
and what the runs of a cell add up to.

Every cell plays the same seeds (those of the session seed), so two cells
differ by their settings and not by their luck. A run hands back only the few
numbers a cell needs, which keeps the traffic from the workers small.
"""

from __future__ import annotations

import dataclasses
from dataclasses import dataclass
from typing import Any

from ..runs.one_run import play_run
from ..runs.settings import RunSettings
from ..runs.summary import Money, Tally, wilson


@dataclass(frozen=True)
class RunEnd:
    """What a cell keeps of one run."""

    won: bool
    profit_cents: int
    ledger_agrees: bool


# What a sweep works out once for all its cells with the same settings: the
# live strategy's exact chance of "Won" (None, and why, where the chain cannot
# follow the settings) and the engine's own scheme's (None where it is too large).
LiveCache = dict[tuple[Any, ...], tuple[Any, str]]
SchemeCache = dict[tuple[Any, ...], float | None]


def settings_of(cell: dict, balance) -> RunSettings:
    return RunSettings(
        cell["base_unit"],
        balance,
        cell["goal"],
        cell["loss_limit"],
        tuple(cell["progression"]),
        table=cell["table"],
    )


def play_end(item) -> RunEnd:
    """(settings, seed): one run, down to what a cell keeps. A run that Ctrl-C
    ended is no result: the interrupt goes on to the caller."""
    settings, seed = item
    result = play_run(settings, seed)
    if not result.finished:
        raise KeyboardInterrupt
    return RunEnd(result.outcome == "Won", result.profit_cents, result.ledger_agrees)


@dataclass(frozen=True)
class CellSummary:
    cell: dict  # axis -> value
    runs: int
    wins: int
    win_low: float | None  # Wilson 95 % interval of the win rate; None without runs
    win_high: float | None
    mean_profit: float | None  # per run, in the currency; None without runs
    below_start: int  # runs that ended below the starting balance
    ledger_agrees: bool
    live_exact: float | None = None  # the strategy's exact chance of "Won", where exact
    live_profit: float | None = None  # its exact expected profit per run
    live_below: float | None = None  # its exact chance of ending below the start
    live_bets: float | None = None  # its expected bets per run
    live_note: str = ""  # why there are no exact figures, where there are none
    engine_exact: float | None = None  # exact chance of the engine's own scheme
    not_played: str = ""  # why play refuses these settings: the cell plays no runs

    @property
    def win_rate(self) -> float | None:
        return self.wins / self.runs if self.runs else None

    @property
    def below_share(self) -> float | None:
        return self.below_start / self.runs if self.runs else None

    @classmethod
    def of(cls, cell: dict, runs: Tally) -> CellSummary:
        """The summary of a cell from its runs' tally (see `tally_end`)."""
        if not runs.n:
            return cls(cell, 0, 0, None, None, None, 0, runs.ledger_agrees)
        low, high = wilson(runs.won, runs.n)
        money = Money.of(runs)
        return cls(
            cell, runs.n, runs.won, low, high, money.mean, money.below_start, runs.ledger_agrees
        )

    @classmethod
    def refused(cls, cell: dict, why: str) -> CellSummary:
        """A cell whose settings play refuses: it plays no runs."""
        return dataclasses.replace(cls.of(cell, Tally()), not_played=why)


def tally_end(runs: Tally, end: RunEnd) -> None:
    """One run of a cell into the cell's tally; a cell keeps no worst or best
    run, so its runs may come in any order."""
    runs.add_money(end.profit_cents, end.won, end.ledger_agrees)


def with_exact(
    summary: CellSummary, balance, live: LiveCache | None = None, scheme: SchemeCache | None = None
) -> CellSummary:
    """The summary with the exact figures of its cell: the live strategy's on
    its table (chance of winning, expected profit, chance of ending below the
    start, bets; where the chain follows it to the cent) and the engine's own
    scheme's chance. `live` and `scheme` are caches shared by the cells of a sweep."""
    from ..base.errors import NoExactOdds
    from .engine_chain import engine_scheme_chance
    from .live_chain import live_exact_or_reason

    if summary.not_played:  # never bets: nothing to be exact about
        return summary
    live = {} if live is None else live
    scheme = {} if scheme is None else scheme
    settings = settings_of(summary.cell, balance)
    key = (
        settings.base_unit,
        settings.goal,
        settings.loss_limit,
        settings.progression,
        settings.table,
    )
    if key not in live:
        live[key] = live_exact_or_reason(settings)
    scheme_key = (settings.base_unit, settings.goal, settings.loss_limit)
    if scheme_key not in scheme:
        try:
            scheme[scheme_key] = engine_scheme_chance(
                settings.base_unit, balance, settings.goal, settings.loss_limit
            )
        except NoExactOdds:  # as odds has it: no exact chance then
            scheme[scheme_key] = None
    odds, why = live[key]
    if odds is None:
        return dataclasses.replace(summary, live_note=why or "", engine_exact=scheme[scheme_key])
    return dataclasses.replace(
        summary,
        live_exact=odds.won,
        live_profit=odds.expected_profit,
        live_below=odds.below_start,
        live_bets=odds.expected_spins,
        engine_exact=scheme[scheme_key],
    )
