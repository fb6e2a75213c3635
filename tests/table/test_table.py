"""The simulated table through the stand-in Corvello: its readiness, betting
windows, results, chips, limits and plans."""

import random

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from sorvane_table.host import session as hostcore
from sorvane_table.host.session import HostSession
from sorvane_table.model.clock import VirtualClock
from sorvane_table.model.ledger import number_spot
from sorvane_table.model.wheel import Wheel
from support.table import CASINO, TABLE
from support.table import corvello as C


def settle_one_spin():
    """The engine's way to the next result: wait for betting to close, then
    for it to reopen, then read the number."""
    C.bet_time_closed(CASINO, TABLE)
    C.can_I_bet(CASINO, TABLE)
    return C.result_check(CASINO, TABLE, 1)


def test_the_table_is_light_until_it_is_ready(make_session, clock):
    session = make_session()
    start = clock.time()
    polls = 0
    while C.is_light(CASINO, TABLE):
        polls += 1
    assert polls == pytest.approx(session.timing.ready_after / session.timing.look, abs=1)
    assert clock.time() - start == pytest.approx(session.timing.ready_after, abs=0.11)


def test_can_i_bet_waits_for_the_window_and_bet_time_closed_for_its_end(make_session, clock):
    session = make_session()
    timing = session.timing
    assert C.can_I_bet(CASINO, TABLE) is True
    opened = clock.time()
    assert opened == pytest.approx(session.table.ready_at)
    assert C.can_I_bet(CASINO, TABLE) is True and clock.time() == opened  # already open
    assert C.bet_time_closed(CASINO, TABLE) is True
    assert clock.time() == pytest.approx(opened + timing.window, abs=2e-3)
    assert C.bet_time_closed(CASINO, TABLE) is True
    assert clock.time() == pytest.approx(opened + timing.window, abs=2e-3)  # already closed
    C.can_I_bet(CASINO, TABLE)
    assert clock.time() == pytest.approx(opened + timing.period, abs=2e-3)


def test_result_check_gives_the_numbers_of_the_seed_in_order(make_session):
    make_session(seed=42)
    assert C.result_check(CASINO, TABLE, 1) == ""  # no spin has closed yet
    wheel = Wheel(42)
    assert [settle_one_spin() for _ in range(30)] == [wheel.spin() for _ in range(30)]


@pytest.mark.parametrize("seed", [0, 42])
def test_the_wheel_has_the_37_pockets_of_its_seeded_generator(seed):
    wheel, generator = Wheel(seed), random.Random(seed)
    spins = [wheel.spin() for _ in range(1000)]
    assert spins == [generator.randint(0, 36) for _ in range(1000)]
    assert set(spins) == set(range(37))


def test_the_numbers_do_not_depend_on_how_often_the_table_is_watched(make_session):
    seen = []
    for polls_per_spin in (1, 7):
        make_session(seed=5)
        numbers = []
        for _ in range(20):
            for _ in range(polls_per_spin):
                C.is_light(CASINO, TABLE)
                C.max_bets(CASINO, TABLE)
            numbers.append(settle_one_spin())
        seen.append(numbers)
    assert seen[0] == seen[1]


# Waits that land on, a hair before and a hair after the instants where a
# window opens or closes, and ordinary ones.
waits = st.lists(
    st.one_of(
        st.sampled_from([0.0, 1e-9, 5e-4, 1e-3, 0.05, 0.2]), st.floats(min_value=0, max_value=40)
    ),
    max_size=60,
)


