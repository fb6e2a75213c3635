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


def add_settings(p, grid: bool = False) -> None:
    """The settings of a run: the amounts, the balance, the table, the
    progression, the seed and --json. With `grid` (a sweep), the amounts,
    the tables and the progressions each take a list (the balance stays one),
    and the seed is the session's, from which every cell's runs are seeded."""
    for option, one, many in AMOUNTS:
        default = getattr(DEFAULTS, option[2:].replace("-", "_"))
        note = "; not more than the balance" if option == "--loss-limit" else ""
        p.add_argument(
            option,
            type=inputs.amounts if grid else inputs.amount,
            default=[default] if grid else default,
            metavar="AMOUNTS" if grid else "AMOUNT",
            help=f"{many if grid else one} (default {default}{note})",
        )
    p.add_argument(
        "--balance",
        type=inputs.amount,
        default=DEFAULTS.balance,
        metavar="AMOUNT",
        help=f"starting balance{' of every run' if grid else ''} (default {DEFAULTS.balance})",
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
        type=inputs.progressions if grid else inputs.progression,
        default=[DEFAULTS.progression] if grid else list(DEFAULTS.progression),
        metavar="PROGRESSIONS" if grid else "FACTORS",
        help=(
            "progressions separated by /, e.g. 2/37,2/1.5"
            if grid
            else "stake multipliers after losses, e.g. 2 or 37,2"
        )
        + f" (default {DEFAULTS.progression_text})",
    )
    p.add_argument(
        "--seed",
        type=inputs.seed,
        help="session seed: the seeds of every cell's runs"
        if grid
        else "seed for reproducible spins",
    )
    p.add_argument(
        "--json",
        action="store_true",
        help=f"print the {'cells' if grid else 'results'} as one JSON document on stdout, "
        "nothing else",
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
    """What the options allow one by one but not together."""
    if args.loss_limit > args.balance:
        args.parser.error(
            f"the loss limit ({args.loss_limit}) cannot be larger than the balance ({args.balance})"
        )


def add_workers(p) -> None:
    p.add_argument(
        "--jobs",
        type=inputs.count,
        metavar="J",
        help="worker processes that play the runs (default: one a processor, "
        f"here {_processors()}); the results are the same for every J",
    )
    p.add_argument(
        "--cluster",
        type=inputs.cluster_address,
        metavar="ADDRESS",
        help="play the runs on the Dask cluster whose scheduler is at ADDRESS, "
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
