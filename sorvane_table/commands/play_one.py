"""One live run, shown as it goes (with --real-time) and reported at its end."""

from __future__ import annotations

import sys

from ..model.clock import RealClock, VirtualClock, format_time
from ..model.money import from_cents, show
from ..runs.one_run import CLOCK_START, play_once
from ..runs.stop import INTERRUPTED as STOP_INTERRUPTED
from .exits import INTERRUPTED, LEDGER_MISMATCH, OK
from .output import emit_json, files_lines, ledger_lines, records_note


def spin_printer(stream):
    """One line per settled spin: the number, the stake and the balance."""

    def say(spin) -> None:
        print(
            f"spin {spin.spin + 1}: number {spin.number}, stake {show(spin.staked)}, "
            f"balance {show(spin.balance)}",
            file=stream,
            flush=True,
        )

    return say


def play_single(sorvane, settings, seed, records, out, args) -> int:
    say = (lambda *a, **k: None) if args.json else print
    picture = out / "live-stats.html"
    say(f"Sorvane on {settings.table} ({settings.casino}), wheel seed {seed}")
    say(f"  {settings.describe()}")
    clock = RealClock() if args.real_time else VirtualClock(CLOCK_START)
    on_spin = None
    if args.real_time:
        say(f"Live picture:  {picture} (reloads itself while the run goes on)", flush=True)
        on_spin = spin_printer(sys.stderr if args.json else sys.stdout)
    result, host = play_once(sorvane, settings, clock, seed, graph_path=picture, on_spin=on_spin)
    files = records.write_run(result)
    lines = result_lines(result, settings)
    host.status = f"Stopped: {result.stop}"
    if host.window is not None:
        host.window.write_final(lines)  # the finished page, which no longer reloads
    for line in lines:
        say(line)
    say(f"Picture:       {picture}")
    if result.finished:
        for line in files_lines(records, files):
            say(line)
    if args.json:
        emit_json(single_json(result, settings, files, picture))
    if result.stop.kind == STOP_INTERRUPTED:
        print(f"sorvane-table: interrupted{records_note(records)}", file=sys.stderr)
        return INTERRUPTED
    return OK if result.ledger_agrees else LEDGER_MISMATCH


def result_lines(result, settings) -> list[str]:
    cur = settings.currency
    final = result.engine_balance if result.finished else from_cents(result.table_cents)
    lines = [
        f"Outcome:       {result.outcome or 'none (the run did not finish)'}",
        f"Stopped:       {result.stop}",
        f"Spins:         {result.spins} settled bets",
        f"Final balance: {final} {cur} (table ledger {show(result.table_cents)})",
        f"Largest stake: {show(result.largest_stake_cents)} {cur}",
        f"Time:          {format_time(result.table_seconds)} at the table, "
        f"{result.wall_seconds:.2f} s on this machine",
    ]
    return lines + ledger_lines([result])


def single_json(result, settings, files, picture) -> dict:
    return {
        "settings": settings.as_dict(),
        "seed": result.seed,
        "outcome": result.outcome,
        "stop": {"kind": result.stop.kind, "detail": result.stop.detail},
        "spins": result.spins,
        "final_balance": result.engine_balance,
        "table_ledger": from_cents(result.table_cents),
        "largest_stake": from_cents(result.largest_stake_cents),
        "ledger_agrees": result.ledger_agrees,
        "files": {"picture": str(picture), **{k: str(v) for k, v in files.items()}},
    }
