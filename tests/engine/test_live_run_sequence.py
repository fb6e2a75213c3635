"""Whole live runs: the host calls in order, the waits, the live statistics
window, the run record and the e-mail."""

import pytest
import Sorvane

from support.live_run import (
    EC_CLOSED,
    END_OF_RUN,
    NOT_CLOSED,
    NOT_READY,
    clicked_numbers,
    final_balance,
    number_clicks,
    outcome,
    placements,
    play,
    record,
    script,
)

NUMBERS_AFTER_8 = [0, 2, 4, 6, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 34, 36]

pytestmark = pytest.mark.usefixtures("clock")


@pytest.mark.usefixtures("fixed_date")
def test_one_bet_then_a_stop_makes_exactly_these_calls(host):
    script(host, [(True, 8)], seed=8)
    assert play(liveStats=True) is None
    expected = [
        ("time.time", ()),
        ("is_light", ("c", "t")),
        ("LiveGraph", ("Live Stats", "Sorvane", "assets/Corvello_logo.ico", 1000)),
        ("LiveGraph.update_graph", ("Sorvane", [0], [1000], 0)),
        ("LiveGraph.keep_alive", ()),
        ("bet_time_closed", ("c", "t")),
        ("time.sleep", (0.2,)),
        ("can_I_bet", ("c", "t")),
        ("result_check", ("c", "t", 1)),
        ("max_bets", ("c", "t")),
        ("max_bets", ("c", "t")),
        ("can_I_bet", ("c", "t")),
        ("LiveGraph.update_graph", ("Sorvane", [0], [1000], 35.0)),
        ("LiveGraph.keep_alive", ()),
        ("optimize_bet_placement", ("c", "t", "EUR", 17, 17.0, "v")),
        ("find_best_combination", ("c", "t", "EUR", 1.0, "v")),
        ("click_at_base_unit", ("c", "t", "EUR", 1, 1000, 1000, "v")),
        *number_clicks(NUMBERS_AFTER_8),
        ("find_best_combination", ("c", "t", "EUR", 18.0, "v")),
        ("click_at_base_unit", ("c", "t", "EUR", 1, 1000, 1000, "v")),
        ("click_on_odd", ("c", "t")),
        ("time.sleep", (0.05,)),
        ("bet_time_closed", ("c", "t")),
        ("time.sleep", (0.2,)),
        ("can_I_bet", ("c", "t")),
        ("result_check", ("c", "t", 1)),
        # 8 is excluded and even: both bets lose, the stake doubles and the
        # even-money limit stops the run.
        ("max_bets", ("c", "t")),
        ("max_bets", ("c", "t")),
        ("LiveGraph.update_graph", ("Sorvane", [0, 1], [1000, 965.0], 0)),
        ("LiveGraph.keep_alive", ()),
        ("time.time", ()),
        ("format_time", (1,)),  # 0.2 + 18 x 0.05 + 0.2 s of waits
        ("save_balance", ([0, 1],)),
        ("save_balance", ([1000, 965.0],)),
        ("save_data", (["07/03/2025", "c", "Sorvane", 1, 1000, 100, 965.0, "Table Limit", "1 s"],)),
        (
            "send_email",
            ("c", "t", "to@x", "Table Limit", "EUR", 1, 1000, 965.0, 100, "1 s", "Sorvane"),
        ),
        ("LiveGraph.run", ()),
    ]
    assert [(c.name, c.seen) for c in host.calls] == expected
    assert host.calls_to("send_email")[0].kwargs == {"from_addr": "sorvane@localhost"}
    # the stake plan of the second pass (factor 2.0) was what the limits saw
    assert host.calls[-1].name == "LiveGraph.run"


def test_light_wait_mutes_and_speaks_once_with_pauses_between_polls(host):
    host.answer("is_light", True, True, True, then=False)
    script(host, [])
    play()
    head = [(c.name, c.args) for c in host.calls[:13]]
    assert head == [
        ("time.time", ()),
        ("is_light", ("c", "t")),
        ("mute", ("c", "t")),
        ("speak_message", ()),
        ("time.sleep", (7,)),
        ("speak_message", ()),
        ("time.sleep", (0.1,)),
        ("is_light", ("c", "t")),
        ("time.sleep", (0.1,)),
        ("is_light", ("c", "t")),
        ("time.sleep", (0.1,)),
        ("is_light", ("c", "t")),
        ("bet_time_closed", ("c", "t")),
    ]


def test_ready_table_is_neither_muted_nor_spoken_to(host):
    script(host, [(True, 8)])
    play()
    assert host.count("is_light") == 1
    assert host.count("mute") == host.count("speak_message") == 0
    assert 7 not in host.sleeps() and 0.1 not in host.sleeps()


