"""The settings an advice searches and their exact figures.

What the user fixes (goal, loss limit, base unit, progression: each a value,
a list or a range) is taken as given; the rest come from grids that fit the
balance and the table. Every combination that `play` would play has its
exact figures from the chain of the strategy played; one that `play` refuses
is kept with the reason, as is one whose chain gives no exact answer. The
chains are solved on the workers of lab/workers.py and put back in the order
of the search, so that the answer is the same for every number of workers.
"""

from __future__ import annotations

import itertools
from dataclasses import dataclass
from typing import cast

from ..base.progress import Progress
from ..lab import workers
from ..lab.grid import MAX_CELLS
from ..model import casino as casino_mod
from ..model.money import from_cents, to_cents
from ..runs import checks
from ..runs.settings import DEFAULTS, RunSettings
from ..runs.stakes import Bounds, stake_at

GRID_POINTS = 10  # values of a goal or loss limit the user leaves open
GOAL_SHARES = tuple(k / 20 for k in range(1, GRID_POINTS + 1))  # of the balance: 5 % to 50 %
LOSS_SHARES = tuple(k / 10 for k in range(1, GRID_POINTS + 1))  # 10 % to all of it
MISS = 2 / 37  # the two numbers neither bet backs: a spin lost in full


@dataclass(frozen=True)
class Question:
    """What an advice is asked: the table, the balance and the values of
    each setting to search."""

    table: str
    balance: int | float
    goals: tuple
    loss_limits: tuple
    base_units: tuple
    progressions: tuple

    def settings(self) -> list[RunSettings]:
        """Every combination, in the order goal, loss limit, base unit,
        progression (the last changing fastest)."""
        combos = itertools.product(self.goals, self.loss_limits, self.base_units, self.progressions)
        return [
            RunSettings(unit, self.balance, goal, loss, tuple(prog), table=self.table)
            for goal, loss, unit, prog in combos
        ]

    def size(self) -> int:
        return (
            len(self.goals) * len(self.loss_limits) * len(self.base_units) * len(self.progressions)
        )


def shares_of(balance, shares) -> tuple:
    """Round amounts at the given shares of the balance, in whole cents."""
    cents = to_cents(balance)
    values = []
    for share in shares:
        amount = max(1, round(cents * share))
        value = amount // 100 if amount % 100 == 0 else from_cents(amount)
        if value not in values:
            values.append(value)
    return tuple(values)


def question(table, balance, goals=None, loss_limits=None, base_units=None, progressions=None):
    """The question with the open settings filled from their grids."""
    return Question(
        table,
        balance,
        tuple(goals) if goals else shares_of(balance, GOAL_SHARES),
        tuple(loss_limits) if loss_limits else shares_of(balance, LOSS_SHARES),
        tuple(base_units) if base_units else tuple(casino_mod.TABLES[table].base_units),
        tuple(tuple(p) for p in progressions) if progressions else (DEFAULTS.progression,),
    )


@dataclass(frozen=True)
class Setting:
    """One searched setting and what is known of it exactly."""

    settings: RunSettings
    refused: str | None  # why play refuses it
    note: str | None  # why its chain gives no exact figures
    figures: dict | None  # the exact figures (see `exact_figures`)

    @property
    def exact(self) -> bool:
        return self.figures is not None

    def label(self) -> str:
        s = self.settings
        return (
            f"unit {s.base_unit}, goal +{s.goal}, loss limit {s.loss_limit}, "
            f"progression {s.progression_text}"
        )

    def as_dict(self) -> dict:
        s = self.settings
        return {
            "base_unit": s.base_unit,
            "goal": s.goal,
            "loss_limit": s.loss_limit,
            "progression": list(s.progression),
            "refused": self.refused,
            "exact_note": self.note,
            "exact": self.figures,
        }


