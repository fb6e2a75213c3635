"""Command line: play the Sorvane strategy on the simulated table, estimate
its odds, or install it into a copy of the host's page.

Each command lives in its own module under `commands/`, with its options and
its `main(args)`; a command's heavy imports happen only when it runs.
"""

from __future__ import annotations

import argparse
import importlib
import os
import sys
import traceback

from . import __version__
from .base.errors import RecordNotWritten, ToolError
from .base.interrupts import second_interrupt_ends, terminated
from .commands.exits import (
    BAD_INPUT,
    CLOSED_OUTPUT,
    ENGINE_FAILED,
    HELP,
    INTERRUPTED,
    RECORD_NOT_WRITTEN,
    TERMINATED,
)
from .commands.parsing import ToolParser, parse

PROG = "sorvane-table"
COMMANDS = {  # command name -> module under sorvane_table.commands
    "play": "play",
    "odds": "odds",
    "install-ui": "install_ui",
    "sweep": "sweep",
    "tables": "tables",
    "advise": "advise",
}


def command_module(name: str):
    return importlib.import_module(f".commands.{COMMANDS[name]}", __package__)


def parser() -> ToolParser:
    top = ToolParser(
        prog=PROG,
        description="Play the Sorvane strategy on a simulated roulette table.",
        epilog=HELP,
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    top.add_argument("--version", action="version", version=f"{PROG} {__version__}")
    sub = top.add_subparsers(dest="command", required=True, metavar="COMMAND")
    for name in COMMANDS:
        module = command_module(name)
        p = sub.add_parser(
            name,
            help=module.HELP,
            description=module.DESCRIPTION,
            epilog=HELP,
            formatter_class=argparse.RawDescriptionHelpFormatter,
        )
        module.add_arguments(p)
        p.add_argument("--debug", action="store_true", help="show the traceback of a failure")
        p.set_defaults(parser=p, module=module)
    return top


def main(argv=None) -> int:
    """The tool's entry point: its process answers Ctrl-C as a tool should
    from here to its end (a second one, while it winds down, ends it), and
    SIGTERM as Ctrl-C, with an exit status of its own."""
    second_interrupt_ends(INTERRUPTED, f"{PROG}: interrupted again; stopped at once", TERMINATED)
    args = parse(parser(), argv)
    try:
        status = _run(args)
        if status == INTERRUPTED and terminated():
            status = TERMINATED
        sys.stdout.flush()  # a closed pipe shows here, not at exit
        return status
    except BrokenPipeError:
        # Keep the interpreter from failing again on its final flush.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return CLOSED_OUTPUT


def _run(args) -> int:
    try:
        return args.module.main(args)
    except KeyboardInterrupt:
        print(f"{PROG}: interrupted", file=sys.stderr)
        return INTERRUPTED
    except RecordNotWritten as exc:
        print(f"{PROG}: {exc}", file=sys.stderr)
        return RECORD_NOT_WRITTEN
    except ToolError as exc:
        print(f"{PROG}: {exc}", file=sys.stderr)
        return BAD_INPUT
    except BrokenPipeError:
        raise
    except Exception as exc:  # a failure of the engine or of the table
        if args.debug:
            traceback.print_exc()
        print(
            f"{PROG}: the run failed: {type(exc).__name__}: {exc}"
            + ("" if args.debug else " (--debug shows where)"),
            file=sys.stderr,
        )
        return ENGINE_FAILED
