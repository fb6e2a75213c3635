"""The advisor's page: the front as a plot of the chance of reaching the goal
against the expected loss a run, with the ceiling and the best staking as
lines, each point labelled with its settings; the exact distribution of the
final balance of the setting the verdict names first; the front's table.
Self-contained HTML (SVG, no scripts)."""

from __future__ import annotations

from html import escape

from .svg import Scale, document, fmt, line, nice_ticks, rect, text

W, H = 900, 520
LEFT, RIGHT, TOP, BOTTOM = 70, 220, 40, 60
FRONT, OTHER, CEILING, BEST, BOLD = "#1f5fa8", "#c8c8c8", "#c0392b", "#2e8b57", "#8e44ad"


def front_plot(points, front_points, ceiling=None, best=None, bold=None, title="") -> str:
    """`points` and `front_points`: (expected loss, chance, label); the
    ceiling and the best staking as chances, bold play as a point."""
    everything = list(points) + list(front_points) + ([bold] if bold else [])
    largest_loss = max([p[0] for p in everything] + [0.01])
    xs = nice_ticks(0, largest_loss)
    ys = nice_ticks(0, 1)
    sx = Scale(xs[0], xs[-1], LEFT, W - RIGHT)
    sy = Scale(0, ys[-1], H - BOTTOM, TOP)
    body = [
        text(LEFT, 24, title, size=14, weight="bold"),
        text(
            W - RIGHT,
            H - 4,
            "each point: base unit · goal · loss limit · progression",
            size=10,
            anchor="end",
            fill="#555",
        ),
    ]
    for t in ys:
        body.append(line(LEFT, sy(t), W - RIGHT, sy(t), stroke="#eee"))
        body.append(text(LEFT - 6, sy(t) + 4, f"{fmt(100 * t)} %", size=11, anchor="end"))
    for t in xs:
        body.append(line(sx(t), TOP, sx(t), H - BOTTOM, stroke="#f4f4f4"))
        body.append(text(sx(t), H - BOTTOM + 16, fmt(t), size=11, anchor="middle"))
    body.append(
        text((LEFT + W - RIGHT) / 2, H - 18, "expected loss a run", size=12, anchor="middle")
    )
    body.append(
        text(
            16,
            (TOP + H - BOTTOM) / 2,
            "chance of reaching the goal",
            size=12,
            anchor="middle",
            extra=f"transform='rotate(-90 16 {(TOP + H - BOTTOM) / 2:.0f})'",
        )
    )
    # The ceiling's label above its line, the best staking's below its own:
    # the two lie close together.
    for value, colour, head, tail, dy in (
        (ceiling, CEILING, "ceiling", "no staking beats it", -17),
        (best, BEST, "best staking", "at this table", 13),
    ):
        if value is not None:
            y = sy(value)
            body.append(line(LEFT, y, W - RIGHT, y, stroke=colour, width=1.5, dash="6 4"))
            body.append(
                text(W - RIGHT + 6, y + dy, f"{head} {100 * value:.2f} %", size=11, fill=colour)
            )
            body.append(text(W - RIGHT + 6, y + dy + 12, tail, size=10, fill=colour))
    for loss, chance, _label in points:
        body.append(_dot(sx(loss), sy(chance), OTHER, 3))
    ordered = sorted(front_points, key=lambda p: p[0])
    for i, (loss, chance, label) in enumerate(ordered):
        x, y = sx(loss), sy(chance)
        body.append(_dot(x, y, FRONT, 5))
        body.append(text(x + 7, y - 6 - 11 * (i % 2), label, size=10, fill=FRONT))
    if bold:
        body.append(_dot(sx(bold[0]), sy(bold[1]), BOLD, 5))
        body.append(text(sx(bold[0]) + 7, sy(bold[1]) + 14, bold[2], size=10, fill=BOLD))
    return document(W, H, body)


def _dot(x, y, colour, r) -> str:
    return f"<circle cx='{x:.1f}' cy='{y:.1f}' r='{r}' fill='{colour}'/>"


def distribution_plot(final_balances, start, title) -> str:
    """Bars of the exact chance of each final balance (grouped into at most
    60 bars), the start marked."""
    width, height = 900, 260
    left, right, top, bottom = 70, 30, 40, 40
    lows = [b for b, _p in final_balances]
    lo, hi = min(lows + [start]), max(lows + [start])
    bins = 60
    span = (hi - lo) or 1
    sums = [0.0] * bins
    for b, p in final_balances:
        sums[min(bins - 1, int((b - lo) / span * bins))] += p
    ys = nice_ticks(0, max(sums) or 1)
    sx = Scale(lo, hi, left, width - right)
    sy = Scale(0, ys[-1], height - bottom, top)
    body = [text(left, 24, title, size=14, weight="bold")]
    for t in ys:
        body.append(line(left, sy(t), width - right, sy(t), stroke="#eee"))
        body.append(text(left - 6, sy(t) + 4, f"{fmt(100 * t)} %", size=11, anchor="end"))
    bar = (width - left - right) / bins
    for i, p in enumerate(sums):
        if p > 0:
            x = left + i * bar
            colour = "#2e8b57" if lo + (i + 0.5) * span / bins >= start else "#c0392b"
            body.append(rect(x, sy(p), max(bar - 1, 1), sy(0) - sy(p), colour))
    for t in nice_ticks(lo, hi):
        if lo <= t <= hi:
            body.append(text(sx(t), height - bottom + 16, fmt(t), size=11, anchor="middle"))
    body.append(line(sx(start), top, sx(start), height - bottom, stroke="#333", dash="4 3"))
    body.append(text(sx(start) + 4, top + 12, f"start {start:g}", size=11))
    return document(width, height, body)


def page(title: str, verdict: list[str], plot: str, distribution: str, table_rows, header) -> str:
    items = "".join(f"<li>{escape(s)}</li>" for s in verdict)
    head = "".join(f"<th>{escape(h)}</th>" for h in header)
    rows = "".join(
        "<tr>" + "".join(f"<td>{escape(str(c))}</td>" for c in r) + "</tr>" for r in table_rows
    )
    return (
        "<!DOCTYPE html>\n<html><head><meta charset='utf-8'>"
        f"<title>{escape(title)}</title>"
        "<style>body{margin:16px;font-family:'DejaVu Sans',Arial,sans-serif;"
        "background:#fafafa}svg{background:white;box-shadow:0 1px 4px #0002;margin:8px 0}"
        "li{margin:2px 0}table{border-collapse:collapse;background:white}"
        "td,th{border:1px solid #ddd;padding:2px 5px;text-align:right;font-size:12px}"
        "td{white-space:nowrap}"
        "</style></head>\n<body>\n"
        f"<h1 style='font-size:18px'>{escape(title)}</h1><ul>{items}</ul>\n"
        f"{plot}\n{distribution}\n<table><tr>{head}</tr>{rows}</table>\n</body></html>\n"
    )
