"""Heat maps of a sweep: the chance of winning and the profit of every cell,
measured (win rate, mean profit) or exact (the strategy's exact chance and
expected profit), over two chosen axes, one pair of maps for each setting of the other axes, in a
self-contained HTML page (SVG, no scripts)."""

from __future__ import annotations

from collections.abc import Callable
from dataclasses import dataclass
from html import escape

from .svg import document, rect, text


@dataclass(frozen=True)
class Axes:
    """How the axes of a grid are named: `labels` by axis, and
    `text_of(axis, value)`, a value as the user would type it."""

    labels: dict
    text_of: Callable[[str, object], str]


CELL_W, CELL_H = 78, 34
LEFT, TOP = 120, 56
GAP = 60  # between the two maps of a pair
# The widest pair that fits beside each other in a window 1366 pixels wide
# (the page's margins and a scroll bar taken off); a wider pair is stacked.
PAIR_WIDTH = 1290


def _mix(low: tuple, high: tuple, share: float) -> str:
    share = min(1.0, max(0.0, share))
    return "#" + "".join(
        f"{round(a + (b - a) * share):02x}" for a, b in zip(low, high, strict=True)
    )


WHITE, GREEN, RED = (255, 255, 255), (46, 139, 87), (192, 57, 43)
NOT_PLAYED = "#d9d9d9"  # a cell whose settings play refuses


def win_colour(rate: float) -> str:
    return _mix(WHITE, GREEN, rate)


def profit_colour(profit: float, largest: float) -> str:
    """Red for a loss, green for a gain, white for none, in proportion to the
    largest amount of the page."""
    if largest <= 0:
        return _mix(WHITE, WHITE, 0)
    return _mix(WHITE, GREEN if profit > 0 else RED, abs(profit) / largest)


def title_width(title: str, size: float = 14) -> float:
    """About how wide a bold title is drawn: DejaVu Sans Bold averages a
    little over 0.6 of the font size a character."""
    return 0.64 * size * len(title)


def _blank(summary, figure) -> str:
    """Why a cell shows no figure ("" when it shows one)."""
    if summary.not_played:
        return "not played"
    if figure(summary) is None:
        return "no runs" if summary.runs == 0 and summary.live_exact is not None else "not exact"
    return ""


@dataclass(frozen=True)
class Slice:
    """Where the cells of one pair of maps go: `xs` across, `ys` down, each
    the values of its axis as the user would type them."""

    axes: Axes
    x_axis: str
    xs: list[str]
    y_axis: str
    ys: list[str]

    def place(self, summary) -> tuple[str, str]:
        cell = summary.cell
        return (
            self.axes.text_of(self.x_axis, cell[self.x_axis]),
            self.axes.text_of(self.y_axis, cell[self.y_axis]),
        )


@dataclass(frozen=True)
class OneMap:
    """What one map draws of a cell: its figure (None: no figure), the text
    and colour of it, the map's title, and the small text under a cell."""

    figure: Callable
    value: Callable
    colour: Callable
    title: str
    aside: Callable | None = None


FRONT_STROKE = "#222222"  # outline of a cell on the front
BEST_STROKE = "#d4a017"  # outline of a best cell (by chance or by profit)


def _outline(summary) -> str:
    """The outline that marks a cell on the front or best ("" for none)."""
    if summary.best:
        return f" stroke='{BEST_STROKE}' stroke-width='3' data-best='{'+'.join(summary.best)}'"
    if summary.front:
        return f" stroke='{FRONT_STROKE}' stroke-width='2' data-front='1'"
    return ""


