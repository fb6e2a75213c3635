"""Many live runs: each run plays from its own seed, and the records and the
summary are made here, from the results, in the order of the seeds."""

from __future__ import annotations

import sys
import time

from ..base.errors import RecordNotWritten
from ..base.files import write_atomic
from ..base.interrupts import held_interrupts
from ..base.progress import Progress
from ..model.money import from_cents
from ..pictures import charts as graph
from ..runs.one_run import play_results
from ..runs.seeds import run_seeds
from ..runs.summary import Money, Tally, as_json, spread, wilson
from .exits import INTERRUPTED, LEDGER_MISMATCH, OK
from .output import emit_json, files_lines, ledger_lines, records_note, wall_time


def play_batch(settings, session_seed, records, out, args, mapper=map) -> int:
    say = (lambda *a, **k: None) if args.json else print
    runs = args.runs
    say(
        f"{runs} runs of Sorvane on {settings.table} ({settings.casino}), "
        f"session seed {session_seed}"
    )
    say(f"  {settings.describe()}")
    tally, interrupted = Tally(), False
    progress = Progress(runs)
    started = time.perf_counter()
    try:
        for index, result in enumerate(
            play_results(settings, run_seeds(session_seed, runs), mapper), 1
        ):
            if not result.finished:  # Ctrl-C reached the run in progress
                interrupted = True
                break
            with held_interrupts():  # a run on file is a run counted
                records.write_run(result)
                tally.add(result)
            progress.update(index, result.outcome)
    except KeyboardInterrupt:
        interrupted = True
    progress.close()
    wall = time.perf_counter() - started
    if interrupted:
        say(
            f"Interrupted: {tally.n} of {runs} runs finished, the run in progress was "
            f"stopped{records_note(records)}."
        )
    lines = batch_lines(tally, settings) + [f"Time:          {wall_time(wall, tally.n or 1)}"]
    lines += ledger_lines(tally)
    for line in lines:
        say(line)
    picture = out / "runs.html"
    if picture.exists():  # another session's, maybe of another tool at work in this folder
        print(
            f"sorvane-table: {picture} showed an earlier session; it now shows this one",
            file=sys.stderr,
        )
    try:
        write_atomic(picture, summary_page(tally, settings, lines))
    except OSError as exc:  # a full disk after the last row, an I/O error
        raise RecordNotWritten(
            f"cannot write the picture {picture}: {exc.strerror or exc}; {records.kept()}"
        ) from None
    say(f"Picture:       {picture}")
    for line in files_lines(records, {}, many=True):
        say(line)
    if args.json:
        doc = as_json(tally, settings)
        doc.update(
            session_seed=session_seed,
            interrupted=interrupted,
            files={
                "picture": str(picture),
                "runs": None if records.level == "none" else str(records.runs_file),
            },
        )
        emit_json(doc)
    if interrupted:
        print(f"sorvane-table: interrupted{records_note(records)}", file=sys.stderr)
        return INTERRUPTED
    return OK if tally.ledger_agrees else LEDGER_MISMATCH


def _pct(x: float) -> str:
    return f"{100 * x:.1f}%"


def batch_lines(tally: Tally, settings) -> list[str]:
    n = tally.n
    cur = settings.currency
    counts, stops = tally.outcomes, tally.stops
    share = (lambda v: f"{v} ({_pct(v / n)})") if n else str
    won = counts["Won"]
    low, high = wilson(won, n)
    money = Money.of(tally)
    lines = [
        "Outcomes:      " + ", ".join(f"{k} {share(v)}" for k, v in counts.items()),
        "Stopped by:    " + ", ".join(f"{k} {share(v)}" for k, v in stops.items() if v),
        f"Win rate:      {_pct(won / n) if n else 'none'} "
        f"(95% interval {_pct(low)} to {_pct(high)}, Wilson)",
        f"Profit/run:    mean {money.mean:+.2f} {cur} (95% interval {money.low:+.2f} to "
        f"{money.high:+.2f}), standard deviation {money.sd:.2f}",
        f"Below start:   {money.below_start} of {n} runs"
        + (f" ({_pct(money.below_start / n)})" if n else ""),
    ]
    if money.worst is not None and money.best is not None:  # there are runs
        lines += [
            f"Worst run:     {from_cents(money.worst.profit_cents):+.2f} {cur} "
            f"(seed {money.worst.seed}, {money.worst.stop.kind})",
            f"Best run:      {from_cents(money.best.profit_cents):+.2f} {cur} "
            f"(seed {money.best.seed}, {money.best.stop.kind})",
        ]
    return lines + [
        f"Final balance: {spread(tally.finals)}",
        f"Largest stake: {spread(tally.largest)}",
        f"Spins per run: {spread(tally.spins)}",
    ]


def summary_page(tally: Tally, settings, lines) -> str:
    svg = graph.summary_chart(
        f"Sorvane on {settings.table}: {tally.n} runs",
        dict(tally.outcomes),
        dict(tally.stops),
        tally.finals.counts,
        tally.largest.counts,
        tally.spins.counts,
        settings.marks(),
        settings.describe(),
        settings.currency,
    )
    return graph.html_page("Sorvane runs", svg, None, lines)