@pytest.mark.parametrize("seed", [NOT_CLOSED, NOT_READY])
def test_no_first_result_means_zero_is_the_last_result(host, seed):
    script(host, [(True, 8)], seed=seed)
    play()
    assert host.count("result_check") == 1  # only the loop's own
    assert clicked_numbers(host) == [0, 1, 3, 5, 7, 9, 11, 13, 17, 21, 23, 25, 27, 29, 31, 33, 35]
    assert host.count("click_on_even") == 1
    expected_head = (
        ["bet_time_closed", "max_bets"]
        if seed is NOT_CLOSED
        else ["bet_time_closed", "time.sleep", "can_I_bet", "max_bets"]
    )
    names = [n for n in host.names() if n not in ("time.time", "is_light")]
    assert names[: len(expected_head)] == expected_head


def test_live_stats_false_makes_no_window_call(host):
    script(host, [(True, 8), (False, 3)], seed=8)
    play(liveStats=0)
    assert not [n for n in host.names() if n.startswith("LiveGraph")]


ASKED, OPENS, POINT, RUNS = "liveStats", ["LiveGraph"], ["update_graph", "keep_alive"], ["run"]


def window_and_truth(host):
    """The truth tests of liveStats and the window's calls, in order, with
    save_data to show where the report stands."""
    keep = ("liveStats", "save_data")
    return [
        n.removeprefix("LiveGraph.") for n in host.names() if n in keep or n.startswith("LiveGraph")
    ]


# The truth of liveStats at each of its uses in a run of two bets: the window
# opening, the point of each bet, the final point, the window's run.
@pytest.mark.parametrize(
    "answers, expected",
    [
        (
            [True] * 5,
            [ASKED, *OPENS, *POINT, ASKED, *POINT, ASKED, *POINT, ASKED, *POINT]
            + ["save_data", ASKED, *RUNS],
        ),
        (
            [True, False, True, False, True],
            [ASKED, *OPENS, *POINT, ASKED, ASKED, *POINT, ASKED, "save_data", ASKED, *RUNS],
        ),
        (
            [True, True, False, True, False],
            [ASKED, *OPENS, *POINT, ASKED, *POINT, ASKED, ASKED, *POINT, "save_data", ASKED],
        ),
        ([False] * 5, [ASKED, ASKED, ASKED, ASKED, "save_data", ASKED]),
    ],
    ids=["always", "every-other", "off-once", "never"],
)
def test_live_stats_truth_is_asked_at_each_use(host, answers, expected):
    script(host, [(True, 8), (True, 3)], seed=8)
    host.answer("liveStats", *answers)
    assert play(liveStats=host.truth("liveStats")) is None
    assert window_and_truth(host) == expected
    assert host.count("liveStats") == len(answers)


def test_live_stats_true_only_after_the_start_finds_no_window(host):
    # false when the window would have opened, true at the first bet
    script(host, [(True, 8), (True, 3)], seed=8)
    host.answer("liveStats", False, True)
    with pytest.raises(UnboundLocalError, match="'live_graph'"):
        play(liveStats=host.truth("liveStats"))
    assert window_and_truth(host) == [ASKED, ASKED]
    assert host.calls[-2].name == "can_I_bet"  # asked for the first bet's point


def test_live_stats_raising_at_its_second_use_ends_the_run(host):
    class Refused(Exception):
        pass

    script(host, [(True, 8), (True, 3)], seed=8)
    host.answer("liveStats", then=True)
    host.fail("liveStats", Refused(), at=2)
    with pytest.raises(Refused):
        play(liveStats=host.truth("liveStats"))
    assert window_and_truth(host) == [ASKED, *OPENS, *POINT, ASKED]
    assert not set(END_OF_RUN) & set(host.names())


def test_the_window_gets_the_same_two_lists_every_time(host):
    script(host, [(True, 8), (True, NOT_CLOSED), (False, 3), (True, 3)], seed=8)
    play(liveStats=True)
    updates = host.calls_to("LiveGraph.update_graph")[1:]
    spins = {id(c.args[1]) for c in updates} | {id(host.calls_to("save_balance")[0].args[0])}
    balances = {id(c.args[2]) for c in updates} | {id(host.calls_to("save_balance")[1].args[0])}
    assert len(spins) == len(balances) == 1
    # a pass without a bet adds no point but reads its result; the stake of
    # the unsettled second bet stays at step 1
    assert [c.seen[1] for c in updates] == [[0], [0, 1], [0, 1, 2], [0, 1, 2, 3]]
    assert [c.seen[3] for c in updates] == [35.0, 70.0, 70.0, 0]
    first = host.calls_to("LiveGraph.update_graph")[0]
    assert first.args[1] is not updates[0].args[1]


def test_a_pass_without_a_bet_still_reads_the_result(host):
    # pass 1: no bet, result 5 is read; pass 2 bets on the rule of 5 with the
    # stake of step 0, since nothing was settled, and loses on 10.
    script(host, [(False, 5), (True, 10)], seed=8)
    play()
    assert placements(host) == [17.0]
    assert host.count("click_on_second_half") == 1  # the rule of 5 backs high
    assert final_balance(host) == 965.0


def test_a_bet_left_unsettled_keeps_the_step(host):
    # the first bet's result never comes: the next pass repeats step 0 on the
    # same last result, with the balance already charged.
    script(host, [(True, NOT_READY), (True, 8)], seed=8)
    play()
    assert placements(host) == [17.0, 17.0]
    assert [c.args[4] for c in host.calls_to("click_at_base_unit")][::2] == [1000, 965.0]
    assert final_balance(host) == 930.0