def _map(where: Slice, summaries, drawn: OneMap, *, left: float, top_at: float = TOP) -> list[str]:
    by_place = {where.place(s): s for s in summaries}
    out = [text(left, top_at - 30, drawn.title, size=14, weight="bold")]
    for i, x in enumerate(where.xs):
        out.append(
            text(left + (i + 0.5) * CELL_W, top_at - 8, x, size=11, anchor="middle", fill="#555")
        )
    for j, y in enumerate(where.ys):
        top = top_at + j * CELL_H
        out.append(text(left - 8, top + CELL_H / 2 + 4, y, size=11, anchor="end", fill="#555"))
        for i, x in enumerate(where.xs):
            summary = by_place.get((x, y))
            if summary is None:  # not played (the sweep was interrupted)
                out.append(rect(left + i * CELL_W, top, CELL_W - 2, CELL_H - 2, "#f2f2f2"))
                continue
            blank = _blank(summary, drawn.figure)
            if blank:  # no figure to show: grey, outside the colour scale
                out.append(
                    rect(
                        left + i * CELL_W,
                        top,
                        CELL_W - 2,
                        CELL_H - 2,
                        NOT_PLAYED,
                        extra=f"data-cell='{escape(x)}|{escape(y)}' data-blank='{blank}'",
                    )
                )
                out.append(
                    text(
                        left + (i + 0.5) * CELL_W - 1,
                        top + CELL_H / 2 + 3,
                        blank,
                        size=10,
                        anchor="middle",
                        fill="#555",
                    )
                )
                continue
            shown, fill = drawn.value(summary), drawn.colour(summary)
            out.append(
                rect(
                    left + i * CELL_W,
                    top,
                    CELL_W - 2,
                    CELL_H - 2,
                    fill,
                    extra=f"data-cell='{escape(x)}|{escape(y)}'" + _outline(summary),
                )
            )
            centre = left + (i + 0.5) * CELL_W - 1
            note = drawn.aside(summary) if drawn.aside else ""
            out.append(
                text(
                    centre,
                    top + (CELL_H / 2 - 2 if note else CELL_H / 2 + 3),
                    shown,
                    size=11,
                    anchor="middle",
                )
            )
            if note:
                out.append(
                    text(centre, top + CELL_H - 7, note, size=9, anchor="middle", fill="#333")
                )
    below = top_at + len(where.ys) * CELL_H + 18
    out.append(
        text(
            left + len(where.xs) * CELL_W / 2,
            below,
            where.axes.labels[where.x_axis],
            size=12,
            anchor="middle",
        )
    )
    return out


def _exact_text(summary) -> str:
    return "" if summary.live_exact is None else f"exact {100 * summary.live_exact:.1f}%"


def _measured_text(summary) -> str:
    return "" if summary.win_rate is None else f"measured {100 * summary.win_rate:.1f}%"


def _exact_profit_text(summary) -> str:
    return "" if summary.live_profit is None else f"exact {summary.live_profit:+.2f}"


def _measured_profit_text(summary) -> str:
    return "" if summary.mean_profit is None else f"measured {summary.mean_profit:+.2f}"


@dataclass(frozen=True)
class Shown:
    """What a pair of maps shows: the figure of the win map and of the
    profit map, their titles, and the small text under a cell of each."""

    win: Callable
    profit: Callable
    win_title: str
    profit_title: str
    aside: Callable
    profit_aside: Callable


def shown(what: str, currency: str) -> Shown:
    if what == "exact":
        return Shown(
            lambda s: s.live_exact,
            lambda s: s.live_profit,
            "exact chance of winning (below: measured)",
            f"exact expected profit per run ({currency}; below: measured)",
            _measured_text,
            _measured_profit_text,
        )
    return Shown(
        lambda s: s.win_rate,
        lambda s: s.mean_profit,
        "win rate (below: the exact chance)",
        f"mean profit per run ({currency}; below: the exact expected profit)",
        _exact_text,
        _exact_profit_text,
    )


