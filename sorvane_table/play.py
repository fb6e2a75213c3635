"""The `play` command: live runs of the engine on the simulated table."""

from __future__ import annotations

import random
import time
from pathlib import Path

from . import engine, graph, stats
from .clock import RealClock, VirtualClock, format_time
from .exits import INTERRUPTED, LEDGER_MISMATCH
from .files import write_atomic
from .money import from_cents, show
from .progress import Progress
from .records import Records, ensure_writable
from .runner import RunParams, graph_marks, play_once


def run_seed(seed: int, index: int) -> int:
    """The wheel seed of run `index` (from 1) of a session seeded with `seed`."""
    return seed if index == 1 else seed * 1_000_003 + index


def params_from(args) -> RunParams:
    return RunParams(args.base_unit, args.balance, args.goal, args.loss_limit, args.progression,
                     table=args.table, to_addr=args.email,
                     double_control=not args.no_double)


def folders(args) -> tuple[Path, Path, Path]:
    out = Path(args.out)
    return out, Path(args.data or out / "data"), Path(args.outbox or out / "outbox")


def command(args, say=print) -> int:
    sorvane = engine.load_sorvane()  # before any folder is made, in case it is missing
    params = params_from(args)
    out, data, outbox = folders(args)
    records = Records(data, outbox)
    ensure_writable(out, "output")
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(10**6)
    clock = RealClock() if args.real_time else VirtualClock()
    stamp = time.strftime("%Y%m%d-%H%M%S")
    if args.runs == 1:
        return _single(sorvane, params, clock, seed, stamp, records, out, say)
    return _many(sorvane, params, clock, seed, stamp, records, out, args.runs, say)


def _describe(params: RunParams) -> str:
    prog = ",".join(f"{f:g}" for f in params.progression)
    return (f"base unit {params.base_unit} {params.currency}, balance {params.balance}, "
            f"goal +{params.goal}, loss limit {params.loss_limit}, progression {prog}")


def _single(sorvane, params, clock, seed, stamp, records, out, say) -> int:
    picture = out / "live-stats.html"
    say(f"Sorvane on {params.table} ({params.casino}), wheel seed {seed}")
    say(f"  {_describe(params)}")
    if not clock.fast:
        say(f"Live picture:  {picture} (reloads itself while the run goes on)")
    result, session = play_once(sorvane, params, clock, seed, f"{stamp}-1", records, picture)
    lines = _single_lines(result, params)
    for line in lines:
        say(line)
    if session.window is not None:
        session.window.write_final(lines)
    say(f"Picture:       {picture}")
    say(f"Run record:    {result.files.get('record')} "
        f"(balances in {result.files.get('balances')})")
    say(f"E-mail:        {result.files.get('email')}")
    return 0 if result.ledger_agrees else LEDGER_MISMATCH


def _single_lines(result, params) -> list[str]:
    cur = params.currency
    lines = [
        f"Outcome:       {result.outcome}",
        f"Spins:         {result.spins} settled bets",
        f"Final balance: {result.engine_balance} {cur} (table ledger {show(result.table_cents)})",
        f"Largest stake: {show(result.largest_stake_cents)} {cur}",
        f"Time:          {format_time(result.table_seconds)} at the table, "
        f"{result.wall_seconds:.2f} s on this machine",
    ]
    return lines + _ledger_lines([result])


def _ledger_lines(results) -> list[str]:
    points = sum(r.points for r in results)
    bad = [(r, p) for r in results for p in r.mismatches]
    refused = [(r, x) for r in results for x in r.refused]
    if not bad and not refused:
        return [f"Ledger:        engine and table agree at all {points} points of the curve"]
    lines = [f"Ledger:        {len(bad)} of {points} points disagree, "
             f"{len(refused)} chips refused by the table"]
    for r, p in bad[:5]:
        lines.append(f"  run {r.run_id} spin {p.spin}: engine {p.engine!r}, "
                     f"table {show(p.table_cents)}")
    for r, x in refused[:5]:
        lines.append(f"  run {r.run_id} spin {x.spin}: {x.spot} {show(x.cents)} refused, "
                     f"{x.reason}")
    return lines


def _many(sorvane, params, clock, seed, stamp, records, out, runs, say) -> int:
    say(f"{runs} runs of Sorvane on {params.table} ({params.casino}), session seed {seed}")
    say(f"  {_describe(params)}")
    results = []
    progress = Progress(runs)
    started = time.perf_counter()
    interrupted = False
    try:
        for index in range(1, runs + 1):
            result, _ = play_once(sorvane, params, clock, run_seed(seed, index),
                                  f"{stamp}-{index}", records)
            results.append(result)
            progress.update(index, result.outcome or "")
    except KeyboardInterrupt:
        interrupted = True
    progress.close()
    wall = time.perf_counter() - started
    if interrupted:
        say(f"Interrupted: {len(results)} of {runs} runs finished, the run in progress was "
            "stopped; the records written so far are kept.")
    lines = _many_lines(results, params, wall)
    for line in lines:
        say(line)
    picture = out / "runs.html"
    _summary_picture(picture, results, params, lines)
    say(f"Picture:       {picture}")
    say(f"Run records:   {records.runs_file} (balances in {records.balances_dir})")
    say(f"E-mails:       {records.outbox_dir}")
    if interrupted:
        return INTERRUPTED
    return 0 if all(r.ledger_agrees for r in results) else LEDGER_MISMATCH


def _many_lines(results, params, wall) -> list[str]:
    counts = stats.outcome_counts(results)
    n = len(results) or 1
    outcome_text = ", ".join(f"{k} {v} ({100 * v / n:.1f}%)" for k, v in counts.items())
    return [
        f"Outcomes:      {outcome_text}",
        f"Final balance: {stats.spread(from_cents(r.table_cents) for r in results)}",
        f"Largest stake: {stats.spread(from_cents(r.largest_stake_cents) for r in results)}",
        f"Spins per run: {stats.spread(r.spins for r in results)}",
        f"Time:          {wall:.2f} s on this machine "
        f"({wall / n:.3f} s per run)",
    ] + _ledger_lines(results)


def _summary_picture(path, results, params, lines) -> None:
    svg = graph.summary_chart(
        f"Sorvane on {params.table}: {len(results)} runs",
        dict(stats.outcome_counts(results)),
        [from_cents(r.table_cents) for r in results],
        [from_cents(r.largest_stake_cents) for r in results], graph_marks(params),
        _describe(params))
    write_atomic(path, graph.html_page("Sorvane runs", svg, None, lines))
