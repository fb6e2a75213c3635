"""Playing a sweep: every run of every cell on the workers, each cell summed
up as soon as its last run is in, and the files written from the cells that
finished, in the order of the grid."""

from __future__ import annotations

import csv
import io
import json
import sys
import time
from pathlib import Path
from typing import cast

from ..base.errors import ToolError
from ..base.files import write_atomic
from ..base.progress import Progress
from ..lab import grid, workers
from ..lab.sweep_cells import (
    CellSummary,
    LiveCache,
    RunEnd,
    SchemeCache,
    play_end,
    settings_of,
    tally_end,
    with_exact,
    with_marks,
)
from ..model.casino import CURRENCY
from ..pictures.heatmap import Axes, page
from ..runs import checks
from ..runs.records import ensure_writable
from ..runs.seeds import new_session_seed, run_seeds
from ..runs.summary import Tally
from .exits import INTERRUPTED, LEDGER_MISMATCH, OK
from .options import check_run_amounts, check_workers, warn_once

AXES = Axes(grid.LABELS, grid.text_of)
FILES = ("sweep.csv", "sweep.json", "sweep.html")


def sweep(args) -> int:
    values = {axis: list(getattr(args, axis)) for axis in grid.AXES}
    cells_grid = grid.Grid(values)
    if cells_grid.size() > grid.MAX_CELLS:
        raise ToolError(f"the grid has {cells_grid.size()} cells; at most {grid.MAX_CELLS}")
    check_run_amounts(args)
    try:
        x_axis, y_axis = cells_grid.heat_axes(args.x, args.y)
    except ValueError as why:
        args.parser.error(str(why))
    show = args.show or ("measured" if args.runs else "exact")
    if show == "measured" and not args.runs:
        args.parser.error("--show measured needs runs: --runs 0 plays none")
    from ..host import engine

    engine.load_sorvane()  # before any folder is made, in case it is missing
    check_workers(args)
    out = ensure_writable(Path(args.out), "output")
    say = (lambda *a, **k: None) if args.json else print
    session_seed = args.seed if args.seed is not None else new_session_seed()
    cells = cells_grid.cells()
    played = f"{args.runs} runs" if args.runs else "no runs (exact odds alone)"
    say(
        f"Sweep: {len(cells)} cells of {played}, balance {args.balance}, "
        f"session seed {session_seed}"
    )
    started = time.perf_counter()
    summaries, interrupted = play_cells(cells, args, run_seeds(session_seed, args.runs))
    live: LiveCache = {}
    scheme: SchemeCache = {}
    try:
        for i, summary in enumerate(summaries):
            summaries[i] = with_exact(summary, args.balance, live, scheme)
    except KeyboardInterrupt:  # the cells keep their runs; the rest go without exact chances
        interrupted = True
    summaries = with_marks(summaries)
    wall = time.perf_counter() - started
    lines = [cell_line(s, cells_grid.varying()) for s in summaries]
    if interrupted:
        lines.insert(
            0,
            f"Interrupted: {len(summaries)} of {len(cells)} cells finished; "
            "the files hold those cells.",
        )
    doc = document(
        summaries, values, (x_axis, y_axis), session_seed, args, len(cells), interrupted, show
    )
    paths = write_files(out, summaries, doc, values, (x_axis, y_axis), args, lines, show)
    for line in lines:
        say(line)
    say(f"Time:          {wall:.2f} s on this machine")
    say(f"Cells:         {paths[0]} and {paths[1]}")
    say(
        f"Heat map:      {paths[2]} ({grid.LABELS[x_axis]} across, {grid.LABELS[y_axis]} "
        f"down; {show} odds)"
    )
    if args.json:
        json.dump(doc, sys.stdout, indent=2)
        sys.stdout.write("\n")
    if interrupted:
        print("sorvane-table: interrupted; the finished cells are kept", file=sys.stderr)
        return INTERRUPTED
    return OK if all(s.ledger_agrees for s in summaries) else LEDGER_MISMATCH