def pair_svg(where: Slice, summaries, *, currency: str, largest: float, what="measured") -> str:
    """The chance of winning and the profit of the cells of one slice, measured
    or exact: side by side, or the profit below when the two would not fit a
    window."""
    show = shown(what, currency)
    win_title, profit_title = show.win_title, show.profit_title
    if not any(s.runs for s in summaries):  # nothing measured to show below
        win_title = win_title.split(" (below")[0]
        profit_title = profit_title.split("; below")[0] + ")"
    xs, ys = where.xs, where.ys
    width_one = len(xs) * CELL_W
    first_width = max(width_one, title_width(win_title))
    second_width = max(width_one, title_width(profit_title))
    second, second_top = LEFT + first_width + GAP + 60, TOP
    if second + second_width + 20 > PAIR_WIDTH:  # stacked
        second, second_top = LEFT, TOP + len(ys) * CELL_H + 34 + TOP
    body = []
    for top in sorted({TOP, second_top}):
        middle = top + len(ys) * CELL_H / 2
        body.append(
            text(
                14,
                middle,
                where.axes.labels[where.y_axis],
                size=12,
                anchor="middle",
                extra=f"transform='rotate(-90 14 {middle})'",
            )
        )
    win_map = OneMap(
        show.win,
        lambda s: f"{100 * show.win(s):.1f}%",
        lambda s: win_colour(show.win(s)),
        win_title,
        aside=show.aside,
    )
    profit_map = OneMap(
        show.profit,
        lambda s: f"{show.profit(s):+.2f}",
        lambda s: profit_colour(show.profit(s), largest),
        profit_title,
        aside=show.profit_aside,
    )
    body += _map(where, summaries, win_map, left=LEFT)
    body += _map(where, summaries, profit_map, left=second, top_at=second_top)
    width = round(max(LEFT + first_width, second + second_width)) + 20
    height = second_top + len(ys) * CELL_H + 34
    return document(width, height, body)


FRONT_NOTE = (
    "Outlined in black: the cells on the front of the exact chance of winning against the "
    "exact expected loss (no other cell has both a chance as high and a loss as small). "
    "Outlined in gold: the cells with the highest exact chance and with the highest exact "
    "expected profit."
)


def page(
    title: str,
    summaries,
    *,
    axes: Axes,
    values: dict,
    x_axis: str,
    y_axis: str,
    currency: str,
    lines: list[str],
    what: str = "measured",
) -> str:
    """The HTML page: one pair of maps for each setting of the other axes,
    of the measured odds or of the exact ones (`what`)."""
    xs = [axes.text_of(x_axis, v) for v in values[x_axis]]
    ys = [axes.text_of(y_axis, v) for v in values[y_axis]]
    others = [axis for axis in values if axis not in (x_axis, y_axis)]
    # Cells without a figure (not played, not exact) stay out of the scale.
    profit = shown(what, currency).profit
    largest = max(
        (abs(profit(s)) for s in summaries if not s.not_played and profit(s) is not None),
        default=0.0,
    )
    slices: dict = {}
    for s in summaries:
        key = tuple(axes.text_of(axis, s.cell[axis]) for axis in others)
        slices.setdefault(key, []).append(s)
    parts = [
        f"<!DOCTYPE html>\n<html><head><meta charset='utf-8'><title>{escape(title)}</title>"
        "<style>body{font-family:'DejaVu Sans',Arial,sans-serif;margin:24px}"
        "h2{font-size:15px;margin:22px 0 4px}</style></head><body>",
        f"<h1 style='font-size:19px'>{escape(title)}</h1>",
    ]
    if any(s.front or s.best for s in summaries):
        parts.append(f"<p style='font-size:13px;max-width:60em'>{escape(FRONT_NOTE)}</p>")
    for key, group in slices.items():
        heading = ", ".join(
            f"{axes.labels[axis]} {value}" for axis, value in zip(others, key, strict=True)
        )
        parts.append(f"<h2>{escape(heading)}</h2>")
        where = Slice(axes, x_axis, xs, y_axis, ys)
        parts.append(pair_svg(where, group, currency=currency, largest=largest, what=what))
    parts.append("<ul>" + "".join(f"<li>{escape(line)}</li>" for line in lines) + "</ul>")
    parts.append("</body></html>\n")
    return "\n".join(parts)
