"""A few SVG drawing helpers: axes with round tick values, text, lines."""

from __future__ import annotations

import math
from html import escape

FONT = "font-family='DejaVu Sans, Arial, sans-serif'"


def nice_ticks(low: float, high: float, count: int = 6, whole: bool = False) -> list[float]:
    """About `count` round values covering low..high; only whole numbers
    with `whole` (spins, runs: there is no half a spin)."""
    if not math.isfinite(low) or not math.isfinite(high):
        return [0.0]
    if high <= low:
        high = low + 1
    raw = (high - low) / max(count - 1, 1)
    magnitude = 10 ** math.floor(math.log10(raw))
    steps = (1, 2, 5, 10) if whole else (1, 2, 2.5, 5, 10)
    step = next(m * magnitude for m in steps if m * magnitude >= raw)
    if whole:
        step = max(1, round(step))
    first = math.floor(low / step) * step
    ticks = []
    value = first
    while value <= high + step * 1e-9:
        ticks.append(round(value, 10))
        value += step
    if ticks[-1] < high:
        ticks.append(round(value, 10))
    return ticks


def fmt(value: float) -> str:
    if abs(value - round(value)) < 1e-9:
        return f"{int(round(value))}"
    return f"{value:.2f}".rstrip("0").rstrip(".")


class Scale:
    """Maps data values onto a pixel range."""

    def __init__(self, low: float, high: float, start: float, end: float) -> None:
        self.low, self.high = low, (high if high != low else low + 1)
        self.start, self.end = start, end

    def __call__(self, value: float) -> float:
        return self.start + (value - self.low) / (self.high - self.low) * (self.end - self.start)


def text(x, y, content, size=12, anchor="start", fill="#222", weight="normal", extra="") -> str:
    return (
        f"<text x='{x:.1f}' y='{y:.1f}' font-size='{size}' text-anchor='{anchor}' "
        f"fill='{fill}' font-weight='{weight}' {FONT} {extra}>{escape(str(content))}</text>"
    )


def line(x1, y1, x2, y2, stroke="#999", width=1, dash="") -> str:
    dashed = f" stroke-dasharray='{dash}'" if dash else ""
    return (
        f"<line x1='{x1:.1f}' y1='{y1:.1f}' x2='{x2:.1f}' y2='{y2:.1f}' "
        f"stroke='{stroke}' stroke-width='{width}'{dashed}/>"
    )


def rect(x, y, w, h, fill, extra="") -> str:
    return (
        f"<rect x='{x:.1f}' y='{y:.1f}' width='{max(w, 0):.1f}' height='{max(h, 0):.1f}' "
        f"fill='{fill}' {extra}/>"
    )


def polyline(points, stroke, width=2) -> str:
    coords = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
    return (
        f"<polyline points='{coords}' fill='none' stroke='{stroke}' "
        f"stroke-width='{width}' stroke-linejoin='round'/>"
    )


def document(width: int, height: int, body: list[str]) -> str:
    return (
        f"<svg xmlns='http://www.w3.org/2000/svg' width='{width}' height='{height}' "
        f"viewBox='0 0 {width} {height}'>\n"
        f"<rect width='100%' height='100%' fill='white'/>\n" + "\n".join(body) + "\n</svg>\n"
    )


def y_axis(scale: Scale, ticks, left: float, right: float) -> list[str]:
    out = []
    for t in ticks:
        y = scale(t)
        out.append(line(left, y, right, y, stroke="#e4e4e4"))
        out.append(text(left - 6, y + 4, fmt(t), size=11, anchor="end", fill="#555"))
    return out


def x_axis(scale: Scale, ticks, top: float, bottom: float) -> list[str]:
    out = []
    for t in ticks:
        x = scale(t)
        out.append(line(x, top, x, bottom, stroke="#f0f0f0"))
        out.append(text(x, bottom + 16, fmt(t), size=11, anchor="middle", fill="#555"))
    return out
