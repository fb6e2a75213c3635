"""Fixtures for the simulated table: a host session on a virtual clock,
Sorvane bound to the stand-in host modules, and the tool started as a process."""

import pytest
from table_fixtures import corvello, live_graph
from tool import tool_process

from sorvane_table.host import session as hostcore
from sorvane_table.host.session import HostSession
from sorvane_table.model.clock import VirtualClock


@pytest.fixture
def clock():
    return VirtualClock(start=1_000_000.0)


@pytest.fixture
def make_session(clock):
    """make(balance_cents=..., seed=..., **HostSession fields): a host session on a
    fresh table, activated for the stand-in modules."""

    def make(balance_cents=10_000, seed=1, records=None, **kwargs):
        session = HostSession(clock, balance_cents, records, seed, **kwargs)
        hostcore.activate(session)
        return session

    yield make
    hostcore.activate(None)


@pytest.fixture
def table_host(monkeypatch):
    """Sorvane bound to the stand-in host modules instead of the recording fake."""
    import Sorvane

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
