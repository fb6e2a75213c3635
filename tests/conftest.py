"""Lets the built modules be imported by name and puts a recording fake host
in place of the host application's Corvello and Live_Graph modules; the
fixtures that tests of several folders use."""

import contextlib
import datetime
import json
import os
import signal
import subprocess
import sys
import time
import types

import pytest

from support import ROOT, built
from support.fake_host import Host
from support.table import corvello, live_graph
from support.tool import tool_process

built.install()
_import_host = Host()
sys.modules.setdefault("Corvello", _import_host.corvello)
sys.modules.setdefault("Live_Graph", _import_host.live_graph)

import Sorvane  # noqa: E402  (imports the host modules above)


def pytest_configure(config):
    # A suite started in the background of a shell inherits SIGINT ignored.
    # The tests of Ctrl-C need it as a terminal delivers it: in this process,
    # and in the programs they start, which then begin with the default.
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)


@pytest.fixture
def host(monkeypatch):
    """A fresh recording host bound on the Sorvane module for one test."""
    fake = Host()
    monkeypatch.setattr(Sorvane, "Corvello", fake.corvello)
    monkeypatch.setattr(Sorvane, "Live_Graph", fake.live_graph)
    return fake


@pytest.fixture
def table_host(monkeypatch):
    """Sorvane bound to the stand-in host modules instead of the recording fake."""
    monkeypatch.setattr(Sorvane, "Corvello", corvello)
    monkeypatch.setattr(Sorvane, "Live_Graph", live_graph)
    return Sorvane


@pytest.fixture
def start_tool():
    """Starts the tool in the background; a child still running when its test
    ends (a failed test) is killed rather than left behind."""
    started = []

    def start(*args, cwd):
        started.append(tool_process(*args, cwd=cwd))
        return started[-1]

    yield start
    for proc in started:
        if proc.poll() is None:
            proc.kill()
            proc.communicate()


@pytest.fixture
def clock(host, monkeypatch):
    """The host's fake clock in place of time.sleep and time.time: nothing
    waits, and the waits and readings are recorded among the host calls."""
    return host.install_clock(monkeypatch)


@pytest.fixture
def fixed_date(monkeypatch):
    """datetime.datetime.now() is 7 March 2025, 23:59:58."""

    class FixedDatetime(datetime.datetime):
        @classmethod
        def now(cls, tz=None):
            return cls(2025, 3, 7, 23, 59, 58)

    monkeypatch.setattr(datetime, "datetime", FixedDatetime)


@pytest.fixture
def subprocess_env():
    """Environment for a child interpreter that imports the built modules."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(
        [str(built.ENGINE_DIR), str(built.INSTALLER_DIR), str(ROOT)]
    )
    return env


@pytest.fixture(scope="session")
def dask_cluster(tmp_path_factory):
    """A real Dask cluster for the whole session, as a user starts one: a
    scheduler and a worker command (two worker processes of one thread) on
    loopback, in processes of their own so that nothing of Dask runs in the
    test process between its tests."""
    pytest.importorskip("distributed")
    with local_cluster(tmp_path_factory.mktemp("dask"), [str(ROOT)], workers=2) as address:
        yield types.SimpleNamespace(scheduler_address=address)


@pytest.fixture(scope="session")
def bare_dask_cluster(tmp_path_factory):
    """A Dask cluster whose worker has Dask but neither the tool nor the
    engine: a worker machine where the plug-in was never installed."""
    pytest.importorskip("distributed")
    with local_cluster(tmp_path_factory.mktemp("bare-dask"), [], workers=1) as address:
        yield types.SimpleNamespace(scheduler_address=address)


@contextlib.contextmanager
def local_cluster(folder, python_path, workers):
    """The address of a Dask scheduler and `workers` worker processes on
    loopback, started as commands with `python_path` as their PYTHONPATH,
    and stopped again when the block ends."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(python_path)
    address_file = folder / "scheduler.json"
    started = [
        subprocess.Popen(
            [
                sys.executable,
                "-m",
                "distributed.cli.dask_scheduler",
                "--host",
                "127.0.0.1",
                "--port",
                "0",
                "--no-dashboard",
                "--scheduler-file",
                str(address_file),
            ],
            env=env,
            cwd=folder,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
    ]
    try:
        deadline = time.monotonic() + 60
        while not address_file.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        address = json.loads(address_file.read_text())["address"]
        started.append(
            subprocess.Popen(
                [
                    sys.executable,
                    "-m",
                    "distributed.cli.dask_worker",
                    address,
                    "--nworkers",
                    str(workers),
                    "--nthreads",
                    "1",
                    "--host",
                    "127.0.0.1",
                    "--no-dashboard",
                ],
                env=env,
                cwd=folder,
                stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL,
            )
        )
        import distributed

        with distributed.Client(address, timeout="60s") as client:
            client.wait_for_workers(workers, timeout=60)
        yield address
    finally:
        for process in reversed(started):
            process.terminate()
        for process in reversed(started):
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
