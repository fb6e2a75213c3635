"""The `play` command: live runs of the engine on the simulated table, what
they did with the money, and why each one stopped."""

from __future__ import annotations

import sys
from pathlib import Path

from ..runs.records import LEVELS
from ..runs.settings import DEFAULTS
from . import inputs
from .options import (
    add_out,
    add_settings,
    add_workers,
    check_workers,
    mapper,
    run_settings,
)

HELP = "live runs on the simulated table"
DESCRIPTION = (
    "Play live runs of the Sorvane strategy on the simulated table and report how "
    "they went. Each run of a batch has its own seed, shown in the records; "
    "--seed with that seed plays the same run again."
)


def add_arguments(p) -> None:
    add_settings(p)
    p.add_argument(
        "--runs",
        type=inputs.runs,
        default=1,
        metavar="N",
        help="play N independent runs and show their spread (default 1)",
    )
    add_out(p, "table-data", "the pictures, records and e-mails")
    p.add_argument(
        "--data",
        type=inputs.folder,
        metavar="DIR",
        help="folder of the run records (default OUT/data)",
    )
    p.add_argument(
        "--outbox",
        type=inputs.folder,
        metavar="DIR",
        help="folder of the e-mails (default OUT/outbox)",
    )
    p.add_argument(
        "--records",
        choices=LEVELS,
        metavar="{all,summary,none}",
        help="what each run leaves: all (runs.csv, a balance file and an e-mail), "
        "summary (its line in runs.csv) or none; default all for one run, "
        "summary for --runs",
    )
    p.add_argument(
        "--email",
        type=inputs.one_line,
        default=DEFAULTS.email,
        metavar="ADDRESS",
        help="recipient of the end-of-run e-mail (written to the outbox only)",
    )
    p.add_argument(
        "--real-time",
        action="store_true",
        help="wait in real time (a spin takes 35 s) instead of a virtual clock, "
        "and print each settled spin",
    )
    p.add_argument(
        "--no-double",
        action="store_true",
        help="never use the table's double control to place chips",
    )
    add_workers(p)


def main(args) -> int:
    from ..runs import checks
    from ..runs.records import Records, ensure_writable
    from ..runs.seeds import new_session_seed

    settings = run_settings(args, email=args.email, double_control=not args.no_double)

    def warn(line: str) -> None:
        print(f"sorvane-table: {line}", file=sys.stderr)

    checks.check(settings, warn)
    check_workers(args, single_run=args.runs == 1)
    from ..host import engine

    sorvane = engine.load_sorvane()  # before any folder is made, in case it is missing
    out = Path(args.out)
    level = args.records or ("all" if args.runs == 1 else "summary")
    ensure_writable(out, "output")
    records = Records(
        Path(args.data or out / "data"), Path(args.outbox or out / "outbox"), level, warn
    )
    seed = args.seed if args.seed is not None else new_session_seed()
    if args.runs == 1:
        from .play_one import play_single

        return play_single(sorvane, settings, seed, records, out, args)
    from .play_many import play_batch

    return play_batch(settings, seed, records, out, args, mapper=mapper(args))
