"""Puts the built modules on the path and a recording fake host in place of
the host application's Corvello and Live_Graph modules."""

import datetime
import os
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT))
from sorvane_table.locate import build_dir  # noqa: E402

BUILD = build_dir()
ENGINE_DIR = BUILD / "strategy_engine"
INSTALLER_DIR = BUILD / "strategy_installer"

sys.path.insert(0, str(ROOT / "tests"))
sys.path.insert(0, str(ENGINE_DIR))

from fakes.host import Host  # noqa: E402

_import_host = Host()
sys.modules.setdefault("Corvello", _import_host.corvello)
sys.modules.setdefault("Live_Graph", _import_host.live_graph)

import Sorvane  # noqa: E402


@pytest.fixture
def host(monkeypatch):
    """A fresh recording host bound on the Sorvane module for one test."""
    fake = Host()
    monkeypatch.setattr(Sorvane, "Corvello", fake.corvello)
    monkeypatch.setattr(Sorvane, "Live_Graph", fake.live_graph)
    return fake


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
    env["PYTHONPATH"] = os.pathsep.join([str(ENGINE_DIR), str(INSTALLER_DIR), str(ROOT / "tests")])
    return env
