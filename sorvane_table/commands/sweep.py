"""The `sweep` command: a grid of settings, N live runs in every cell, on all
processors (or a Dask cluster); a CSV and a JSON of every cell and a heat map
of the win rate and of the mean profit over two axes."""

from __future__ import annotations

from . import inputs
from .options import add_out, add_settings, add_workers

HELP = "a grid of settings, many runs and the exact odds in every cell, heat maps"
DESCRIPTION = (
    "Play N live runs for every combination of the settings given (each a list "
    "like 0.1,0.2 or a range like 0.1:0.5:0.1; progressions separated by /), on "
    "every processor, give each cell the exact odds of the strategy where the "
    "chain solves, and write sweep.csv, sweep.json and the heat maps "
    "sweep.html. Every cell plays the same seeds; a cell whose settings play "
    "refuses is not played. --runs 0 gives the exact odds alone. Ctrl-C keeps "
    "the cells that finished."
)
SHOWN = ("measured", "exact")


def add_arguments(p) -> None:
    add_settings(p, grid=True)
    p.add_argument(
        "--runs",
        type=inputs.runs_or_zero,
        default=500,
        metavar="N",
        help="runs in every cell (default 500); 0 plays none and gives the exact "
        "figures of the strategy alone, in seconds",
    )
    p.add_argument(
        "--show",
        choices=SHOWN,
        metavar="{measured,exact}",
        help="what the heat maps show: the measured win rate and mean profit, or the "
        "exact chance of winning and expected profit (default measured, exact with --runs 0)",
    )
    p.add_argument(
        "--x",
        type=inputs.axis_name,
        metavar="AXIS",
        help="across the heat map: base-unit, progression, goal, loss-limit or "
        "table (default: the first axis with more than one value)",
    )
    p.add_argument(
        "--y",
        type=inputs.axis_name,
        metavar="AXIS",
        help="down the heat map (default: the next such axis)",
    )
    add_out(p, "sweep-data", "sweep.csv, sweep.json and sweep.html")
    add_workers(p)


def main(args) -> int:
    from .sweep_run import sweep

    return sweep(args)
