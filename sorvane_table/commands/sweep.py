"""The `sweep` command: a grid of settings, N live runs in every cell, on all
processors (or a Dask cluster); a CSV and a JSON of every cell and a heat map
of the win rate and of the mean profit over two axes."""

from __future__ import annotations

from ..lab import grid
from ..model import casino
from . import inputs
from .options import add_workers

HELP = "a grid of settings, many runs in every cell, a heat map"
DESCRIPTION = (
    "Play N live runs for every combination of the settings given (each a list "
    "like 0.1,0.2 or a range like 0.1:0.5:0.1; progressions separated by /), on "
    "every processor, and write sweep.csv, sweep.json and the heat map "
    "sweep.html. Every cell plays the same seeds. Ctrl-C keeps the cells that "
    "finished."
)


def add_arguments(p) -> None:
    p.add_argument(
        "--base-unit",
        type=grid.amounts,
        default=[0.1],
        metavar="AMOUNTS",
        help="base units, e.g. 0.1,0.2,0.5 or 0.1:0.5:0.1 (default 0.1)",
    )
    p.add_argument(
        "--progression",
        type=grid.progressions,
        default=[(2.0,)],
        metavar="PROGRESSIONS",
        help="progressions separated by /, e.g. 2/37,2/1.5 (default 2)",
    )
    p.add_argument(
        "--goal",
        type=grid.amounts,
        default=[10],
        metavar="AMOUNTS",
        help="profits to stop at (default 10)",
    )
    p.add_argument(
        "--loss-limit",
        type=grid.amounts,
        default=[50],
        metavar="AMOUNTS",
        help="largest losses accepted (default 50)",
    )
    p.add_argument(
        "--table",
        type=grid.tables,
        default=[casino.DEFAULT_TABLE],
        metavar="NAMES",
        help=f"tables separated by commas: {', '.join(casino.TABLES)} "
        f"(default {casino.DEFAULT_TABLE})",
    )
    p.add_argument(
        "--balance",
        type=inputs.amount,
        default=100,
        metavar="AMOUNT",
        help="starting balance of every run (default 100)",
    )
    p.add_argument(
        "--runs",
        type=inputs.count,
        default=500,
        metavar="N",
        help="runs in every cell (default 500)",
    )
    p.add_argument("--seed", type=inputs.seed, help="session seed: the seeds of every cell's runs")
    p.add_argument(
        "--x",
        type=grid.axis_name,
        metavar="AXIS",
        help="across the heat map: base-unit, progression, goal, loss-limit or "
        "table (default: the first axis with more than one value)",
    )
    p.add_argument(
        "--y",
        type=grid.axis_name,
        metavar="AXIS",
        help="down the heat map (default: the next such axis)",
    )
    p.add_argument(
        "--out",
        type=inputs.folder,
        default="sweep-data",
        metavar="DIR",
        help="folder for sweep.csv, sweep.json and sweep.html (default sweep-data)",
    )
    p.add_argument(
        "--json",
        action="store_true",
        help="print the cells as one JSON document on stdout, nothing else",
    )
    add_workers(p)


def main(args) -> int:
    from .sweep_run import sweep

    return sweep(args)
