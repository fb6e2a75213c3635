"""The advisor's page in real Chromium: the front's dots, the ceiling and the
best staking are drawn, and the final balance's bars below them."""

import statistics

from support.tool import tool
from tests.table.test_browser import ARTIFACTS, rows_of, screenshot

FRONT = (0x1F, 0x5F, 0xA8)
CEILING = (0xC0, 0x39, 0x2B)
BEST = (0x2E, 0x8B, 0x57)


def test_the_page_draws_the_front_under_the_ceiling_and_the_distribution(tmp_path):
    done = tool(
        "advise",
        "--table",
        "French Roulette",
        "--balance",
        "20",
        "--goal",
        "2",
        "--loss-limit",
        "5,10,20",
        "--jobs",
        "2",
        "--out",
        "out",
        cwd=tmp_path,
    )
    assert done.returncode == 0, done.stderr
    image = screenshot(tmp_path / "out" / "advice.html", ARTIFACTS / "advice.png", 1100)
    front, ceiling, best = rows_of(image, FRONT), rows_of(image, CEILING), rows_of(image, BEST)
    assert len(front) > 100  # the dots and their labels
    # The dashed lines of the ceiling and the best staking lie above every
    # dot of the front: no setting beats them.
    assert ceiling and best
    plot_bottom = 16 + 520
    lines = [y for y in ceiling + best if y < plot_bottom]
    assert min(lines) < statistics.median([y for y in front if y < plot_bottom])
    # Below the plot: the bars of the final balance (green above the start,
    # red below it).
    assert any(y > plot_bottom for y in best) and any(y > plot_bottom for y in ceiling)
