"""The settings worth a look among many: the front of the chance of reaching
the goal against the expected loss (no other setting has both a chance as
high and a loss as small, and one of them better), and the best setting by
each of the two alone.

Neither best alone tells the whole story: the highest chance can come with
the largest loss, the smallest loss with a chance near nothing. The front is
every setting that makes a fair trade between the two.
"""

from __future__ import annotations

from collections.abc import Sequence

Point = tuple[float, float] | None  # (chance of winning, expected profit), None: no figure


def on_front(points: Sequence[Point]) -> list[bool]:
    """For each point, whether no other point has a chance at least as high
    and a profit at least as high with one of the two higher. A point without
    figures is never on the front; equal points are on it together."""
    marks = [False] * len(points)
    order = sorted(
        (i for i, p in enumerate(points) if p is not None),
        key=lambda i: (-_of(points, i)[0], -_of(points, i)[1]),
    )
    best_above = float("-inf")  # the highest profit among strictly higher chances
    start = 0
    while start < len(order):
        chance = _of(points, order[start])[0]
        end = start
        while end < len(order) and _of(points, order[end])[0] == chance:
            end += 1
        top = _of(points, order[start])[1]  # the group's highest profit comes first
        if top > best_above:
            for i in order[start:end]:
                marks[i] = _of(points, i)[1] == top
        best_above = max(best_above, top)
        start = end
    return marks


def best_of(points: Sequence[Point]) -> dict[str, list[int]]:
    """The points with the highest chance and with the highest profit (all of
    them where several are equal)."""
    known = [(i, p) for i, p in enumerate(points) if p is not None]
    if not known:
        return {"chance": [], "profit": []}
    top_chance = max(p[0] for _, p in known)
    top_profit = max(p[1] for _, p in known)
    return {
        "chance": [i for i, p in known if p[0] == top_chance],
        "profit": [i for i, p in known if p[1] == top_profit],
    }


def _of(points: Sequence[Point], i: int) -> tuple[float, float]:
    p = points[i]
    assert p is not None
    return p
