"""Ctrl-C in the tool's process: the first one stops the command, a second
one ends the process at once, whatever it is waiting for then."""

import signal
import subprocess
import sys

import pytest

from support.tool import tool_env

# A program that answers Ctrl-C as the tool does, then waits for ever (as an
# exit handler did that waited for workers that never came back).
WAITS_AFTER_CTRL_C = """
import signal, sys, threading
from sorvane_table.base.interrupts import held_interrupts, second_interrupt_ends
second_interrupt_ends(130, "stopped at once", 143)
first, second = (getattr(signal, name) for name in sys.argv[2:])
try:
    if sys.argv[1] == "held":
        with held_interrupts():
            signal.raise_signal(first)
            signal.raise_signal(second)
            print("block finished", flush=True)
    else:
        signal.raise_signal(first)
except KeyboardInterrupt:
    print("first Ctrl-C", flush=True)
threading.Event().wait()
"""


# SIGTERM stops the process as Ctrl-C does; once one came, the process ends
# with the status of a SIGTERM.
@pytest.mark.parametrize(
    "where, first_line, first, second, status",
    [
        # the second arrives while it winds down
        ("waiting", "first Ctrl-C\n", "SIGINT", "SIGINT", 130),
        ("waiting", "first Ctrl-C\n", "SIGTERM", "SIGINT", 143),
        ("waiting", "first Ctrl-C\n", "SIGINT", "SIGTERM", 143),
        # both arrive in a block that must finish
        ("held", "block finished\n", "SIGINT", "SIGINT", 130),
        ("held", "block finished\n", "SIGTERM", "SIGTERM", 143),
        ("held", "block finished\n", "SIGINT", "SIGTERM", 143),
    ],
)
def test_a_second_ctrl_c_ends_the_process_at_once(
    tmp_path, where, first_line, first, second, status
):
    child = subprocess.Popen(
        [sys.executable, "-c", WAITS_AFTER_CTRL_C, where, first, second],
        cwd=tmp_path,
        env=tool_env(),
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        assert child.stdout.readline() == first_line
        if where == "waiting":
            child.send_signal(getattr(signal, second))
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    assert (child.returncode, out, err) == (status, "", "stopped at once\n")
