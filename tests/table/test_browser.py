"""The pictures of the tool, rendered by a real browser: headless Chromium
takes a screenshot (kept under test-artifacts/) and the balance curve and the
stakes must be on it where the page puts them."""

import os
import statistics
import subprocess

import pytest
from browser_support import chromium_path
from table_fixtures import ROOT
from tool import tool

PIL = pytest.importorskip("PIL.Image")

ARTIFACTS = ROOT / "test-artifacts"
BALANCE = (0x1F, 0x5F, 0xBF)
STAKE = (0xE0, 0x8A, 0x1E)
WON = (0x2E, 0x8B, 0x57)
LOSS_FLOOR = (0xC0, 0x39, 0x2B)  # also the colour of "Lost", which these runs never are
SPINS = (0x16, 0xA0, 0x85)


def screenshot(page, png, height=760):
    ARTIFACTS.mkdir(exist_ok=True)
    env = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}
    done = subprocess.run(
        [
            chromium_path(),
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--hide-scrollbars",
            f"--window-size=960,{height}",
            f"--screenshot={png}",
            page.resolve().as_uri(),
        ],
        capture_output=True,
        text=True,
        timeout=120,
        env=env,
    )
    assert done.returncode == 0 and png.is_file(), done.stderr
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
