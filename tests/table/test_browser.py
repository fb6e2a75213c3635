"""The pictures of the tool, rendered by a real browser: headless Chromium
takes a screenshot (kept under test-artifacts/) and the balance curve and the
stakes must be on it where the page puts them."""

import html
import json
import os
import re
import statistics
import subprocess

import pytest

from support import ROOT
from support.browser import chromium_path
from support.tool import tool

PIL = pytest.importorskip("PIL.Image")

ARTIFACTS = ROOT / "test-artifacts"
BALANCE = (0x1F, 0x5F, 0xBF)
STAKE = (0xE0, 0x8A, 0x1E)
WON = (0x2E, 0x8B, 0x57)
LOSS_FLOOR = (0xC0, 0x39, 0x2B)  # also the colour of "Lost", which these runs never are
SPINS = (0x16, 0xA0, 0x85)


def headless(page, width, height, *what):
    """Chromium's answer for `page` in a window of that size: `what` is
    --screenshot=FILE or --dump-dom. Run without the sanitizer's preload,
    which is the suite's, not the browser's."""
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    done = subprocess.run(
        [
            chromium_path(),
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--hide-scrollbars",
            f"--window-size={width},{height}",
            *what,
            page.resolve().as_uri(),
        ],
        capture_output=True,
        text=True,
        timeout=120,
        env=env,
    )
    assert done.returncode == 0, done.stderr
    return done.stdout


def screenshot(page, png, height=760):
    ARTIFACTS.mkdir(exist_ok=True)
    headless(page, 960, height, f"--screenshot={png}")
    assert png.is_file()
    return PIL.open(png).convert("RGB")


def rows_of(image, colour, tolerance=12):
    """The y of every pixel within `tolerance` of `colour`."""
    width, height = image.size
    data = image.load()
    return [
        y
        for y in range(height)
        for x in range(width)
        if all(abs(a - b) <= tolerance for a, b in zip(data[x, y], colour, strict=True))
    ]


def test_the_balance_page_shows_the_curve_above_the_stakes(tmp_path):
    done = tool("play", "--seed", "7", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    image = screenshot(tmp_path / "table-data" / "live-stats.html", ARTIFACTS / "live-stats.png")
    curve, stakes = rows_of(image, BALANCE), rows_of(image, STAKE)
    assert len(curve) > 500 and len(stakes) > 500
    # The curve is drawn in the upper panel (page y 66 to 356), the stake bars
    # in the lower one (page y 391 to 491): the chart's panels at y 50 to 340
    # and 375 to 475, below the page's margin of 16.
    assert 66 <= statistics.median(curve) <= 356
    assert 391 <= statistics.median(stakes) <= 491
    page = (tmp_path / "table-data" / "live-stats.html").read_text()
    assert ">Stopped: the next stake 56.00 would take the balance 75.20 below" in page
    assert ">balance (EUR)<" in page


def test_the_many_runs_page_shows_outcomes_stops_and_spreads(tmp_path):
    done = tool("play", "--runs", "30", "--seed", "2", "--jobs", "2", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert "Lost 0 (0.0%)" in done.stdout and "loss floor" in done.stdout
    image = screenshot(tmp_path / "table-data" / "runs.html", ARTIFACTS / "runs.png", 900)
    assert len(rows_of(image, WON)) > 200  # the bars of won runs and of the goal stop
    assert len(rows_of(image, LOSS_FLOOR)) > 200  # the bar of the loss floor stop
    assert len(rows_of(image, BALANCE)) > 500  # histogram of final balances
    assert len(rows_of(image, STAKE)) > 200  # histogram of largest stakes
    spins = rows_of(image, SPINS)  # histogram of spins per run, at the bottom
    assert len(spins) > 500 and statistics.median(spins) > 560
    page = (tmp_path / "table-data" / "runs.html").read_text()
    for label in (
        ">final balance (EUR)<",
        ">largest stake (EUR)<",
        ">runs<",
        ">spins per run<",
        ">why runs stopped<",
    ):
        assert label in page


# Measured in the page as Chromium lays it out: how wide the page is, and
# which texts of one picture overlap another (a title running into the next).
MEASURE = """<script>
const boxes = [...document.querySelectorAll("svg text")].map((t) => [
  t.closest("svg"), t.textContent, t.getBoundingClientRect()]);
const overlaps = [];
for (const [i, [svg, a, r]] of boxes.entries())
  for (const [s, b, q] of boxes.slice(i + 1))
    if (svg === s && r.left < q.right - 1 && q.left < r.right - 1
        && r.top < q.bottom - 1 && q.top < r.bottom - 1) overlaps.push(a + " / " + b);
const bars = [...document.querySelectorAll("svg rect:not([width='100%'])")].map((b) => [
  b.closest("svg"), b.getBoundingClientRect()]);
const onBars = boxes.filter(([svg, a, r]) => bars.some(([s, q]) => svg === s
  && r.left < q.right - 1 && q.left < r.right - 1 && r.top < q.bottom - 1
  && q.top < r.bottom - 1)).map(([svg, a]) => a);
document.body.setAttribute("data-width", document.documentElement.scrollWidth);
document.body.setAttribute("data-overlaps", JSON.stringify(overlaps));
document.body.setAttribute("data-on-bars", JSON.stringify(onBars));
</script>"""


def laid_out(page, width):
    """In a window `width` wide: the page's width, its texts that overlap
    another text, and its texts drawn over a bar or a cell."""
    measured = page.with_name(page.stem + "-measured.html")
    measured.write_text(page.read_text().replace("</body>", MEASURE + "</body>"))
    dom = headless(measured, width, 900, "--dump-dom")
    found = re.search(
        r"data-width=\"(\d+)\" data-overlaps=\"([^\"]*)\" data-on-bars=\"([^\"]*)\"",
        dom,
    )
    assert found, dom[-500:]
    listed = (json.loads(html.unescape(found.group(g))) for g in (2, 3))
    return int(found.group(1)), *listed


@pytest.mark.parametrize(
    "grid",
    [
        ("--base-unit", "0.1:1:0.1"),  # the README's cluster example: ten columns
        ("--base-unit", "0.1,0.2,0.5", "--goal", "5:15:5"),  # the README's sweep
        ("--goal", "5,10", "--x", "base-unit", "--y", "goal"),  # one column, two rows
        ("--base-unit", "0.1,0.2"),
        ("--base-unit", "0.1,0.5,1,1.5,2", "--runs", "0"),  # exact maps, refused cells too
        ("--base-unit", "0.1,0.2,2", "--goal", "5,10", "--show", "exact"),
    ],
)
def test_a_sweep_page_fits_a_1366_pixel_window_with_no_texts_on_each_other(tmp_path, grid):
    done = tool("sweep", "--runs", "4", "--seed", "1", *grid, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    width, overlaps, _ = laid_out(tmp_path / "sweep-data" / "sweep.html", 1366)
    assert width <= 1366 and overlaps == []


@pytest.mark.parametrize("runs", ["3", "30"])
def test_the_many_runs_page_has_whole_ticks_and_labels_off_the_bars(tmp_path, runs):
    done = tool("play", "--runs", runs, "--seed", "1", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    page = tmp_path / "table-data" / "runs.html"
    _, overlaps, on_bars = laid_out(page, 960)
    assert overlaps == [] and on_bars == []
    # The counts of runs up the side of every histogram are whole numbers.
    counts = re.findall(
        r"font-size='11' text-anchor='end' fill='#555'[^>]*>([^<]+)<", page.read_text()
    )
    assert counts and all(c.isdigit() for c in counts), counts
