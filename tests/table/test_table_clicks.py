"""The host's chip clicks bound to the active table, on the table's quick
way, against the host module's own clicks on the full way: the same calls on
twin tables leave the same answers, ledgers and chips in hand, case by case."""

import math

import pytest

from sorvane_table.host import session as hostcore
from sorvane_table.host.tables import CLICKS
from sorvane_table.model import money
from sorvane_table.model.table import Table
from support.table import CASINO, TABLE
from support.table import corvello as C

OPEN = ("can_I_bet", CASINO, TABLE)
CLOSE = ("bet_time_closed", CASINO, TABLE)
SETTLE = ("result_check", CASINO, TABLE, 1)


def chip(value, table=TABLE):
    return ("click_at_base_unit", CASINO, table, "EUR", value, 100, 100, "v")


def number(n, table=TABLE):
    return ("click_on_number", CASINO, table, n)


def even(kind, table=TABLE):
    return (f"click_on_{kind}", CASINO, table)


def at_close(offset):
    """Moves the clock to `offset` seconds from the end of the open window."""

    def move(session):
        session.clock.now = session.table._closes + offset

    return move


def forget_floats(session):
    money._float_cents.clear()


ALL_EVEN = [even(k) for k in ("even", "odd", "first_half", "second_half")]

CASES = {
    "chips in an open window": (
        10_000,
        [OPEN, chip(0.1), number(7), number(7), number(0), number(36), *ALL_EVEN],
    ),
    "more chips on known spots": (10_000, [OPEN, chip(1), *[number(5)] * 4, *ALL_EVEN * 3]),
    "up to the straight-up limit and over": (100_000, [OPEN, chip(20), *[number(9)] * 4]),
    "over the balance": (
        50,
        [OPEN, chip(0.2), number(1), number(2), number(1), even("odd"), even("odd")],
    ),
    "after the window closed": (10_000, [OPEN, chip(1), CLOSE, number(3), even("odd")]),
    "no chip in hand": (10_000, [OPEN, number(3), even("even")]),
    "before the table first opens": (10_000, [chip(1), number(3), even("odd")]),
    "at the edges of the window": (
        10_000,
        [
            OPEN,
            chip(1),
            at_close(-1e-9),
            number(4),
            at_close(0.0),
            number(4),
            at_close(1e-9),
            number(4),
        ],
    ),
    "numbers that are no number": (
        10_000,
        [
            OPEN,
            chip(1),
            number(True),
            number(37),
            number(-1),
            number("7"),
            number(7.0),
            number(10**30),
            number(None),
        ],
    ),
    "chips the table has and has not": (
        10_000,
        [
            OPEN,
            chip(1),
            chip(0.03),
            chip(True),
            chip("0.1"),
            chip(math.nan),
            chip(10**30),
            chip(1000),
            chip(0.5),
            number(4),
        ],
    ),
    "a chip value not converted before": (10_000, [OPEN, forget_floats, chip(0.2), number(8)]),
    "another table": (
        10_000,
        [
            OPEN,
            chip(1),
            number(3, "Lobby"),
            chip(1, "Lobby"),
            even("odd", None),
            even("even", ["x"]),
        ],
    ),
    "doubled and settled after quick chips": (
        10_000,
        [
            OPEN,
            chip(0.5),
            number(3),
            even("even"),
            ("click_at_double", CASINO, TABLE, 100, "v"),
            CLOSE,
            SETTLE,
            OPEN,
            chip(2),
            number(3),
        ],
    ),
    "wrong arguments": (
        10_000,
        [OPEN, ("click_on_number", CASINO, TABLE), ("click_on_odd", CASINO, TABLE, 1)],
    ),
}


def play(calls, steps, session):
    """What each step answered (or raised), in order."""
    answers = []
    for step in steps:
        if callable(step):
            step(session)
            continue
        name, *args = step
        call = calls[name] if calls is not None and name in calls else getattr(C, name)
        try:
            answers.append(("returned", call(*args)))
        except Exception as error:
            # A call that does not bind raises before any frame of the click
            # runs, in words that count a method's self.
            unbound = isinstance(error, TypeError) and error.__traceback__.tb_next is None
            answers.append((type(error).__name__, "does not bind" if unbound else str(error)))
    return answers


def state(session):
    table, ledger = session.table, session.table.ledger
    return {
        "balance": ledger.balance,
        "on table": dict(ledger.on_table),
        "refused": [(r.spin, r.spot, r.cents, r.reason) for r in ledger.refused],
        "settled": [
            (s.spin, s.number, s.staked, s.paid, s.balance, s.bets) for s in ledger.settled
        ],
        "chip": table.selected,
        "clock": session.clock.now,
    }


@pytest.mark.parametrize("balance, steps", CASES.values(), ids=CASES.keys())
def test_a_quick_click_leaves_what_the_full_way_leaves(
    make_session, clock, monkeypatch, balance, steps
):
    seen = {}
    start = clock.now
    for side in ("bound, quick", "own, full way"):
        clock.now = start
        session = make_session(balance_cents=balance, seed=4)
        if side == "own, full way":
            monkeypatch.setattr(Table, "place", Table._place)
            calls = C.OWN_CLICKS
        else:
            calls = None
        seen[side] = play(calls, steps, session), state(session)
    assert seen["bound, quick"] == seen["own, full way"]


def test_the_clicks_are_the_active_tables_own(make_session):
    session = make_session()
    for name in CLICKS:
        bound = getattr(C, name)
        assert bound.__self__ is session.table and bound.__name__ == name
    other = make_session()
    assert C.click_on_number.__self__ is other.table
    hostcore.activate(None)
    assert {name: getattr(C, name) for name in CLICKS} == C.OWN_CLICKS
