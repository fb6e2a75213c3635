"""The native chip clicks against the plain Python ones they stand for: the
same calls on twin tables leave the same answers, ledgers and chips in hand,
case by case and over whole runs of the tool."""

import gc
import math
import weakref

import pytest
from leakcheck import assert_no_leak
from table_fixtures import CASINO, TABLE
from table_fixtures import corvello as C
from test_many_runs import folder_contents, without_wall_clock
from tool import tool, tool_env

from sorvane_table import money, native_core, native_host
from sorvane_table.ledger import Ledger
from sorvane_table.native_host import CLICKS

pytestmark = pytest.mark.skipif(native_core.core is None, reason="the table core is not in use")

NATIVE = {name: getattr(C, name) for name in CLICKS}
PLAIN = C.PLAIN_CLICKS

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
    "doubled and settled after native chips": (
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
        call = calls.get(name) or getattr(C, name)
        try:
            answers.append(("returned", call(*args)))
        except Exception as error:
            answers.append((type(error).__name__, str(error)))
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
        "chip": (table.selected, table._in_hand, table._takes_until),
        "clock": session.clock.now,
    }


@pytest.mark.parametrize("balance, steps", CASES.values(), ids=CASES.keys())
def test_a_native_click_leaves_what_the_plain_click_leaves(make_session, clock, balance, steps):
    seen = {}
    start = clock.now
    for side, calls in (("native", NATIVE), ("plain", PLAIN)):
        clock.now = start
        session = make_session(balance_cents=balance, seed=4)
        seen[side] = play(calls, steps, session), state(session)
    assert seen["native"] == seen["plain"]


def test_chips_on_spots_of_known_limits_take_no_python_call(make_session, monkeypatch):
    places = []
    plain_place = Ledger.place
    monkeypatch.setattr(Ledger, "place", lambda self, *a: places.append(a) or plain_place(self, *a))
    session = make_session(balance_cents=10_000)
    play(NATIVE, [OPEN, chip(0.1), number(7), even("odd")], session)
    assert len(places) == 2  # the first chip of each spot, whose limit the ledger looks up
    play(NATIVE, [number(7), number(7), even("odd")], session)
    assert len(places) == 2
    assert session.table.ledger.on_table == {"number 7": 30, "odd": 20}


@pytest.mark.parametrize(
    "settings",
    [
        (),
        ("--progression", "37,2", "--table", "European Roulette"),
        ("--progression", "1.5", "--base-unit", "0.2", "--table", "French Roulette"),
    ],
    ids=["defaults", "37,2 European", "1.5 French"],
)
def test_runs_of_the_tool_are_the_same_with_the_plain_host(tmp_path, settings):
    seen = {}
    for side, pure in (("native", "0"), ("plain", "1")):
        (tmp_path / side).mkdir()
        env = tool_env() | {native_core.PURE: pure}
        args = (
            "play",
            "--runs",
            "40",
            "--seed",
            "3",
            "--jobs",
            "1",
            "--records",
            "all",
            "--out",
            "out",
            *settings,
        )
        done = tool(*args, cwd=tmp_path / side, env=env)
        assert done.returncode == 0, done.stderr
        seen[side] = without_wall_clock(done.stdout), folder_contents(tmp_path / side / "out")
    assert seen["native"] == seen["plain"]
    assert len(seen["native"][1]) > 40  # runs.csv, balance files and e-mails


def test_the_native_clicks_leave_nothing_behind(make_session):
    session = make_session(balance_cents=10**15)
    play(NATIVE, [OPEN, chip(0.1)], session)
    quick = [number(7), even("odd"), chip(0.1)]
    fallback = [number(37), number(7, "Lobby"), chip(0.03), even("even", None)]

    def clicks():
        play(NATIVE, quick + fallback, session)
        session.table.ledger.refused.clear()

    assert_no_leak(clicks, rounds=2000)
    assert_no_leak(lambda: native_host.native_clicks(PLAIN), rounds=2000)


@pytest.mark.parametrize("base", ["ClockCore", "TableCore", "LedgerCore"])
def test_state_in_the_slots_of_a_base_is_seen_by_the_collector(base):
    kind = type("Kind", (getattr(native_core, base),), {})
    first_slot = {"ClockCore": "now", "TableCore": "clock", "LedgerCore": "balance"}[base]
    held = kind()
    setattr(held, first_slot, [held])  # a cycle through the slot alone
    gone = weakref.ref(held)
    del held
    gc.collect()
    assert gone() is None


def test_configure_refuses_types_that_do_not_hold_the_table_state():
    core = native_core.core
    args = [C._tables, object, object, object, object, tuple(range(37)), {}, dict(PLAIN)]
    with pytest.raises(TypeError, match="derive from"):
        core.configure(*args)
