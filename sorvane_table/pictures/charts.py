"""Pictures of runs: the balance curve of one run with the stake of each bet,
and the spread of outcomes, final balances and largest stakes over many runs.
Written as SVG inside a self-contained HTML page (no scripts)."""

from __future__ import annotations

from html import escape

from .svg import Scale, document, fmt, line, nice_ticks, polyline, rect, text, x_axis, y_axis

BALANCE = "#1f5fbf"
STAKE = "#e08a1e"
OUTCOME_COLOURS = {"Won": "#2e8b57", "Lost": "#c0392b", "Tied": "#7f8c8d", "Table Limit": "#8e44ad"}
OUTCOMES = tuple(OUTCOME_COLOURS)
STOP_COLOURS = {
    "goal": "#2e8b57",
    "loss floor": "#c0392b",
    "table maximum": "#8e44ad",
    "nothing to stake": "#b7950b",
    "interrupted": "#7f8c8d",
    "other": "#34495e",
}
SPINS = "#16a085"


def balance_chart(
    title: str, spins, balances, stakes, marks=None, note="", status="", currency=""
) -> str:
    """SVG of a balance curve over spins (upper panel) and the stake of the bet
    at each point (lower panel). `stakes[i]` belongs to point i; `marks` maps
    a line name such as "goal" to a balance drawn as a dashed line; `status`
    says why the run stopped."""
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
    xticks = nice_ticks(min(xs), max(xs) if max(xs) > min(xs) else min(xs) + 1, 10, whole=True)
    sx = Scale(xticks[0], xticks[-1], left, right)
    sy = Scale(yticks[0], yticks[-1], mid, top)
    body = [text(left, 28, title, size=17, weight="bold")]
    if note:
        body.append(text(right, 28, note, size=12, anchor="end", fill="#555"))
    if status:
        body.append(text(left, 44, status, size=12, fill="#333"))
    body += y_axis(sy, yticks, left, right)
    body.append(
        text(
            18,
            (top + mid) / 2,
            _unit("balance", currency),
            size=12,
            anchor="middle",
            extra=f"transform='rotate(-90 18 {(top + mid) / 2})'",
        )
    )
    body += x_axis(sx, xticks, top, mid)
    for name, value in marks.items():
        y = sy(float(value))
        body.append(line(left, y, right, y, stroke="#444", dash="6 4"))
        body.append(
            text(
                right - 4, y - 5, f"{name} {fmt(float(value))}", size=11, anchor="end", fill="#444"
            )
        )
    body.append(polyline([(sx(x), sy(y)) for x, y in zip(xs, values, strict=False)], BALANCE, 2))
    body.append(
        text(left + 6, top + 14, _unit("balance", currency), size=12, fill=BALANCE, weight="bold")
    )
    body += _stake_panel(sx, xs, stakes, left, right, low_top, bottom)
    body.append(text((left + right) / 2, bottom + 36, "spin", size=12, anchor="middle"))
    return document(width, height, body)


def _stake_panel(sx, xs, stakes, left, right, top, bottom) -> list[str]:
    amounts = [float(stakes.get(i, 0) or 0) for i in range(len(xs))]
    ticks = nice_ticks(0, max(amounts + [0.0]) or 1.0, 3)
    sy = Scale(0, ticks[-1], bottom, top)
    out = y_axis(sy, ticks, left, right)
    bar = max(1.0, min(8.0, (right - left) / max(len(xs), 1) * 0.7))
    for x, amount in zip(xs, amounts, strict=True):
        if amount > 0:
            out.append(rect(sx(x) - bar / 2, sy(amount), bar, bottom - sy(amount), STAKE))
    out.append(line(left, bottom, right, bottom, stroke="#666"))
    out.append(text(left + 6, top + 12, "stake of each bet", size=12, fill=STAKE, weight="bold"))
    return out


def _unit(name: str, currency: str) -> str:
    return f"{name} ({currency})" if currency else name


def summary_chart(
    title: str,
    outcomes: dict,
    stops: dict,
    finals,
    largest,
    spins,
    marks=None,
    note="",
    currency="",
) -> str:
    """SVG of many runs: outcome and stop counts, histograms of the final
    balance and the largest stake of each run, and one of spins per run
    (`finals`, `largest` and `spins`: how many runs had each value)."""
    width, height = 900, 830
    body = [text(30, 30, title, size=17, weight="bold")]
    if note:
        body.append(text(width - 30, 30, note, size=12, anchor="end", fill="#555"))
    body += _count_bars("outcomes", outcomes, OUTCOME_COLOURS, 30, 55, 420, 160)
    body += _count_bars("why runs stopped", stops, STOP_COLOURS, 470, 55, 400, 160)
    body += _histogram(
        _unit("final balance", currency), finals, marks or {}, BALANCE, 30, 240, 415, 260
    )
    body += _histogram(_unit("largest stake", currency), largest, {}, STAKE, 475, 240, 395, 260)
    body += _histogram("spins per run", spins, {}, SPINS, 30, 530, 840, 260, whole=True)
    return document(width, height, body)


