"""An exception anywhere in a live run ends it at once, unchanged, with a
traceback entry for each of our functions it passed; no end-of-run step runs."""

import decimal

import pytest

from support.fake_host import Host
from support.live_run import END_OF_RUN, our_traceback_names, play, script

TOP = "Sorvane.Sorvane_Strategy"
NUMBERS = TOP + ".place_numbers_optimized"
CHANCE = TOP + ".place_ec_oldway"

pytestmark = pytest.mark.usefixtures("clock")


class Boom(Exception):
    pass


def rich_run(host):
    """A run that makes every kind of call: a table not ready once, a window,
    a placement plan, then base-unit counts, a zero on a la partage check,
    and an even-money limit that stops it."""
    host.answer("is_light", True, then=False)
    host.answer("optimize_bet_placement", ([1, 0], [0, 2]), then="Old way")
    host.answer("la_partage_tables", ["x"])
    script(host, [(True, 0), (True, 5), (True, 6), (True, 18)], seed=8)
    host.answer("liveStats", then=True)
    return dict(liveStats=host.truth("liveStats"))


@pytest.fixture(scope="module")
def reference_counts():
    import Sorvane

    host = Host()
    saved = Sorvane.Corvello, Sorvane.Live_Graph
    mp = pytest.MonkeyPatch()
    try:
        mp.setattr(Sorvane, "Corvello", host.corvello)
        mp.setattr(Sorvane, "Live_Graph", host.live_graph)
        host.install_clock(mp)
        play(**rich_run(host))
    finally:
        mp.undo()
    assert (Sorvane.Corvello, Sorvane.Live_Graph) == saved
    return host._counts


CASES = [
    ("time.time", 1, None),
    ("time.time", "last", None),
    ("is_light", 1, None),
    ("is_light", "last", None),
    ("mute", 1, None),
    ("speak_message", 1, None),
    ("speak_message", 2, None),
    ("time.sleep", 1, None),  # the 7 s between the two messages
    ("time.sleep", 2, None),  # the pause between two polls
    ("time.sleep", 3, None),  # after the closed betting of the seeding
    ("time.sleep", 4, NUMBERS),  # after the first number click
    ("time.sleep", 21, NUMBERS),  # before the first double click
    ("time.sleep", 23, CHANCE),  # after the first chance click
    ("time.sleep", "last", None),
    ("liveStats", 1, None),  # its truth, asked before the window opens
    ("liveStats", 2, None),  # and again before each point is drawn
    ("liveStats", "last", None),  # and before the window's run
    ("LiveGraph", 1, None),
    ("LiveGraph.update_graph", 1, None),
    ("LiveGraph.update_graph", 2, None),
    ("LiveGraph.update_graph", "last", None),
    ("LiveGraph.keep_alive", 1, None),
    ("LiveGraph.keep_alive", "last", None),
    ("bet_time_closed", 1, None),
    ("bet_time_closed", "last", None),
    ("can_I_bet", 1, None),
    ("can_I_bet", 2, None),
    ("can_I_bet", "last", None),
    ("result_check", 1, None),
    ("result_check", "last", None),
    ("max_bets", 1, TOP + ".per_number_limit_ok"),
    ("max_bets", "last", TOP + ".ec_limit_ok"),
    ("optimize_bet_placement", 1, NUMBERS),
    ("optimize_bet_placement", "last", NUMBERS),
    ("find_best_combination", 1, CHANCE),
    ("find_best_combination", 2, NUMBERS),
    ("find_best_combination", "last", CHANCE),
    ("click_at_base_unit", 1, NUMBERS),
    ("click_at_base_unit", "last", CHANCE),
    ("click_on_number", 1, NUMBERS),
    ("click_on_number", "last", NUMBERS),
    ("click_at_double", 1, NUMBERS),
    ("click_at_double", 2, NUMBERS),
    ("click_on_odd", 1, CHANCE),
    ("click_on_even", 1, CHANCE),
    ("click_on_second_half", 1, CHANCE),
    ("la_partage_tables", 1, TOP + ".is_la_partage_table"),
    ("format_time", 1, None),
    ("save_balance", 1, None),
    ("save_balance", 2, None),
    ("save_data", 1, None),
    ("send_email", 1, None),
    ("LiveGraph.run", 1, None),
]


@pytest.mark.parametrize("op, at, nested", CASES, ids=[f"{o}-{a}" for o, a, _ in CASES])
def test_exception_at_the_nth_call(host, reference_counts, op, at, nested):
    n = reference_counts[op] if at == "last" else at
    assert 1 <= n <= reference_counts[op]
    kwargs = rich_run(host)
    boom = Boom(op, n)
    host.fail(op, boom, at=n)
    with pytest.raises(Boom) as info:
        play(**kwargs)
    assert info.value is boom and info.value.args == (op, n)
    # the failing call was the last thing the run did
    assert host.calls[-1].name == op and host.count(op) == n
    assert our_traceback_names(info.value) == [TOP] + ([nested] if nested else [])
    last = info.value.__traceback__
    while last.tb_next:
        last = last.tb_next
    assert last.tb_frame.f_code.co_name == "_respond"  # raised by the host, untouched
    # the last truth test of liveStats is the report's, just before the window's run
    if op not in END_OF_RUN and (op, at) != ("liveStats", "last"):
        assert not set(END_OF_RUN) & set(host.names())


@pytest.mark.parametrize(
    "kwargs, error",
    [
        (dict(base_unit="1"), TypeError),  # "1" * 1.0
        (dict(base_unit=decimal.Decimal("1")), TypeError),  # Decimal * float
        (dict(goal=decimal.Decimal("5")), TypeError),  # 1000 + Decimal works, round too...
        (dict(initial_balance="1000"), TypeError),  # round("1000", 2)
        (dict(max_loss=None), TypeError),
        (dict(base_unit=1j), TypeError),  # round(complex)
    ],
)
def test_unsuitable_amounts_raise_pythons_error(host, kwargs, error):
    script(host, [(True, 15)], seed=15)
    if "goal" in kwargs:
        kwargs["initial_balance"] = 1000.0  # float + Decimal: the target cannot be formed
    with pytest.raises(error) as info:
        play(**kwargs)
    assert our_traceback_names(info.value) == [TOP]
    assert not set(END_OF_RUN) & set(host.names())


def test_a_base_exception_from_a_host_passes_unchanged(host):
    script(host, [(True, 15)], seed=15)
    host.fail("can_I_bet", KeyboardInterrupt(), at=2)
    with pytest.raises(KeyboardInterrupt):
        play()
    assert host.calls[-1].name == "can_I_bet"
