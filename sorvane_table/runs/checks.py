"""Settings against what the engine will do with them, before a run: a first
stake the engine would never place makes a meaningless run, and a stake
too large to count breaks the run's accounts (both refused); a
progression whose stake rounds to nothing is legal but odd (a warning)."""

from __future__ import annotations

from ..base.errors import SettingsRefused
from .stakes import Bounds, always_stops, stake_at, stakes, stop_test

STEPS_LOOKED_AT = 60  # losses in a row worth looking at: far beyond any real run


def refusal(settings) -> str | None:
    """Why a run with these settings could only stop before its first bet
    (the stake plan's own stop test, at the start with the first stake), or
    could reach a stake too large to count."""
    bounds = Bounds.of(settings)
    first = stake_at(settings.base_unit, settings.progression, 0)
    cur = settings.currency
    test = stop_test(bounds.start, first, bounds)
    if test == "loss floor":
        return (
            f"the first stake {first.total:.2f} {cur} (35 base units) would take the balance "
            f"{bounds.start:.2f} below the loss floor {bounds.floor:.2f}: the run would stop "
            "before its first bet; lower --base-unit or raise --loss-limit"
        )
    if test == "straight-up maximum":
        return (
            f"the first straight-up stake {first.per_number:.2f} {cur} is over the "
            f"table's maximum {bounds.straight_max}: the run would stop before its "
            "first bet; lower --base-unit"
        )
    if test == "even-money maximum":
        return (
            f"the first even-money stake {first.even:.2f} {cur} is over the table's "
            f"maximum {bounds.even_max}: the run would stop before its first bet; "
            "lower --base-unit"
        )
    return _uncountable_stake(settings, bounds)


def _uncountable_stake(settings, bounds: Bounds) -> str | None:
    """Why a stake of the plan, before the run must stop, cannot be counted.

    The plan is followed loss after loss until a stake that stops every
    run, or one step past the progression's end: from there each step
    multiplies the stake by the last factor alone, and a factor that takes
    one stake the run places (some cents, at most the goal plus the loss
    limit) to another is far too small to take any such stake out of range."""
    plan = stakes(settings.base_unit, settings.progression)
    for losses, stake in zip(range(len(settings.progression) + 2), plan, strict=False):
        if not stake.countable:
            after = "1 loss" if losses == 1 else f"{losses} losses"
            return (
                f"with progression {settings.progression_text} the stake after {after} "
                f"in a row is too large to count ({stake.total:g} {settings.currency}): "
                "the run could not keep its accounts; lower the progression"
            )
        if always_stops(stake, bounds):
            return None
    return None


def warnings(settings) -> list[str]:
    """Legal settings that will not do what a player expects."""
    out = []
    for losses in range(1, STEPS_LOOKED_AT + 1):
        if stake_at(settings.base_unit, settings.progression, losses).nothing:
            losses_text = "1 loss" if losses == 1 else f"{losses} losses"
            out.append(
                f"with progression {settings.progression_text} the stake rounds to "
                f"nothing after {losses_text} in a row; such a run ends with nothing "
                "left to stake"
            )
            break
    return out


def check(settings, warn) -> None:
    """Refuse settings that can only give a meaningless run; `warn` the odd."""
    why = refusal(settings)
    if why is not None:
        raise SettingsRefused(why)
    for line in warnings(settings):
        warn(f"warning: {line}")
