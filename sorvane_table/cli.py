"""Command line: play the Sorvane strategy on the simulated table, estimate
its odds, or install it into a copy of the host's page."""

from __future__ import annotations

import argparse
import sys
import traceback

from . import casino, inputs
from .engine import EngineMissing
from .exits import BAD_INPUT, ENGINE_FAILED, INTERRUPTED
from .install_ui import InstallError
from .records import FolderError


def _amounts(p: argparse.ArgumentParser) -> None:
    p.add_argument("--base-unit", type=inputs.amount, default=0.1, metavar="AMOUNT",
                   help="stake of one unit (default 0.1)")
    p.add_argument("--balance", type=inputs.amount, default=100, metavar="AMOUNT",
                   help="starting balance (default 100)")
    p.add_argument("--goal", type=inputs.amount, default=10, metavar="AMOUNT",
                   help="profit to stop at (default 10)")
    p.add_argument("--loss-limit", type=inputs.amount, default=50, metavar="AMOUNT",
                   help="largest loss accepted (default 50; not more than the balance)")
    p.add_argument("--table", choices=list(casino.TABLES), default=casino.DEFAULT_TABLE,
                   help=f"simulated table (default {casino.DEFAULT_TABLE})")
    p.add_argument("--seed", type=inputs.seed, help="seed for reproducible spins")
    p.add_argument("--debug", action="store_true", help="show the traceback of a failure")


def parser() -> argparse.ArgumentParser:
    top = argparse.ArgumentParser(
        prog="sorvane_table",
        description="Play the Sorvane strategy on a simulated roulette table.")
    sub = top.add_subparsers(dest="command", required=True, metavar="COMMAND")

    play = sub.add_parser("play", help="live runs on the simulated table",
                          description="Play live runs of the Sorvane strategy on the simulated "
                                      "table and report how they went.")
    _amounts(play)
    play.add_argument("--progression", type=inputs.progression, default=[2.0],
                      metavar="FACTORS",
                      help="stake multipliers after losses, e.g. 2 or 37,2 (default 2)")
    play.add_argument("--runs", type=inputs.count, default=1, metavar="N",
                      help="play N independent runs and show their spread (default 1)")
    play.add_argument("--out", default="table-data", metavar="DIR",
                      help="folder for the pictures, records and e-mails (default table-data)")
    play.add_argument("--data", metavar="DIR", help="folder of the run records (default OUT/data)")
    play.add_argument("--outbox", metavar="DIR", help="folder of the e-mails (default OUT/outbox)")
    play.add_argument("--email", default="player@example.com", metavar="ADDRESS",
                      help="recipient of the end-of-run e-mail (written to the outbox only)")
    play.add_argument("--real-time", action="store_true",
                      help="wait in real time (a spin takes 35 s) instead of a virtual clock")
    play.add_argument("--no-double", action="store_true",
                      help="never use the table's double control to place chips")

    odds = sub.add_parser("odds", help="exact and measured odds of reaching the goal",
                          description="The engine's estimate of its own simplified scheme "
                                      "beside that scheme's exact chance and noise, and the "
                                      "exact and measured odds of the strategy that play "
                                      "plays on the simulated table.")
    _amounts(odds)
    odds.add_argument("--progression", type=inputs.progression, default=[2.0],
                      metavar="FACTORS",
                      help="stake multipliers after losses, e.g. 2 or 37,2 (default 2)")
    odds.add_argument("--runs", type=inputs.count, default=2000, metavar="N",
                      help="live runs that measure the strategy (default 2000)")
    odds.add_argument("--json", action="store_true", help="print the figures as JSON")
    odds.add_argument("--username", default="player", help="passed on to the engine")

    ui = sub.add_parser("install-ui", help="install the strategy into a copy of the host page",
                        description="Copy the stand-in host page into FOLDER and run the "
                                    "installer there.")
    ui.add_argument("folder", metavar="FOLDER", help="where to put the host page")
    ui.add_argument("--force", action="store_true",
                    help="overwrite a host page already in FOLDER")
    ui.add_argument("--debug", action="store_true", help="show the traceback of a failure")
    return top


def _check(p: argparse.ArgumentParser, args) -> None:
    if args.command in ("play", "odds") and args.loss_limit > args.balance:
        p.error(f"the loss limit ({args.loss_limit}) cannot be larger than the balance "
                f"({args.balance})")


def main(argv=None) -> int:
    p = parser()
    args = p.parse_args(argv)
    _check(p, args)
    from . import install_ui, odds, play
    commands = {"play": play.command, "odds": odds.command, "install-ui": install_ui.command}
    try:
        return commands[args.command](args)
    except KeyboardInterrupt:
        print("sorvane_table: interrupted; the records written so far are kept",
              file=sys.stderr)
        return INTERRUPTED
    except (FolderError, InstallError, EngineMissing) as exc:
        print(f"sorvane_table: {exc}", file=sys.stderr)
        return BAD_INPUT
    except Exception as exc:  # a failure of the engine or of the table
        if args.debug:
            traceback.print_exc()
        print(f"sorvane_table: the run failed: {type(exc).__name__}: {exc}"
              + ("" if args.debug else " (--debug shows where)"), file=sys.stderr)
        return ENGINE_FAILED
