"""Pictures of runs: the balance curve of one run with the stake of each bet,
and the spread of outcomes, final balances and largest stakes over many runs.
Written as SVG inside a self-contained HTML page (no scripts)."""

from __future__ import annotations

from html import escape

from .svg import (Scale, document, fmt, line, nice_ticks, polyline, rect, text, x_axis,
                  y_axis)

BALANCE = "#1f5fbf"
STAKE = "#e08a1e"
OUTCOME_COLOURS = {"Won": "#2e8b57", "Lost": "#c0392b", "Tied": "#7f8c8d",
                   "Table Limit": "#8e44ad"}
OUTCOMES = tuple(OUTCOME_COLOURS)


def balance_chart(title: str, spins, balances, stakes, marks=None, note="") -> str:
    """SVG of a balance curve over spins (upper panel) and the stake of the bet
    at each point (lower panel). `stakes[i]` belongs to point i; `marks` maps
    a line name such as "goal" to a balance drawn as a dashed line."""
    marks = marks or {}
    width, height = 900, 520
    left, right = 70, width - 30
    top, mid, low_top, bottom = 50, 340, 375, height - 45
    n = len(balances)
    xs = [float(s) for s in spins[:n]] or [0.0]
    values = [float(b) for b in balances] or [0.0]
    lo = min(values + [float(v) for v in marks.values()])
    hi = max(values + [float(v) for v in marks.values()])
    pad = (hi - lo) * 0.05 or 1.0
    yticks = nice_ticks(lo - pad, hi + pad)
    xticks = nice_ticks(min(xs), max(xs) if max(xs) > min(xs) else min(xs) + 1, 10)
    sx = Scale(xticks[0], xticks[-1], left, right)
    sy = Scale(yticks[0], yticks[-1], mid, top)
    body = [text(left, 28, title, size=17, weight="bold")]
    if note:
        body.append(text(right, 28, note, size=12, anchor="end", fill="#555"))
    body += y_axis(sy, yticks, left, right)
    body += x_axis(sx, xticks, top, mid)
    for name, value in marks.items():
        y = sy(float(value))
        body.append(line(left, y, right, y, stroke="#444", dash="6 4"))
        body.append(text(right - 4, y - 5, f"{name} {fmt(float(value))}", size=11,
                         anchor="end", fill="#444"))
    body.append(polyline([(sx(x), sy(y)) for x, y in zip(xs, values)], BALANCE, 2))
    body.append(text(left + 6, top + 14, "balance", size=12, fill=BALANCE, weight="bold"))
    body += _stake_panel(sx, xs, stakes, left, right, low_top, bottom)
    body.append(text((left + right) / 2, bottom + 36, "spin", size=12, anchor="middle"))
    return document(width, height, body)


def _stake_panel(sx, xs, stakes, left, right, top, bottom) -> list[str]:
    amounts = [float(stakes.get(i, 0) or 0) for i in range(len(xs))]
    ticks = nice_ticks(0, max(amounts + [0.0]) or 1.0, 3)
    sy = Scale(0, ticks[-1], bottom, top)
    out = y_axis(sy, ticks, left, right)
    bar = max(1.0, min(8.0, (right - left) / max(len(xs), 1) * 0.7))
    for x, amount in zip(xs, amounts):
        if amount > 0:
            out.append(rect(sx(x) - bar / 2, sy(amount), bar, bottom - sy(amount), STAKE))
    out.append(line(left, bottom, right, bottom, stroke="#666"))
    out.append(text(left + 6, top + 12, "stake of each bet", size=12, fill=STAKE, weight="bold"))
    return out


def summary_chart(title: str, outcomes: dict, finals, largest, marks=None, note="") -> str:
    """SVG of many runs: outcome counts, a histogram of final balances and one
    of the largest stake of each run."""
    width, height = 900, 560
    body = [text(30, 30, title, size=17, weight="bold")]
    if note:
        body.append(text(width - 30, 30, note, size=12, anchor="end", fill="#555"))
    body += _outcome_bars(outcomes, 30, 60, 860, 150)
    body += _histogram("final balance", finals, marks or {}, BALANCE, 30, 250, 415, 260)
    body += _histogram("largest stake", largest, {}, STAKE, 475, 250, 395, 260)
    return document(width, height, body)


def _outcome_bars(outcomes, x, y, w, h) -> list[str]:
    total = sum(outcomes.values()) or 1
    out = [text(x, y + 12, "outcomes", size=13, weight="bold")]
    row = (h - 24) / len(OUTCOMES)
    scale = Scale(0, max(outcomes.values(), default=0) or 1, x + 110, x + w - 120)
    for i, name in enumerate(OUTCOMES):
        count = outcomes.get(name, 0)
        top = y + 24 + i * row
        out.append(text(x + 100, top + row * 0.65, name, size=12, anchor="end"))
        out.append(rect(x + 110, top + 3, scale(count) - (x + 110), row - 6,
                        OUTCOME_COLOURS[name]))
        out.append(text(scale(count) + 6, top + row * 0.65,
                        f"{count} ({100 * count / total:.1f}%)", size=12))
    return out


def _histogram(name, values, marks, colour, x, y, w, h, bins=20) -> list[str]:
    out = [text(x, y + 12, name, size=13, weight="bold")]
    data = [float(v) for v in values]
    if not data:
        return out + [text(x, y + 40, "no runs", size=12, fill="#777")]
    shown = [float(v) for v in marks.values()]
    lo, hi = min(data + shown), max(data + shown)
    if hi == lo:
        lo, hi = lo - 0.5, hi + 0.5
    width = (hi - lo) / bins
    counts = [0] * bins
    for v in data:
        counts[min(int((v - lo) / width), bins - 1)] += 1
    left, right, top, bottom = x + 45, x + w, y + 25, y + h - 30
    sx = Scale(lo, hi, left, right)
    yt = nice_ticks(0, max(counts), 4)
    sy = Scale(0, yt[-1], bottom, top)
    out += y_axis(sy, yt, left, right)
    for i, c in enumerate(counts):
        x0 = sx(lo + i * width)
        out.append(rect(x0 + 0.5, sy(c), sx(lo + (i + 1) * width) - x0 - 1, bottom - sy(c),
                        colour))
    for t in nice_ticks(lo, hi, 5):
        if lo <= t <= hi:
            out.append(text(sx(t), bottom + 16, fmt(t), size=11, anchor="middle", fill="#555"))
    for label, value in marks.items():
        if lo <= float(value) <= hi:
            xm = sx(float(value))
            out.append(line(xm, top, xm, bottom, stroke="#444", dash="5 4"))
            out.append(text(xm + 3, top + 10, label, size=10, fill="#444"))
    out.append(line(left, bottom, right, bottom, stroke="#666"))
    return out


def html_page(title: str, svg: str, refresh_seconds: int | None = None,
              lines: list[str] | None = None) -> str:
    refresh = (f"<meta http-equiv='refresh' content='{refresh_seconds}'>"
               if refresh_seconds else "")
    items = "".join(f"<li>{escape(s)}</li>" for s in (lines or []))
    notes = f"<ul>{items}</ul>" if items else ""
    return ("<!DOCTYPE html>\n<html><head><meta charset='utf-8'>"
            f"{refresh}<title>{escape(title)}</title>"
            "<style>body{margin:16px;font-family:'DejaVu Sans',Arial,sans-serif;"
            "background:#fafafa}svg{background:white;box-shadow:0 1px 4px #0002}"
            "li{margin:2px 0}</style></head>\n<body>\n"
            f"{svg}{notes}\n</body></html>\n")
