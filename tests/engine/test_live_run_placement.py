"""Bet placement inside live runs: base-unit counts, placement plans, the
clicks and the waits between them, and hostile host answers."""

import pytest

from support.live_run import clicked_numbers, number_clicks, our_traceback_names, play, script

NUMBERS_AFTER_15 = [0, 1, 3, 5, 7, 9, 11, 13, 17, 21, 23, 25, 27, 29, 31, 33, 35]

pytestmark = pytest.mark.usefixtures("clock")


def one_bet(host, **kwargs):
    script(host, [(True, 15)], seed=15)
    play(**kwargs)


def placement_calls(host):
    """The calls between the bet decision and the end of the even-money bet."""
    names = host.names()
    start = (
        names.index("LiveGraph.keep_alive", 2) + 1
        if "LiveGraph" in names
        else names.index("can_I_bet", names.index("max_bets")) + 1
    )
    stop = names.index("bet_time_closed", start)
    return [(c.name, c.args) for c in host.calls[start:stop]]


def test_base_unit_counts_click_each_number_cnt_times_in_a_row(host):
    # 0.7 a number: 11.9 in all, one chip of 0.5 and two of 0.1 a number
    host.answer("find_best_combination", {0.5: 1, 0.1: 2}, {1: 0})
    one_bet(host, base_unit=0.7)
    calls = placement_calls(host)
    assert calls[:2] == [
        ("optimize_bet_placement", ("c", "t", "EUR", 17, 11.9, "v")),
        ("find_best_combination", ("c", "t", "EUR", 0.7, "v")),
    ]
    assert calls[2] == ("click_at_base_unit", ("c", "t", "EUR", 0.5, 1000, 1000, "v"))
    once = calls[3 : 3 + 34]
    assert once == number_clicks(NUMBERS_AFTER_15)
    assert calls[37] == ("click_at_base_unit", ("c", "t", "EUR", 0.1, 1000, 1000, "v"))
    twice = calls[38 : 38 + 68]
    assert [a[2] for name, a in twice if name == "click_on_number"] == [
        n for n in NUMBERS_AFTER_15 for _ in (1, 2)
    ]
    assert host.count("click_on_number") == 51
    assert sum(s for s in host.sleeps() if s == 0.05) == pytest.approx(51 * 0.05)
    # the even money: 12.6, a base unit with a count of 0 clicks nothing
    assert calls[106:] == [
        ("find_best_combination", ("c", "t", "EUR", 12.6, "v")),
        ("click_at_base_unit", ("c", "t", "EUR", 1, 1000, 1000, "v")),
    ]


def test_even_money_clicks_cnt_times_with_waits(host):
    host.answer("find_best_combination", {1: 1}, {10: 1, 5: 1, 1: 3})
    one_bet(host)
    calls = placement_calls(host)
    ec = calls[calls.index(("find_best_combination", ("c", "t", "EUR", 18.0, "v"))) + 1 :]

    def unit(bu):
        return ("click_at_base_unit", ("c", "t", "EUR", bu, 1000, 1000, "v"))

    chance = [("click_on_even", ("c", "t")), ("time.sleep", (0.05,))]
    assert ec == [unit(10), *chance, unit(5), *chance, unit(1), *chance * 3]


@pytest.mark.parametrize("casino, wait", [("Stake_us", 0.5), ("stake_us", 0.2), ("x", 0.2)])
def test_placement_plan(host, casino, wait):
    host.answer("optimize_bet_placement", ([0.5, 0, 1], [0, 2, 1, 7]))
    one_bet(host, casino=casino)
    calls = placement_calls(host)
    numbers = number_clicks(NUMBERS_AFTER_15, casino=casino)
    double = [("time.sleep", (wait,)), ("click_at_double", (casino, "t", 1000, "v"))]
    assert calls[0] == ("optimize_bet_placement", (casino, "t", "EUR", 17, 17.0, "v"))
    assert calls[1 : calls.index(("find_best_combination", (casino, "t", "EUR", 18.0, "v")))] == [
        ("click_at_base_unit", (casino, "t", "EUR", 0.5, 1000, 1000, "v")),
        *numbers,
        *double * 2,  # step 1: no base unit, two doubles
        ("click_at_base_unit", (casino, "t", "EUR", 1, 1000, 1000, "v")),
        *numbers,
        *double,  # the fourth double count is never read
    ]
    assert host.count("find_best_combination") == 1  # the even money only


