"""Options that the commands share: the amounts of a run, the table, the
seed, and where many runs are played."""

from __future__ import annotations

import sys

from ..model import casino
from ..runs.settings import DEFAULTS, RunSettings
from . import inputs

# The amounts a player sets: (option, what one value is, what a sweep's list
# of them is). A sweep takes a list or a range of each; every other command one.
AMOUNTS = (
    ("--base-unit", "stake of one unit", "base units, e.g. 0.1,0.2,0.5 or 0.1:0.5:0.1"),
    ("--goal", "profit to stop at", "profits to stop at"),
    ("--loss-limit", "largest loss accepted", "largest losses accepted"),
)


def add_settings(p, grid: bool = False, searched: dict[str, str] | None = None) -> None:
    """The settings of a run: the amounts, the balance, the table, the
    progression, the seed and --json. With `grid` (a sweep), the amounts,
    the tables and the progressions each take a list (the balance stays one),
    and the seed is the session's, from which every cell's runs are seeded.
    With `searched` (a search over settings, not a play), the amounts and the
    progressions take lists as a sweep's do, one left out is searched over
    the grid that `searched` tells for its option, the table stays one and
    there is no seed."""
    many = grid or searched is not None
    for option, one, plural in AMOUNTS:
        default = getattr(DEFAULTS, option[2:].replace("-", "_"))
        note = "; not more than the balance" if option == "--loss-limit" else ""
        told = searched[option] if searched is not None else default
        p.add_argument(
            option,
            type=inputs.amounts if many else inputs.amount,
            default=None if searched is not None else [default] if grid else default,
            metavar="AMOUNTS" if many else "AMOUNT",
            help=f"{plural if many else one} (default {told}{note})",
        )
    p.add_argument(
        "--balance",
        type=inputs.amount,
        default=DEFAULTS.balance,
        metavar="AMOUNT",
        help=f"starting balance{' of every run' if many else ''} (default {DEFAULTS.balance})",
    )
    names = ", ".join(casino.TABLES)
    p.add_argument(
        "--table",
        type=inputs.tables if grid else inputs.table,
        default=[DEFAULTS.table] if grid else DEFAULTS.table,
        metavar="NAMES" if grid else "NAME",
        help=("tables separated by commas: " if grid else "simulated table, in any letter case: ")
        + f"{names} (default {DEFAULTS.table}; the tables command lists their limits)",
    )
    p.add_argument(
        "--progression",
        type=inputs.progressions if many else inputs.progression,
        default=None
        if searched is not None
        else [DEFAULTS.progression]
        if grid
        else list(DEFAULTS.progression),
        metavar="PROGRESSIONS" if many else "FACTORS",
        help=(
            "progressions separated by /, e.g. 2/37,2/1.5"
            if many
            else "stake multipliers after losses, e.g. 2 or 37,2"
        )
        + f" (default {DEFAULTS.progression_text})",
    )
    if searched is None:
        p.add_argument(
            "--seed",
            type=inputs.seed,
            help="session seed: the seeds of every cell's runs"
            if grid
            else "seed for reproducible spins",
        )
    printed = "answer" if searched is not None else "cells" if grid else "results"
    p.add_argument(
        "--json",
        action="store_true",
        help=f"print the {printed} as one JSON document on stdout, nothing else",
    )


def run_settings(args, **more) -> RunSettings:
    """The settings of a run from the options above, and `more` of them."""
    check_run_amounts(args)
    return RunSettings(
        args.base_unit,
        args.balance,
        args.goal,
        args.loss_limit,
        tuple(args.progression),
        table=args.table,
        **more,
    )


def check_run_amounts(args) -> None:
    """What the options allow one by one but not together: a loss limit,
    or each of a list of them, not larger than the balance."""
    losses = args.loss_limit
    if not isinstance(losses, list):
        losses = [] if losses is None else [losses]
    for loss in losses:
        if loss > args.balance:
            args.parser.error(f"the loss limit {loss} is larger than the balance {args.balance}")


def warn_once(many) -> None:
    """The warnings play gives, once each, for the settings of a grid or a
    search that play would run (it refuses the others, and says why)."""
    from ..runs import checks

    said: set[str] = set()
    for settings in many:
        if checks.refusal(settings) is not None:
            continue
        for line in checks.warnings(settings):
            line = f"base unit {settings.base_unit}: {line}"
            if line not in said:
                said.add(line)
                print(f"sorvane-table: warning: {line}", file=sys.stderr)


def add_out(p, default: str, holds: str) -> None:
    """--out: the folder a command writes what it `holds` into."""
    p.add_argument(
        "--out",
        type=inputs.folder,
        default=default,
        metavar="DIR",
        help=f"folder for {holds} (default {default})",
    )


def add_workers(p, work: str = "play the runs") -> None:
    """--jobs and --cluster, for the `work` that they share out."""
    p.add_argument(
        "--jobs",
        type=inputs.count,
        metavar="J",
        help=f"worker processes that {work} (default: one a processor, "
        f"here {_processors()}); the results are the same for every J",
    )
    p.add_argument(
        "--cluster",
        type=inputs.cluster_address,
        metavar="ADDRESS",
        help=f"{work} on the Dask cluster whose scheduler is at ADDRESS, "
        "e.g. tcp://10.0.0.5:8786 (needs pip install 'sorvane-plugin[cluster]' "
        "here and on every worker)",
    )


def _processors() -> int:
    from ..lab.workers import default_jobs

    return default_jobs()


def check_workers(args, single_run: bool = False) -> None:
    """Before anything is played or printed: more jobs than this machine
    can use are cut to what it can, and said; the cluster named can play the
    runs (one line and exit 2 if not); a single run is played here, and said."""
    if args.cluster is None:
        _cap_jobs(args, single_run)
        return
    if single_run:
        print(
            "sorvane-table: a single run is played on this machine, not on the cluster",
            file=sys.stderr,
        )
        return
    from ..lab.workers import check_cluster

    check_cluster(args.cluster)


def _cap_jobs(args, single_run: bool) -> None:
    from ..lab.workers import JOBS_PER_PROCESSOR, most_jobs

    most = most_jobs()
    if args.jobs is not None and args.jobs > most and not single_run:
        print(
            f"sorvane-table: --jobs {args.jobs} is more than this machine can use; "
            f"at most {most} worker processes play ({JOBS_PER_PROCESSOR} a processor)",
            file=sys.stderr,
        )
        args.jobs = most


def mapper(args):
    """A map over the runs, in their order, on the workers the options name."""
    import functools

    from ..lab.workers import ordered

    return functools.partial(ordered, jobs=args.jobs, cluster=args.cluster)
