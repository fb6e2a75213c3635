"""The settings no other setting beats: a larger or equal goal, reached at
least as often, for no more expected loss a run, and better in one of them.
With one goal it is the front of the chance against the expected loss."""

from __future__ import annotations

from .search import Setting


def _key(s: Setting) -> tuple[float, float, float]:
    assert s.figures is not None
    return float(s.settings.goal), s.figures["won"], s.figures["expected_loss"]


def dominates(a: Setting, b: Setting) -> bool:
    ga, wa, la = _key(a)
    gb, wb, lb = _key(b)
    return ga >= gb and wa >= wb and la <= lb and (ga > gb or wa > wb or la < lb)


def front(settings: list[Setting]) -> list[Setting]:
    """The exact settings on the front, by goal, then by expected loss; of
    settings with the very same figures, the first searched."""
    exact = [s for s in settings if s.exact]
    kept: list[Setting] = []
    for s in exact:
        if any(dominates(o, s) for o in exact):
            continue
        if any(_key(o) == _key(s) for o in kept):
            continue
        kept.append(s)
    return sorted(kept, key=lambda s: (float(s.settings.goal), _key(s)[2]))


def reaching(settings: list[Setting], chance: float) -> list[Setting]:
    """The exact settings that reach their goal with at least `chance`, the
    one that puts the least money at risk first (the loss limit), then the
    one that loses least on average."""
    found = [s for s in settings if s.exact and s.figures["won"] >= chance]  # type: ignore[index]
    return sorted(
        found,
        key=lambda s: (float(s.settings.loss_limit), s.figures["expected_loss"]),  # type: ignore[index]
    )


def largest_goal(settings: list[Setting], chance: float) -> Setting | None:
    """The setting with the largest goal reached with at least `chance`; of
    those, the one that risks the least, then loses least."""
    found = reaching(settings, chance)
    if not found:
        return None
    top = max(float(s.settings.goal) for s in found)
    return next(s for s in found if float(s.settings.goal) == top)
