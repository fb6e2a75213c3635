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
second_interrupt_ends(130, "stopped at once")
try:
    if sys.argv[1] == "held":
        with held_interrupts():
            signal.raise_signal(signal.SIGINT)
            signal.raise_signal(signal.SIGINT)
            print("block finished", flush=True)
    else:
        signal.raise_signal(signal.SIGINT)
except KeyboardInterrupt:
    print("first Ctrl-C", flush=True)
threading.Event().wait()
"""


@pytest.mark.parametrize(
    "where, first_line",
    [
        ("waiting", "first Ctrl-C\n"),  # the second arrives while it winds down
        ("held", "block finished\n"),  # both arrive in a block that must finish
    ],
)
def test_a_second_ctrl_c_ends_the_process_at_once(tmp_path, where, first_line):
    child = subprocess.Popen(
        [sys.executable, "-c", WAITS_AFTER_CTRL_C, where],
        cwd=tmp_path,
        env=tool_env(),
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        assert child.stdout.readline() == first_line
        if where == "waiting":
            child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
    finally:
        child.kill()
    assert (child.returncode, out, err) == (130, "", "stopped at once\n")
