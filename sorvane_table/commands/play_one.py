"""One live run, shown as it goes (with --real-time) and reported at its end."""

from __future__ import annotations

import sys

from ..model.clock import RealClock, VirtualClock, format_time
from ..model.money import from_cents, show
from ..runs.one_run import CLOCK_START, play_once
from ..runs.stop import INTERRUPTED as STOP_INTERRUPTED
from ..runs.summary import Tally
from .exits import INTERRUPTED, LEDGER_MISMATCH, OK
from .output import emit_json, files_lines, ledger_lines, records_note


def spin_printer(stream):
    """One line per settled spin, counted as the summary counts them (spins
    the player had a bet on): the number, the stake and the balance."""
    settled = 0

    def say(spin) -> None:
        nonlocal settled
        settled += 1
        print(
            f"spin {settled}: number {spin.number}, stake {show(spin.staked)}, "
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
    lines = result_lines(result, settings, host.table.ledger.staked())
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


def result_lines(result, settings, on_table: int = 0) -> list[str]:
    """What one run showed; `on_table`: the cents still on the table when
    the run ended (only a run stopped by Ctrl-C leaves a stake there)."""
    cur = settings.currency
    if result.finished:
        final = f"{result.engine_balance} {cur} (table ledger {show(result.table_cents)})"
    else:  # the balance after the last settled spin, the stake at hand given back
        final = f"{show(result.table_cents + on_table)} {cur} " + (
            "after the last settled spin" if result.spins else "(no spin was settled)"
        )
        if on_table:
            final += f" ({show(on_table)} {cur} was on the table, not settled)"
    lines = [
        f"Outcome:       {result.outcome or 'none (the run did not finish)'}",
        f"Stopped:       {result.stop}",
        f"Spins:         {result.spins} settled bets",
        f"Final balance: {final}",
        f"Largest stake: {show(result.largest_stake_cents)} {cur}",
        f"Time:          {format_time(result.table_seconds)} at the table, "
        f"{result.wall_seconds:.2f} s on this machine",
    ]
    return lines + ledger_lines(Tally.of([result]))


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
