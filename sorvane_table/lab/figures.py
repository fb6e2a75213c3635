"""The figures the `odds` command shows, computed from exact chains, the
engine's estimates and measured live runs; plain values, ready for JSON."""

from __future__ import annotations

import math
from dataclasses import asdict, dataclass

from .engine_chain import TooManyStates, engine_scheme_odds
from .estimate_noise import estimate_range, search_noise, wilson
from .absorbing import ChainError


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
        exact, note = engine_scheme_odds(base_unit, balance, goal, loss_limit,
                                         status=status).chance, None
    except (TooManyStates, ChainError) as exc:
        exact, note = None, str(exc)
    low = high = None
    if exact is not None:
        r = estimate_range(exact)
        low, high = r.low, r.high
    return UnitOdds(base_unit, admitted(base_unit, balance, goal, loss_limit), exact, note,
                    estimate, low, high)


def search_figures(units: list[UnitOdds]) -> dict:
    """The truly best unit and the chance that a 1000-run search picks a
    worse one; empty when some unit has no exact chance."""
    if not units or any(u.exact is None for u in units if u.admitted):
        return {}
    noise = search_noise([u.exact if u.admitted else 0.0 for u in units],
                         [u.admitted for u in units])
    return {"best_base_unit": units[noise.best_index].base_unit,
            "best_exact": units[noise.best_index].exact if units[noise.best_index].admitted
            else 0.0,
            "pick_chances": noise.picks,
            "another_picked": noise.wrong_pick}


def unit_dict(u: UnitOdds) -> dict:
    return asdict(u)


def measured(outcomes, finals, start) -> dict:
    """Win rate (with its 95 % Wilson interval), profit per run (with a 95 %
    interval of the mean) and the share of runs ending below the start."""
    n = len(outcomes)
    won = sum(1 for o in outcomes if o == "Won")
    low, high = wilson(won, n)
    profits = [f - start for f in finals]
    mean = math.fsum(profits) / n if n else float("nan")
    half = float("nan")
    if n > 1:
        sd = math.sqrt(math.fsum((p - mean) ** 2 for p in profits) / (n - 1))
        half = 1.959963984540054 * sd / math.sqrt(n)
    return {"runs": n, "won": won, "win_rate": won / n if n else float("nan"),
            "win_low": low, "win_high": high, "profit_per_run": mean,
            "profit_half_width": half,
            "below_start": sum(1 for f in finals if f < start) / n if n else float("nan")}