def play_cells(cells, args, seeds) -> tuple[list[CellSummary], bool]:
    """The summaries of the cells that finished, in grid order, and whether
    Ctrl-C stopped the sweep."""
    runs = len(seeds)
    finished: dict[int, CellSummary] = {}
    played = []  # (index, settings) of the cells that play
    for index, cell in enumerate(cells):
        settings = settings_of(cell, args.balance)
        why = checks.refusal(settings)
        if why is not None:
            finished[index] = CellSummary.refused(cell, why)
        elif not runs:
            finished[index] = CellSummary.of(cell, Tally())
        else:
            played.append((index, settings))
    warn_once(settings_of(cell, args.balance) for cell in cells)
    items = workers.Items(
        ((settings, seed) for _index, settings in played for seed in seeds),
        len(played) * runs,
    )
    tallies: dict[int, Tally] = {}  # the cells under way
    progress = Progress(len(items))
    done = 0
    try:
        for position, end in workers.completed(play_end, items, args.jobs, args.cluster):
            index = played[position // runs][0]
            tally = tallies.setdefault(index, Tally())
            tally_end(tally, cast(RunEnd, end))
            done += 1
            if tally.n == runs:
                finished[index] = CellSummary.of(cells[index], tallies.pop(index))
            progress.update(done, f"runs, cells {len(finished)}/{len(cells)}")
    except KeyboardInterrupt:
        progress.close()
        return [finished[i] for i in sorted(finished)], True
    progress.close()
    return [finished[i] for i in sorted(finished)], False


def cell_line(s: CellSummary, varying: list[str]) -> str:
    where = ", ".join(f"{grid.LABELS[a]} {grid.text_of(a, s.cell[a])}" for a in varying) or "cell"
    if s.not_played:
        return f"{where}: not played: {s.not_played}"
    parts = []
    if s.runs and s.win_rate is not None and s.win_low is not None and s.win_high is not None:
        parts.append(
            f"won {100 * s.win_rate:.1f}% (95% interval {100 * s.win_low:.1f}% to "
            f"{100 * s.win_high:.1f}%), mean profit {s.mean_profit:+.2f}, "
            f"below start {100 * (s.below_share or 0.0):.1f}% in {s.runs} runs"
        )
    if s.live_exact is None:
        parts.append(f"not exact ({s.live_note})" if s.live_note else "not exact")
    else:
        parts.append(
            f"exact: won {_pct(s.live_exact)}, profit {s.live_profit:+.2f} per run, "
            f"below start {_pct(s.live_below)}, {s.live_bets:.1f} bets per run"
        )
    return f"{where}: " + "; ".join(parts) + _marks_text(s)


def _marks_text(s: CellSummary) -> str:
    marks = [f"best {'chance' if kind == 'chance' else 'expected profit'}" for kind in s.best]
    if s.front:
        marks.append("on the front")
    return f" [{', '.join(marks)}]" if marks else ""


def _pct(p) -> str:
    return "< 0.1%" if 0 < p < 0.0005 else f"{100 * p:.1f}%"


def row(s: CellSummary, balance) -> dict:
    return {
        "table": s.cell["table"],
        "base_unit": s.cell["base_unit"],
        "progression": grid.text_of("progression", s.cell["progression"]),
        "goal": s.cell["goal"],
        "loss_limit": s.cell["loss_limit"],
        "balance": balance,
        "runs": s.runs,
        "wins": s.wins,
        "win_rate": s.win_rate,
        "win_low": s.win_low,
        "win_high": s.win_high,
        "mean_profit": s.mean_profit,
        "below_start": s.below_start,
        "below_share": s.below_share,
        "ledger_agrees": s.ledger_agrees,
        "live_exact": s.live_exact,
        "live_exact_profit": s.live_profit,
        "live_exact_below_start": s.live_below,
        "live_exact_bets": s.live_bets,
        "live_exact_note": s.live_note,
        "engine_scheme_exact": s.engine_exact,
        "not_played": s.not_played,
        "front": s.front,
        "best_chance": "chance" in s.best,
        "best_profit": "profit" in s.best,
    }


def document(summaries, values, heat_axes, session_seed, args, cells, interrupted, show) -> dict:
    return {
        "session_seed": session_seed,
        "runs_per_cell": args.runs,
        "heat_maps_show": show,
        "balance": args.balance,
        "axes": {
            axis: [grid.text_of(axis, v) if axis == "progression" else v for v in vals]
            for axis, vals in values.items()
        },
        "heat_map": {"x": heat_axes[0], "y": heat_axes[1]},
        "cells_total": cells,
        "cells_finished": len(summaries),
        "interrupted": interrupted,
        "cells": [row(s, args.balance) for s in summaries],
    }


def csv_text(summaries, balance) -> str:
    buffer = io.StringIO()
    writer = csv.DictWriter(buffer, fieldnames=FIELDS, lineterminator="\n")
    writer.writeheader()
    writer.writerows(row(s, balance) for s in summaries)
    return buffer.getvalue()


FIELDS = (
    "table",
    "base_unit",
    "progression",
    "goal",
    "loss_limit",
    "balance",
    "runs",
    "wins",
    "win_rate",
    "win_low",
    "win_high",
    "mean_profit",
    "below_start",
    "below_share",
    "ledger_agrees",
    "live_exact",
    "live_exact_profit",
    "live_exact_below_start",
    "live_exact_bets",
    "live_exact_note",
    "engine_scheme_exact",
    "not_played",
    "front",
    "best_chance",
    "best_profit",
)


def write_files(out: Path, summaries, doc, values, heat_axes, args, lines, show) -> list[Path]:
    paths = [out / name for name in FILES]
    write_atomic(paths[0], csv_text(summaries, args.balance))
    write_atomic(paths[1], json.dumps(doc, indent=2) + "\n")
    played = f"{args.runs} runs" if args.runs else "exact odds, no runs"
    title = f"Sorvane sweep: {len(summaries)} cells of {played}, balance {args.balance}"
    write_atomic(
        paths[2],
        page(
            title,
            summaries,
            axes=AXES,
            values=values,
            x_axis=heat_axes[0],
            y_axis=heat_axes[1],
            currency=CURRENCY,
            lines=lines,
            what=show,
        ),
    )
    return paths