def _count_bars(name, counts, colours, x, y, w, h) -> list[str]:
    total = sum(counts.values()) or 1
    out = [text(x, y + 12, name, size=13, weight="bold")]
    row = (h - 24) / len(colours)
    label_w = 120
    scale = Scale(0, max(counts.values(), default=0) or 1, x + label_w, x + w - 90)
    for i, (key, colour) in enumerate(colours.items()):
        count = counts.get(key, 0)
        top = y + 24 + i * row
        out.append(text(x + label_w - 8, top + row * 0.65, key, size=12, anchor="end"))
        out.append(rect(x + label_w, top + 3, scale(count) - (x + label_w), row - 6, colour))
        out.append(
            text(
                scale(count) + 6, top + row * 0.65, f"{count} ({100 * count / total:.1f}%)", size=12
            )
        )
    return out


def _histogram(name, values, marks, colour, x, y, w, h, bins=20, whole=False) -> list[str]:
    """`values`: how many runs had each value (a mapping, value -> runs);
    `whole`: the values are whole numbers, and so are the ticks under them.
    The marks (start, goal, loss floor) are named above the bars."""
    out = [text(x, y + 12, name, size=13, weight="bold")]
    data = {float(v): n for v, n in values.items() if n}
    if not data:
        return out + [text(x, y + 40, "no runs", size=12, fill="#777")]
    shown = [float(v) for v in marks.values()]
    lo, hi = min([*data, *shown]), max([*data, *shown])
    if hi == lo:
        lo, hi = lo - 0.5, hi + 0.5
    width = (hi - lo) / bins
    counts = [0] * bins
    for v, n in data.items():
        counts[min(int((v - lo) / width), bins - 1)] += n
    left, right, top, bottom = x + 45, x + w, y + 38, y + h - 30
    sx = Scale(lo, hi, left, right)
    yt = nice_ticks(0, max(counts), 4, whole=True)
    sy = Scale(0, yt[-1], bottom, top)
    out += y_axis(sy, yt, left, right)
    for i, c in enumerate(counts):
        x0 = sx(lo + i * width)
        out.append(rect(x0 + 0.5, sy(c), sx(lo + (i + 1) * width) - x0 - 1, bottom - sy(c), colour))
    for t in nice_ticks(lo, hi, 5, whole=whole):
        if lo <= t <= hi:
            out.append(text(sx(t), bottom + 16, fmt(t), size=11, anchor="middle", fill="#555"))
    for label, value in marks.items():
        if lo <= float(value) <= hi:
            xm = sx(float(value))
            out.append(line(xm, top - 10, xm, bottom, stroke="#444", dash="5 4"))
            # Above the bars, on the side of the line that stays in the panel.
            towards = "end" if xm > (left + right) / 2 else "start"
            shift = -3 if towards == "end" else 3
            out.append(text(xm + shift, top - 3, label, size=10, anchor=towards, fill="#444"))
    out.append(line(left, bottom, right, bottom, stroke="#666"))
    out.append(
        text(
            x + 8,
            (top + bottom) / 2,
            "runs",
            size=11,
            anchor="middle",
            fill="#555",
            extra=f"transform='rotate(-90 {x + 8} {(top + bottom) / 2})'",
        )
    )
    return out


def html_page(
    title: str, svg: str, refresh_seconds: int | None = None, lines: list[str] | None = None
) -> str:
    refresh = f"<meta http-equiv='refresh' content='{refresh_seconds}'>" if refresh_seconds else ""
    items = "".join(f"<li>{escape(s)}</li>" for s in (lines or []))
    notes = f"<ul>{items}</ul>" if items else ""
    return (
        "<!DOCTYPE html>\n<html><head><meta charset='utf-8'>"
        f"{refresh}<title>{escape(title)}</title>"
        "<style>body{margin:16px;font-family:'DejaVu Sans',Arial,sans-serif;"
        "background:#fafafa}svg{background:white;box-shadow:0 1px 4px #0002}"
        "li{margin:2px 0}</style></head>\n<body>\n"
        f"{svg}{notes}\n</body></html>\n"
    )
