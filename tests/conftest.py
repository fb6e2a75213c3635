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
from support.suite import TIMEOUT_SCALE
from support.table import corvello, live_graph
from support.tool import end_group, tool_process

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


@pytest.hookimpl(optionalhook=True)
def pytest_xdist_auto_num_workers(config):
    """-n auto: a worker for each processor this process may run on (as
    `taskset` or a CI runner allows), not each one the machine has, which
    pytest-xdist counts where psutil is installed."""
    if hasattr(os, "sched_getaffinity"):
        return len(os.sched_getaffinity(0))
    return None


class TimedOut(BaseException):
    """A test ran past its timeout. Not an Exception, nor pytest's failure,
    which Hypothesis catches to shrink the example (and run the hang again),
    and which code under test may catch: it ends the test wherever it is."""


@pytest.hookimpl(wrapper=True, optionalhook=True)
def pytest_timeout_set_timer(item, settings):
    # pytest-timeout's SIGALRM handler, wrapped so that its failure ends the test.
    started = yield
    handler = signal.getsignal(signal.SIGALRM)
    if settings.method == "signal" and callable(handler):

        def stop(signum, frame):
            try:
                handler(signum, frame)
            except pytest.fail.Exception as failed:
                raise TimedOut(str(failed)) from None

        signal.signal(signal.SIGALRM, stop)
    return started


CLUSTER_TIMEOUT = 180  # seconds: the first test that uses the cluster waits for it to start


def pytest_collection_modifyitems(config, items):
    for item in items:
        for cluster in ("dask_cluster", "bare_dask_cluster"):
            if cluster in item.fixturenames:
                # One cluster for all of them, on one worker of a parallel run.
                item.add_marker(pytest.mark.xdist_group(cluster))
                if item.get_closest_marker("timeout") is None:
                    item.add_marker(pytest.mark.timeout(CLUSTER_TIMEOUT))
        if TIMEOUT_SCALE != 1:
            _scale_timeout(item, config)


def _scale_timeout(item, config):
    """The item's timeout (its marker's, else the default) times TIMEOUT_SCALE,
    as a marker ahead of its own, which keeps its method."""
    marker = item.get_closest_marker("timeout")
    settings = dict(zip(("timeout", "method"), marker.args, strict=False)) if marker else {}
    settings.update(marker.kwargs if marker else {})
    timeout = settings.get("timeout")
    if timeout is None:
        timeout = config.getoption("timeout") or config.getini("timeout")
    if timeout and float(timeout) > 0:  # 0 is no timeout
        settings["timeout"] = float(timeout) * TIMEOUT_SCALE
        item.add_marker(pytest.mark.timeout(**settings), append=False)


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
        end_group(proc)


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
            start_new_session=True,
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
                start_new_session=True,
            )
        )
        import distributed

        with distributed.Client(address, timeout="60s") as client:
            client.wait_for_workers(workers, timeout=60)
        yield address
    finally:
        # Each command leads a process group of its own, its worker processes
        # included: the whole group ends at once, with nothing left behind.
        for process in reversed(started):
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