@settings(max_examples=60, deadline=None)
@given(
    start=st.sampled_from([0.0, 1_000_000.0, 1_766_543_210.123]),
    sleeps=waits,
    to_edges=st.lists(st.booleans(), max_size=60),
)
def test_the_spin_and_the_window_follow_the_clock_at_every_instant(start, sleeps, to_edges):
    clock = VirtualClock(start)
    table = HostSession(clock, 10_000, None, 7).table
    table.select_chip(0.01)
    timing = table.timing
    for wait, to_edge in zip(sleeps, to_edges + [False] * len(sleeps), strict=False):
        if to_edge:  # jump exactly onto the next opening or closing
            now = clock.time()
            k = (now - table.ready_at) // timing.period
            edges = [
                table.ready_at + (k + i) * timing.period + w
                for i in (0, 1)
                for w in (0.0, timing.window)
            ]
            wait = min((e - now for e in edges if e > now), default=wait)
        clock.sleep(wait)
        now = clock.time()
        spin = -1 if now < table.ready_at else int((now - table.ready_at) // timing.period)
        is_open = spin >= 0 and now < table.ready_at + spin * timing.period + timing.window
        # A chip is the first to see this instant: taken exactly while the window is open.
        taken = table.place_number(7)
        assert (table.current_spin(), table.is_open(), taken) == (spin, is_open, is_open)
        assert len(table.results) == max(spin, 0)


def test_the_wheel_leaves_the_standard_generator_alone(make_session):
    random.seed(123)
    state = random.getstate()
    make_session(seed=9)
    first = [settle_one_spin() for _ in range(10)]
    assert random.getstate() == state
    random.seed(999)
    make_session(seed=9)
    assert [settle_one_spin() for _ in range(10)] == first


def place_spin(bets, chip):
    C.can_I_bet(CASINO, TABLE)
    C.click_at_base_unit(CASINO, TABLE, "EUR", chip, 100, 100, "v")
    for spot in bets:
        if isinstance(spot, int):
            C.click_on_number(CASINO, TABLE, spot)
        else:
            getattr(C, f"click_on_{spot}")(CASINO, TABLE)


def test_chips_are_charged_when_placed_and_paid_when_the_number_comes(make_session):
    session = make_session(balance_cents=10_000, seed=3)
    number = Wheel(3).spin()
    others = [n for n in range(1, 37) if n != number][:2]
    place_spin([number, *others, "even", "first_half"], 1)
    ledger = session.table.ledger
    assert ledger.balance == 10_000 - 500
    assert settle_one_spin() == number
    # 35 to 1 on the number, 1 to 1 on each even chance that wins.
    assert number != 0  # seed 3 opens with 15: no la partage here
    expected = 36 * 100 + 200 * (number % 2 == 0) + 200 * (number <= 18)
    assert ledger.balance == 10_000 - 500 + expected
    assert ledger.settled[-1].bets[number_spot(number)] == 100


def test_chips_after_betting_has_closed_are_refused(make_session):
    session = make_session()
    C.can_I_bet(CASINO, TABLE)
    C.click_at_base_unit(CASINO, TABLE, "EUR", 0.5, 100, 100, "v")
    C.bet_time_closed(CASINO, TABLE)
    C.click_on_number(CASINO, TABLE, 7)
    C.click_at_double(CASINO, TABLE, 100, "v")
    ledger = session.table.ledger
    assert ledger.balance == 10_000 and ledger.on_table == {}
    assert [r.reason for r in ledger.refused] == ["betting closed", "betting closed"]


def test_a_click_without_a_chip_in_hand_is_refused(make_session):
    session = make_session()
    C.can_I_bet(CASINO, TABLE)
    C.click_on_even(CASINO, TABLE)
    assert session.table.ledger.refused[0].reason == "no chip selected"


def test_a_chip_the_table_does_not_have_cannot_be_selected(make_session):
    make_session()
    with pytest.raises(ValueError, match="no chip of 0.03"):
        C.click_at_base_unit(CASINO, TABLE, "EUR", 0.03, 100, 100, "v")


def test_another_table_is_not_open(make_session):
    make_session()
    with pytest.raises(ValueError, match="no table 'Lobby'"):
        C.can_I_bet(CASINO, "Lobby")


def test_limits_and_la_partage_tables(make_session):
    make_session(table_name="European Roulette")
    limits = C.max_bets(CASINO, "European Roulette")
    assert len(limits) == 7 and limits[0] == 25 and limits[6] == 500
    first = C.la_partage_tables()
    first.append("junk")
    assert "Talvori Simulator" in C.la_partage_tables()
    assert "European Roulette" not in C.la_partage_tables()
    assert "junk" not in C.la_partage_tables()  # a new list each time


def test_stakes_over_the_straight_up_limit_are_refused(make_session):
    session = make_session(balance_cents=100_000, table_name="European Roulette")
    C.can_I_bet(CASINO, "European Roulette")
    C.click_at_base_unit(CASINO, "European Roulette", "EUR", 20, 0, 0, "v")
    C.click_on_number(CASINO, "European Roulette", 4)
    C.click_on_number(CASINO, "European Roulette", 4)  # 40 > 25
    assert session.table.ledger.on_table == {number_spot(4): 2_000}
    assert session.table.ledger.refused[0].reason == "over the table limit"


@pytest.mark.parametrize(
    "amount, counts", [(0.7, {0.5: 1, 0.2: 1}), (11.9, {10: 1, 1: 1, 0.5: 1, 0.2: 2})]
)
def test_find_best_combination(make_session, amount, counts):
    make_session()
    assert C.find_best_combination(CASINO, TABLE, "EUR", amount, "v") == counts


def test_find_best_combination_rejects_fractions_of_a_cent(make_session):
    make_session()
    with pytest.raises(ValueError, match="cents"):
        C.find_best_combination(CASINO, TABLE, "EUR", 0.005, "v")


def follow_plan(plan, numbers):
    """Place a plan the way the engine does: chips on every number, then the
    double control."""
    bets, doubles = plan
    for chip, times in zip(bets, doubles, strict=True):
        if chip:
            C.click_at_base_unit(CASINO, TABLE, "EUR", chip, 0, 0, "v")
            for n in numbers:
                C.click_on_number(CASINO, TABLE, n)
        for _ in range(times):
            C.click_at_double(CASINO, TABLE, 0, "v")


def test_a_double_plan_puts_the_exact_stake_on_every_number(make_session):
    session = make_session()
    numbers = list(range(17))
    C.can_I_bet(CASINO, TABLE)
    plan = C.optimize_bet_placement(CASINO, TABLE, "EUR", 17, 13.6, "v")  # 0.8 each
    assert plan == ([0.2], [2])
    follow_plan(plan, numbers)
    assert session.table.ledger.on_table == {number_spot(n): 80 for n in numbers}
    assert session.table.ledger.balance == 10_000 - 1_360


@pytest.mark.parametrize(
    "count, total, why",
    [
        (17, 11.9, "0.7 each is no chip times a power of two"),
        (17, 13.61, "not the same on every number"),
        (17, 0.85, "one chip each already"),
    ],
)
def test_old_way_when_no_plan_helps(make_session, count, total, why):
    make_session()
    C.can_I_bet(CASINO, TABLE)
    assert C.optimize_bet_placement(CASINO, TABLE, "EUR", count, total, "v") == "Old way", why


def test_old_way_when_chips_lie_on_the_table_or_the_table_has_no_double(make_session):
    make_session()
    place_spin(["even"], 1)  # doubling would double this bet too
    assert C.optimize_bet_placement(CASINO, TABLE, "EUR", 17, 13.6, "v") == "Old way"
    make_session(double_control=False)
    C.can_I_bet(CASINO, TABLE)
    assert C.optimize_bet_placement(CASINO, TABLE, "EUR", 17, 13.6, "v") == "Old way"


def test_get_base_units_and_format_time(make_session):
    make_session()
    assert C.get_base_units(CASINO, TABLE, "EUR") == [0.1, 0.2, 0.5, 1, 2, 5]
    assert C.format_time(0) == "0h 00m 00s"
    assert C.format_time(3725) == "1h 02m 05s"


def test_mute_and_speak_are_noted(make_session):
    session = make_session()
    C.mute(CASINO, TABLE)
    C.speak_message()
    C.speak_message()
    assert session.muted and session.spoken == 2


def test_without_a_session_the_host_says_how_to_start_one():
    hostcore.activate(None)
    with pytest.raises(RuntimeError, match="python -m sorvane_table play"):
        C.can_I_bet(CASINO, TABLE)