def test_the_plan_step_count_is_fixed_when_it_starts(host):
    bets, doubles = [1, 0], [0, 0, 0]

    def select(*args):
        bets.append(1)  # the host grows its plan while we place it

    host.answer("optimize_bet_placement", (bets, doubles))
    host.answer_with("click_at_base_unit", select)
    one_bet(host)
    assert host.count("click_on_number") == 17


def test_a_plan_shrunk_by_the_host_fails_like_indexing(host):
    bets, doubles = [1, 1], [0, 0]
    host.answer("optimize_bet_placement", (bets, doubles))
    host.answer_with("click_at_base_unit", lambda *a: bets.clear())
    script(host, [(True, 15)], seed=15)
    with pytest.raises(IndexError):
        play()
    assert host.calls[-1].name == "time.sleep"  # after the 17th number click


@pytest.mark.parametrize(
    "answer, error",
    [
        ([[1]], ValueError),  # one item
        (([1], [0], [0]), ValueError),  # three items
        (5, TypeError),  # not iterable
        (([1, 1], [0]), IndexError),  # doubles shorter than bets
        (([0], [1.5]), TypeError),  # a double count that is no int
    ],
)
def test_unusable_plans_end_the_run(host, answer, error):
    host.answer("optimize_bet_placement", answer)
    script(host, [(True, 15)], seed=15)
    with pytest.raises(error) as info:
        play()
    assert our_traceback_names(info.value) == [
        "Sorvane.Sorvane_Strategy",
        "Sorvane.Sorvane_Strategy.place_numbers_optimized",
    ]
    assert host.count("send_email") == 0


@pytest.mark.parametrize("answer", [[[1]], ([1], [0], [0]), 5])
def test_unpack_messages_match_python(host, answer):
    host.answer("optimize_bet_placement", answer)
    script(host, [(True, 15)], seed=15)
    with pytest.raises(Exception) as ours:
        play()
    with pytest.raises(Exception) as theirs:
        bets, doubles = answer
    assert (type(ours.value), str(ours.value)) == (type(theirs.value), str(theirs.value))


class Count:
    def __init__(self, n):
        self.n = n

    def __index__(self):
        return self.n


@pytest.mark.parametrize(
    "counts, error, clicks",
    [
        ({1: 1.0}, TypeError, 0),  # a float count, after the base unit was selected
        ({1: "2"}, TypeError, 0),
        ({1: Count(2)}, None, 34),  # anything with __index__ counts
        ({1: -3}, None, 0),  # like range(-3): nothing
    ],
)
def test_base_unit_counts_must_be_ints(host, counts, error, clicks):
    host.answer("find_best_combination", counts, {1: 1})
    script(host, [(True, 15)], seed=15)
    if error is None:
        play()
    else:
        with pytest.raises(error):
            play()
        assert host.calls[-1].name == "click_at_base_unit"
    assert host.count("click_on_number") == clicks


def test_counts_changed_during_the_walk_fail_like_a_dict(host):
    counts = {1: 1, 2: 1}
    host.answer("find_best_combination", counts)
    host.answer_with("click_at_base_unit", lambda *a: counts.setdefault(len(counts) + 5, 1))
    script(host, [(True, 15)], seed=15)
    with pytest.raises(RuntimeError, match="changed size"):
        play()


def test_counts_with_a_custom_items(host):
    class Counts:
        def items(self):
            return iter([(0.5, 1), [0.1, 1]])

    host.answer("find_best_combination", Counts(), {1: 1})
    one_bet(host, base_unit=0.6)
    assert [c.args[3] for c in host.calls_to("click_at_base_unit")] == [0.5, 0.1, 1]
    assert host.count("click_on_number") == 34


def test_old_way_is_recognised_by_equality(host):
    class OldWay(str):
        pass

    host.answer("optimize_bet_placement", OldWay("Old way"))
    one_bet(host)
    assert host.count("find_best_combination") == 2


def test_clicks_already_made_stay_made(host):
    host.fail("click_on_number", RuntimeError("jammed"), at=5)
    script(host, [(True, 15)], seed=15)
    with pytest.raises(RuntimeError, match="jammed"):
        play()
    assert clicked_numbers(host) == NUMBERS_AFTER_15[:5]
    assert host.calls[-1].name == "click_on_number"
