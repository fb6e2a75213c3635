"""Running the table tool as a user types it: a child interpreter in a folder
of its own."""

import csv
import ctypes
import json
import os
import signal
import subprocess
import sys

import pytest

from support import ROOT
from support.suite import TIMEOUT_SCALE


def tool_env():
    env = dict(os.environ)
    env["PYTHONPATH"] = str(ROOT)
    env.pop("COLUMNS", None)
    return env


def tool(*args, cwd, timeout=120, env=None, preexec_fn=None):
    """The finished tool; `timeout` is for a plain build, scaled as the
    suite's own timeouts are where the modules run under the sanitizers."""
    return subprocess.run(
        [sys.executable, "-m", "sorvane_table", *args],
        cwd=cwd,
        env=env or tool_env(),
        capture_output=True,
        text=True,
        timeout=timeout * TIMEOUT_SCALE,
        preexec_fn=preexec_fn,
    )


def tool_json(*args, cwd):
    """The tool's --json document; the run must succeed."""
    done = tool(*args, "--json", cwd=cwd)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout)


def tool_process(*args, cwd, env=None):
    """The tool started in the background, leading a process group of its
    own: its workers can be ended with it (`end_group`)."""
    return subprocess.Popen(
        [sys.executable, "-m", "sorvane_table", *args],
        cwd=cwd,
        env=env or tool_env(),
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
        start_new_session=True,
    )


def end_group(proc):
    """The tool and every process it started (workers, their server) ended
    at once; a tool left running by a failed test leaves nothing behind."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.communicate()


def rows(path):
    """The rows of a CSV file the tool wrote."""
    with open(path, newline="") as f:
        return list(csv.reader(f))


# Linux: prctl(PR_CAPBSET_DROP, cap) takes a capability from what a process
# and the programs it starts may hold.
PR_CAPBSET_DROP = 24
CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH = 1, 2


def _drop_root_override():
    libc = ctypes.CDLL(None, use_errno=True)
    for cap in (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH):
        if libc.prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_CAPBSET_DROP) refused")


def as_plain_user():
    """A `preexec_fn` for a child that meets a file's permission bits as an
    ordinary user does, also when the suite runs as root (on Linux): the
    capabilities that let root read and write past them are dropped before
    the tool starts. None when the suite does not run as root; the test is
    skipped where root may not drop them."""
    if os.name != "posix" or os.geteuid() != 0:
        return None
    try:
        subprocess.run([sys.executable, "-c", ""], preexec_fn=_drop_root_override, check=True)
    except (OSError, subprocess.SubprocessError) as exc:
        pytest.skip(f"root's access past permission bits cannot be dropped here: {exc}")
    return _drop_root_override