def streak(settings) -> tuple[int, float]:
    """The losses in a row from the start that the balance survives (each a
    spin on the two numbers neither bet backs, which takes the whole stake)
    before the next stake would cross the loss floor or a table maximum, and
    the largest stake on that streak. Each stake is a cent or more, so the
    streak ends within as many steps as the loss limit has cents."""
    bounds = Bounds.of(settings)
    lost_c, losses, largest = 0, 0, 0.0
    limit_c = to_cents(settings.loss_limit)
    for step in itertools.count():
        stake = stake_at(settings.base_unit, settings.progression, step)
        if (
            stake.nothing
            or lost_c + to_cents(stake.total) > limit_c
            or round(float(stake.per_number), 2) > bounds.straight_max
            or round(float(stake.even), 2) > bounds.even_max
        ):
            break
        lost_c += to_cents(stake.total)
        losses, largest = losses + 1, max(largest, float(stake.total))
    return losses, largest


def exact_figures(settings: RunSettings) -> tuple[dict | None, str | None]:
    """The exact figures of one setting, as plain values (chances are
    fractions, amounts money), or None and why the chain gives none. Runs
    on a worker: it takes and gives plain data."""
    from ..lab.live_chain import live_exact_or_reason

    odds, why = live_exact_or_reason(settings)
    if odds is None:
        return None, why
    losses, largest = streak(settings)
    figures = {
        "won": odds.won,
        "lost": odds.lost,
        "tied": odds.tied,
        "table_limit": odds.table_limit,
        "below_start": odds.below_start,
        "profit_per_run": odds.expected_profit,
        "expected_loss": -odds.expected_profit,
        "bets_per_run": odds.expected_spins,
        "staked_per_run": odds.staked,
        "house_take": odds.house_take,
        "losses_survived": losses,
        "streak_stake": largest,
        "streak_chance": MISS ** (losses + 1),
        "states": odds.states,
        "stops": dict(getattr(odds, "stops", {}) or {}),
    }
    figures.update(_distribution_figures(odds))
    figures.update(_largest_stake(settings))
    return figures, None


def _distribution_figures(odds) -> dict:
    """From the exact distribution of the final balance, where the chain
    gives it: the mean loss of a run that ends below the start, and the
    distribution itself."""
    final = getattr(odds, "final_balances", None)
    if not final:
        return {"mean_loss_when_losing": None, "final_balances": None, "profit_sd": None}
    below = [(b, p) for b, p in final if b < odds.start]
    chance = sum(p for _b, p in below)
    mean_loss = sum((odds.start - b) * p for b, p in below) / chance if chance > 0 else 0.0
    return {
        "mean_loss_when_losing": mean_loss,
        "final_balances": [list(pair) for pair in final],
        "profit_sd": getattr(odds, "profit_sd", None),
    }


def _largest_stake(settings) -> dict:
    """The largest stake a run can place and the exact chance it does."""
    from ..base.errors import NoExactOdds
    from ..lab.largest_stake import largest_stake_odds

    try:
        found = largest_stake_odds(settings)
    except NoExactOdds:
        return {"largest_stake": None, "largest_stake_chance": None}
    return {"largest_stake": found.stake, "largest_stake_chance": found.chance}


def search(q: Question, jobs=None, cluster=None, say_progress=True) -> list[Setting]:
    """Every setting of the question with its exact figures, in the order of
    the question; the chains on `jobs` processes or a Dask cluster."""
    if q.size() > MAX_CELLS:
        raise ValueError(f"the search has {q.size()} settings; at most {MAX_CELLS}")
    found: list[Setting | None] = []
    played: list[tuple[int, RunSettings]] = []
    for index, settings in enumerate(q.settings()):
        why = _refusal(settings)
        found.append(Setting(settings, why, None, None) if why else None)
        if why is None:
            played.append((index, settings))
    progress = Progress(len(played)) if say_progress else None
    done = 0
    for position, result in workers.completed(
        exact_figures, [s for _i, s in played], jobs=jobs, cluster=cluster
    ):
        index, settings = played[position]
        figures, why = cast(tuple, result)
        found[index] = Setting(settings, None, why, figures)
        done += 1
        if progress is not None:
            progress.update(done, "exact chains")
    if progress is not None:
        progress.close()
    return [s for s in found if s is not None]


def _refusal(settings: RunSettings) -> str | None:
    if settings.loss_limit > settings.balance:
        return f"the loss limit {settings.loss_limit} is larger than the balance {settings.balance}"
    return checks.refusal(settings)