def test_placements_see_the_balance_before_the_deduction(host):
    script(host, [(True, 8), (True, 5)], seed=8)
    play()
    seen = [c.args[4] for c in host.calls_to("click_at_base_unit")]
    assert seen == [1000, 1000, 965.0, 965.0]


def test_run_of_59_9_seconds_reports_59(host, monkeypatch):
    # two readings of time in place of the fake clock's
    times = iter([500.0, 559.9])
    monkeypatch.setattr("time.time", lambda: next(times))
    monkeypatch.setattr("time.sleep", lambda s: None)
    script(host, [])
    play()
    assert host.calls_to("format_time")[0].args == (59,)
    assert type(host.calls_to("format_time")[0].args[0]) is int


@pytest.mark.usefixtures("fixed_date")
def test_the_date_is_taken_from_the_datetime_class(host):
    script(host, [])
    play()
    assert record(host)[0] == "07/03/2025"


@pytest.mark.parametrize("max_loss, limit_checks", [(0, 0), (35, 1)])
def test_stop_before_any_bet_reports_a_single_point(host, max_loss, limit_checks):
    # max_loss 0: the first stake would cross the floor; 35: the floor holds
    # (965 is not below 965) and the straight-up limit refuses
    script(host, [], stop_with=[0] * 7)
    play(max_loss=max_loss)
    assert host.calls_to("save_balance")[0].args == ([0],)
    assert host.calls_to("save_balance")[1].args == ([1000],)
    assert outcome(host) == "Tied"
    assert host.count("max_bets") == limit_checks
    assert host.count("can_I_bet") == 0


def test_end_of_run_order(host):
    script(host, [(True, 8)], seed=8)
    play(liveStats=True)
    tail = [n for n in host.names() if n not in ("time.time",)][-10:]
    assert tail == [
        "max_bets",
        "max_bets",
        "LiveGraph.update_graph",
        "LiveGraph.keep_alive",
        "format_time",
        "save_balance",
        "save_balance",
        "save_data",
        "send_email",
        "LiveGraph.run",
    ]


def test_the_record_and_the_email_keep_the_arguments_as_given(host):
    script(host, [])
    play(
        base_unit=0.125,
        initial_balance=1000.005,
        goal=50.555,
        max_loss=10,
        currency="CHF",
        to_addr=["a@b"],
        casino="Stake_us",
        table="T9",
    )
    rec = record(host)
    assert rec[1:7] == [
        "Stake_us",
        "Sorvane",
        0.125,
        round(1000.005, 2),
        round(50.555, 2),
        round(1000.005, 2),
    ]
    mail = host.calls_to("send_email")[0]
    assert mail.args[:3] == ("Stake_us", "T9", ["a@b"])
    assert mail.args[4:7] == ("CHF", 0.125, round(1000.005, 2))
    assert mail.args[8] == round(50.555, 2) and mail.args[10] == "Sorvane"


def test_only_the_curve_lists_and_the_record_reach_the_host(host):
    # the engine's own lists (the numbers of a bet, the progression) never go
    # to a host call, so a host cannot change them under the run
    script(host, [(True, 8), (True, 0), (False, 5), (True, 3)], seed=8)
    play(liveStats=True)
    with_lists = {c.name for c in host.calls for a in c.args if isinstance(a, list)}
    assert with_lists == {"LiveGraph.update_graph", "save_balance", "save_data"}


def test_host_module_is_looked_up_at_each_use(host, monkeypatch):
    from support.fake_host import Host

    other = Host().answer("max_bets", then=EC_CLOSED)
    script(host, [(True, 8)], seed=8)

    def swap(*args):  # from the first result on, the host is another module
        monkeypatch.setattr(Sorvane, "Corvello", other.corvello)
        return 8

    host.answer_with("result_check", swap)
    play()
    assert host.count("max_bets") == 0 and other.count("max_bets") == 2
    assert other.count("send_email") == 1 and host.count("send_email") == 0


def test_a_window_that_changes_the_curve_lists_does_not_disturb_the_run(host):
    def meddle(label, spins, balances, stake):
        spins.clear()
        balances[:] = [object()] * 3
        spins.append("junk")

    host.answer_with("LiveGraph.update_graph", meddle)
    host.answer_with("save_balance", lambda lst: lst.clear())
    script(host, [(True, 8), (True, 5), (True, 3)], seed=8)
    play(liveStats=True)
    updates = host.calls_to("LiveGraph.update_graph")
    # each time the window sees what it left plus what the run appended since
    assert [c.seen[1] for c in updates[1:]] == [[0], ["junk", 1], ["junk", 2], ["junk", 3]]
    assert len(updates[-1].seen[2]) == 4 and updates[-1].seen[2][-1] == final_balance(host)
    first, second = host.calls_to("save_balance")
    assert first.args[0] is updates[-1].args[1] and second.args[0] is updates[-1].args[2]
    assert len(second.seen[0]) == 3  # as the window's last call left it
