"""Fixtures for the simulated table: a host session on a virtual clock."""

import pytest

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
