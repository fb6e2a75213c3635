"""The figures of the engine's scheme that the `odds` command shows: for each
base unit the exact chance, the engine's estimate and the range such an
estimate falls in, and what the base-unit search makes of them; plain values,
ready for JSON."""

from __future__ import annotations

from dataclasses import asdict, dataclass

from ..base.errors import NoExactOdds
from .engine_chain import engine_scheme_odds
from .estimate_noise import estimate_range, search_noise


def admitted(base_unit, balance, goal, loss_limit) -> bool:
    """Whether the engine's base-unit search simulates this unit at all."""
    return base_unit <= goal and base_unit <= balance and base_unit <= loss_limit


@dataclass(frozen=True)
class UnitOdds:
    base_unit: object
    admitted: bool
    exact: float | None  # chance that a simulated run reaches the goal
    exact_note: str | None  # why there is no exact chance
    estimate: float | None  # the engine's 1000-run estimate, percent
    range_low: float | None  # percent: 95 % of such estimates fall in [low, high]
    range_high: float | None


def unit_odds(base_unit, balance, goal, loss_limit, estimate=None, status=None) -> UnitOdds:
    try:
        exact, note = (
            engine_scheme_odds(base_unit, balance, goal, loss_limit, status=status).chance,
            None,
        )
    except NoExactOdds as exc:
        exact, note = None, str(exc)
    low = high = None
    if exact is not None:
        r = estimate_range(exact)
        low, high = r.low, r.high
    return UnitOdds(
        base_unit, admitted(base_unit, balance, goal, loss_limit), exact, note, estimate, low, high
    )


def search_figures(units: list[UnitOdds]) -> dict:
    """The truly best unit and the chance that a 1000-run search picks a
    worse one; empty when some unit has no exact chance."""
    if not units or any(u.exact is None for u in units if u.admitted):
        return {}
    noise = search_noise(
        [u.exact if u.admitted else 0.0 for u in units], [u.admitted for u in units]
    )
    return {
        "best_base_unit": units[noise.best_index].base_unit,
        "best_exact": units[noise.best_index].exact if units[noise.best_index].admitted else 0.0,
        "pick_chances": noise.picks,
        "another_picked": noise.wrong_pick,
    }


def _fraction(percent):
    return None if percent is None else percent / 100


def unit_dict(u: UnitOdds) -> dict:
    """The unit's figures, every chance a fraction (the engine reports its
    estimate in percent)."""
    doc = asdict(u)
    for key in ("estimate", "range_low", "range_high"):
        doc[key] = _fraction(doc[key])
    return doc
