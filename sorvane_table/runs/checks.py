"""Settings against what the engine will do with them, before a run: a first
stake the engine would never place makes a meaningless run (refused); a
progression whose stake rounds to nothing is legal but odd (a warning)."""

from __future__ import annotations

from ..base.errors import SettingsRefused
from .stakes import Bounds, stake_at, stop_test

STEPS_LOOKED_AT = 60  # losses in a row worth looking at: far beyond any real run


def refusal(settings) -> str | None:
    """Why a run with these settings could only stop before its first bet:
    the stake plan's own stop test, at the start with the first stake."""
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
