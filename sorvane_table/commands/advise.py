"""The `advise` command: which settings to play for a goal, searched
exactly, beside the best that any staking at the table can do."""

from __future__ import annotations

from . import inputs
from .options import add_out, add_settings, add_workers

HELP = "which settings reach a goal most often and at what cost, exactly"
DESCRIPTION = (
    "Search the strategy's settings exactly for a table and a balance: the goals, "
    "loss limits, base units and progressions given (each a value, a list like "
    "10,20 or a range like 10:50:10; progressions separated by /), the rest from "
    "grids that fit the balance (goals 5 % to 50 % of it, loss limits 10 % to "
    "all of it, the table's base units, progression 2). Every setting has its "
    "exact chance of reaching the goal, expected profit, the house's take and "
    "more; the answer is the front (no other setting reaches as large a goal as "
    "often for less), beside the ceiling no staking beats and the best that any "
    "staking at this table reaches, and a verdict in plain words. --chance P "
    "lists the settings that reach their goal with at least P. Writes "
    "advice.html, advice.csv and advice.json."
)


def chance(text: str) -> float:
    import argparse

    try:
        value = float(text.rstrip("%")) / (100 if text.endswith("%") else 1)
    except ValueError:
        raise argparse.ArgumentTypeError(f"{text!r} is not a chance") from None
    if not 0 < value <= 1:
        raise argparse.ArgumentTypeError(
            f"a chance is above 0 and at most 1 (or 100%), got {text!r}"
        )
    return value


# What the search takes where an option is left out.
SEARCHED = {
    "--goal": "ten from 5 %% to 50 %% of the balance",
    "--loss-limit": "ten from 10 %% of the balance to all of it",
    "--base-unit": "the table's",
}


def add_arguments(p) -> None:
    add_settings(p, searched=SEARCHED)
    p.add_argument(
        "--chance",
        type=chance,
        metavar="P",
        help="the settings that reach their goal with at least P (0.9 or 90%%), "
        "and the largest goal reached so",
    )
    p.add_argument(
        "--spins-per-hour",
        type=inputs.count,
        metavar="N",
        help="spins an hour for the loss an hour (default: the simulated table's pace)",
    )
    add_out(p, "advice-data", "advice.html, advice.csv and advice.json")
    add_workers(p, "solve the chains")


def main(args) -> int:
    import json
    from pathlib import Path

    from ..advice import page, report
    from ..advice.answer import SPINS_PER_HOUR, answer
    from ..advice.search import question, search
    from ..base.files import write_atomic
    from ..runs.records import ensure_writable
    from .exits import OK
    from .options import check_run_amounts, check_workers, warn_once
    from .output import emit_json

    check_run_amounts(args)
    q = question(
        args.table, args.balance, args.goal, args.loss_limit, args.base_unit, args.progression
    )
    from ..lab.grid import MAX_CELLS

    if q.size() > MAX_CELLS:
        args.parser.error(f"the search has {q.size()} settings; at most {MAX_CELLS}")
    check_workers(args)
    out = ensure_writable(Path(args.out), "output")
    warn_once(q.settings())
    found = search(q, args.jobs, args.cluster)
    a = answer(
        q, found, args.spins_per_hour or SPINS_PER_HOUR, args.chance, args.jobs, args.cluster
    )
    doc = report.document(a)
    paths = [out / name for name in ("advice.html", "advice.csv", "advice.json")]
    write_atomic(paths[0], page.html(a))
    write_atomic(paths[1], report.csv_text(a))
    write_atomic(paths[2], json.dumps(doc, indent=2) + "\n")
    if args.json:
        emit_json(doc)
        return OK
    for text in report.lines(a):
        print(text)
    print(f"Files:         {paths[0]}, {paths[1]}, {paths[2]}")
    return OK
