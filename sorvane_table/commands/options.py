"""Options that the commands share: the amounts of a run, the table, the
seed, and where many runs are played."""

from __future__ import annotations

import sys

from ..model import casino
from ..runs.settings import DEFAULTS, RunSettings
from . import inputs


def add_progression(p) -> None:
    p.add_argument(
        "--progression",
        type=inputs.progression,
        default=list(DEFAULTS.progression),
        metavar="FACTORS",
        help="stake multipliers after losses, e.g. 2 or 37,2 "
        f"(default {DEFAULTS.progression_text})",
    )


def add_run_amounts(p) -> None:
    p.add_argument(
        "--base-unit",
        type=inputs.amount,
        default=DEFAULTS.base_unit,
        metavar="AMOUNT",
        help=f"stake of one unit (default {DEFAULTS.base_unit})",
    )
    p.add_argument(
        "--balance",
        type=inputs.amount,
        default=DEFAULTS.balance,
        metavar="AMOUNT",
        help=f"starting balance (default {DEFAULTS.balance})",
    )
    p.add_argument(
        "--goal",
        type=inputs.amount,
        default=DEFAULTS.goal,
        metavar="AMOUNT",
        help=f"profit to stop at (default {DEFAULTS.goal})",
    )
    p.add_argument(
        "--loss-limit",
        type=inputs.amount,
        default=DEFAULTS.loss_limit,
        metavar="AMOUNT",
        help=f"largest loss accepted (default {DEFAULTS.loss_limit}; not more than the balance)",
    )
    p.add_argument(
        "--table",
        type=inputs.table,
        default=DEFAULTS.table,
        metavar="NAME",
        help=f"simulated table, in any letter case: {', '.join(casino.TABLES)} "
        f"(default {DEFAULTS.table}; the tables command lists their limits)",
    )
    p.add_argument("--seed", type=inputs.seed, help="seed for reproducible spins")
    p.add_argument(
        "--json",
        action="store_true",
        help="print the results as one JSON document on stdout, nothing else",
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
    """Before anything is played or printed: the cluster named can play the
    runs (one line and exit 2 if not); a single run is played here, and said."""
    if args.cluster is None:
        return
    if single_run:
        print(
            "sorvane-table: a single run is played on this machine, not on the cluster",
            file=sys.stderr,
        )
        return
    from ..lab.workers import check_cluster

    check_cluster(args.cluster)


def mapper(args):
    """A map over the runs, in their order, on the workers the options name."""
    import functools

    from ..lab.workers import ordered

    return functools.partial(ordered, jobs=args.jobs, cluster=args.cluster)
