"""Stakes, settlement, the progression step and the outcome of a run, all as
Python arithmetic computes them."""

import decimal

import pytest
import sorvane_units

from support.live_run import (
    OPEN,
    final_balance,
    our_traceback_names,
    outcome,
    placements,
    play,
    record,
    script,
)

pytestmark = pytest.mark.usefixtures("clock")


def ec_amounts(host):
    """The even-money stake of each bet (the second find_best_combination)."""
    return [c.args[3] for c in host.calls_to("find_best_combination")][1::2]


def graph_totals(host):
    return [c.args[3] for c in host.calls_to("LiveGraph.update_graph")][1:-1]


def test_stake_plan_of_one_unit(host):
    script(host, [(True, 8)], seed=8)
    play(base_unit=1, liveStats=True)
    assert placements(host) == [17.0]
    assert [c.args[3] for c in host.calls_to("find_best_combination")] == [1.0, 18.0]
    assert graph_totals(host) == [35.0]


def test_stake_plan_of_a_tenth_at_factor_three(host):
    # the first bet loses: step 1, factor 3.0
    script(host, [(True, 8), (True, 8)], seed=8)
    play(base_unit=0.1, number=[3.0], liveStats=True)
    assert placements(host) == [1.7, 5.1]
    assert [c.args[3] for c in host.calls_to("find_best_combination")][2:] == [0.3, 5.4]
    assert graph_totals(host) == [3.5, 10.5]


def test_int_amounts_stay_ints_until_they_meet_a_float(host):
    script(host, [], stop_with=[0] * 7)
    play(base_unit=2, initial_balance=100, goal=10, max_loss=5)
    rec = record(host)
    assert [type(v) for v in rec[3:7]] == [int, int, int, int]


@pytest.mark.parametrize(
    "result, balance",
    [
        pytest.param(1, 101.0, id="number hit, even money lost"),
        pytest.param(2, 101.0, id="number lost, even money won"),
    ],
)
def test_settlement_of_a_won_spin(host, result, balance):
    # last number 0: even money on "even", the odd numbers but 15 and 19
    script(host, [(True, result)], seed=0)
    play(initial_balance=100, max_loss=50, goal=100)
    assert final_balance(host) == balance
    assert host.calls_to("click_at_base_unit")[0].args[4] == 100


@pytest.mark.parametrize(
    "tables, balance",
    [
        pytest.param(["t"], 65.0 + 36.0 + 9.0, id="la partage: number and half the even money"),
        pytest.param(["other"], 65.0 + 36.0, id="no la partage: the number only"),
    ],
)
def test_zero_wins_its_number_and_la_partage_halves_the_even_money(host, tables, balance):
    host.answer_with("la_partage_tables", lambda: list(tables))
    script(host, [(True, 0), (True, 15)], seed=0)
    play(initial_balance=100, max_loss=100)
    assert host.count("la_partage_tables") == 1  # asked on the zero only
    # zero is a won spin: the next stake is again one unit
    assert placements(host) == [17.0, 17.0]
    assert final_balance(host) == balance - 35.0


def exact(amount):
    return decimal.Decimal(repr(amount))


# Even-money stakes of an odd number of cents, whose binary halves lie on
# either side of the half cent (4.05 / 2.0 is below 2.025, 9.11 / 2.0 above
# 4.555), and even ones, among them stakes whose float times 100 lies just
# below the whole cents, with an odd half (4.14 * 100 is 413.99999999999994:
# 2.07 back, 9.54: 4.77). The base unit is the stake / 18, so that step 0
# stakes exactly that amount.
@pytest.mark.parametrize(
    "ec_stake", [4.05, 9.11, 0.45, 0.01, 1000.01, 0.03, 2.25, 18.0, 0.1, 123.45, 7.77, 4.14, 9.54]
)
def test_la_partage_pays_the_half_in_whole_cents_ties_to_even(host, ec_stake):
    base_unit = ec_stake / 18
    assert round(base_unit * 18.0, 2) == ec_stake
    host.answer_with("la_partage_tables", lambda: ["t"])
    script(host, [(True, 0)], seed=0)
    host.answer("max_bets", [10**4] * 7, [10**4] * 7, then=[0] * 7)
    play(base_unit=base_unit, initial_balance=10000, max_loss=5000, goal=10**6)
    per_number = exact(round(base_unit, 2))
    total_bet = exact(round(round(base_unit, 2) * 17, 2)) + exact(ec_stake)
    # zero is always among the numbers: it pays 36 times its stake, and the
    # even money returns half, to the cent with an exact half to the even cent
    half = (exact(ec_stake) / 2).quantize(decimal.Decimal("0.01"), decimal.ROUND_HALF_EVEN)
    expected = decimal.Decimal(10000) - total_bet + 36 * per_number + half
    assert exact(final_balance(host)) == expected


def test_the_simulator_table_is_always_la_partage(host):
    script(host, [(True, 0)], seed=0)
    play(table="Talvori Simulator", initial_balance=100, max_loss=100)
    assert final_balance(host) == 110.0


def test_a_lost_spin_pays_nothing_and_moves_the_step(host):
    script(host, [(True, 15), (True, 15), (True, 15)], seed=15)
    play(number=[2.0, 3.0])
    assert placements(host) == [17.0, 34.0, 102.0]
    assert final_balance(host) == 1000 - 35 - 70 - 210


def test_unreadable_result_is_a_loss(host):
    # after 5 (high), "abc" reads as -1: lost, and the next bet takes the
    # default row (even money on even) at step 1
    script(host, [(True, "abc"), (True, 15)], seed=5)
    play()
    assert host.count("click_on_second_half") == 1 and host.count("click_on_even") == 1
    assert placements(host) == [17.0, 34.0]
    assert final_balance(host) == 895.0


@pytest.mark.parametrize(
    "results, factor, next_stake",
    [
        # lose one unit-stake (965), then win at step 1: net + factor
        pytest.param([15, 1, 15], 35.0, 17.0, id="back exactly at the peak: step 0"),
        pytest.param([15, 1, 15], 34.0, 578.0, id="below the peak: the step stays"),
        # win one unit (peak 1001), lose one (966), win at step 1: 1000.5, above
        # the initial balance and below the raised peak
        pytest.param([1, 33, 3, 15], 34.5, 586.5, id="below a raised peak: the step stays"),
    ],
)
def test_a_win_resets_the_step_only_at_or_above_the_peak(host, results, factor, next_stake):
    script(host, [(True, r) for r in results], seed=15)
    play(number=[factor], max_loss=5000, goal=10000)
    assert placements(host)[-2:] == [17.0 * factor, next_stake]


@pytest.mark.parametrize(
    "seed, result, won",
    [
        (5, 19, True),  # high wins on 19
        (5, 5, False),  # 5 is excluded and low: both lose
        (6, 7, True),  # odd wins on 7
        (6, 34, False),  # 34 is excluded and even
        (8, 36, True),  # 36 is a backed number (the even-money chance loses)
    ],
)
def test_even_money_and_numbers_against_results(host, seed, result, won):
    script(host, [(True, result)], seed=seed)
    play()
    assert final_balance(host) == (1001.0 if won else 965.0)


def test_settlement_rounds_the_payout_and_the_balance(host):
    # base 0.35: 0.35 per number, 6.3 even money, 12.25 in all
    script(host, [(True, 2)], seed=0)
    play(base_unit=0.35, initial_balance=10.01)
    assert final_balance(host) == round(round(10.01 - 12.25, 2) + round(2.0 * 6.3, 2), 2)


@pytest.mark.parametrize(
    "steps, factors",
    [
        ([37.0, 2.0], [1.0, 37.0, 74.0, 148.0, 296.0]),
        ([3.0], [1.0, 3.0, 9.0, 27.0]),
        ([0.5, 4.0], [1.0, 0.5, 2.0, 8.0]),
    ],
)
def test_cumulative_factor_rule(steps, factors):
    assert [sorvane_units.cumulative_factor(steps, i) for i in range(len(factors))] == factors
    assert (
        sorvane_units.cumulative_factor(steps, 0)
        == sorvane_units.cumulative_factor(steps, -3)
        == 1.0
    )


def test_cumulative_factor_is_a_left_to_right_product():
    # ((1.0 * 0.1) * 0.7) * 1.3 * 1.3 ... in float arithmetic, the last step
    # repeating; multiplied from the right, i = 4 and 5 would give
    # 0.11830000000000002 and 0.15379000000000004.
    steps = [0.1, 0.7, 1.3]
    assert [sorvane_units.cumulative_factor(steps, i) for i in range(6)] == [
        1.0,
        0.1,
        0.06999999999999999,
        0.091,
        0.1183,
        0.15379,
    ]


def test_cumulative_factor_of_a_float_step_raises_like_range():
    with pytest.raises(TypeError) as ours:
        sorvane_units.cumulative_factor([2.0], 2.0)
    with pytest.raises(TypeError) as theirs:
        range(2.0)
    assert str(ours.value) == str(theirs.value)
    assert our_traceback_names(ours.value) == ["Sorvane.Sorvane_Strategy.cumulative_factor"]
    # a float step at or below zero never reaches the loop
    assert sorvane_units.cumulative_factor([2.0], 0.0) == 1.0


# -- progression sources ---------------------------------------------------


# Three lost spins at a unit of 1: 17 numbers at the cumulative factor of
# the step, which is 1, then the first factor, then the first two multiplied
# (the last factor repeating).
@pytest.mark.parametrize(
    "number, stakes",
    [
        (3, [17.0, 51.0, 153.0]),  # factors [3.0]: 1, 3, 9
        ((1, 2.5), [17.0, 17.0, 42.5]),  # [1.0, 2.5]: 1, 1, 2.5
        ("1.5", [17.0, 25.5, 38.25]),  # [1.5]: 1, 1.5, 2.25
        ([4, "x"], [17.0, 34.0, 68.0]),  # [2.0]: 1, 2, 4
        ([-1, 0], [17.0, 34.0, 68.0]),  # [2.0]
        ([0, 3, -2, 5], [17.0, 51.0, 255.0]),  # [3.0, 5.0]: 1, 3, 15
        (float("nan"), [17.0, 34.0, 68.0]),  # [2.0]
        (None, [17.0, 34.0, 68.0]),  # [2.0]
        (True, [17.0, 17.0, 17.0]),  # [1.0]: 1, 1, 1
    ],
)
def test_progression_from_the_argument(host, number, stakes):
    script(host, [(True, 15)] * 3, seed=15)
    play(number=number, max_loss=10**9, goal=10**9)
    assert placements(host) == stakes


def test_progression_is_fixed_once_the_run_is_set_up(host):
    number = [3.0]
    script(host, [(True, 15)] * 3, seed=15)
    host.answer_with("is_light", lambda c, t: number.append(100.0) or number.__setitem__(0, 9.0))
    play(number=number)
    assert placements(host) == [17.0, 51.0, 153.0]


def test_a_failing_float_conversion_gives_two(host):
    class Bad:
        def __float__(self):
            raise ValueError("no")

    script(host, [(True, 15)] * 2, seed=15)
    play(number=[Bad()])
    assert placements(host) == [17.0, 34.0]


def test_a_progression_interrupt_is_not_absorbed(host):
    class Interrupt(BaseException):
        pass

    class Bad:
        def __float__(self):
            raise Interrupt

    with pytest.raises(Interrupt):
        play(number=(Bad(),))
    assert host.calls == []


# -- stops and outcomes ----------------------------------------------------


@pytest.mark.parametrize(
    "kwargs, passes, expected",
    [
        pytest.param(dict(goal=1), [(True, 1)], "Won", id="won at the target"),
        pytest.param(dict(goal=0), [], "Won", id="target equal at the start"),
        # the stop before betting keeps a bet from crossing the floor; only the
        # rounding of the deduction can: 0.01 - 0.35 is above 0.01 - 0.35's floor
        # value -0.33999999999999997, round(..., 2) = -0.34 is below it
        pytest.param(
            dict(initial_balance=0.01, base_unit=0.01, max_loss=0.35),
            [(True, 15)],
            "Lost",
            id="below the floor",
        ),
        pytest.param(dict(max_loss=35), [(True, 15)], "Table Limit", id="exactly at the floor"),
        pytest.param(dict(), [], "Tied", id="limit stop, balance unchanged"),
        pytest.param(dict(), [(True, 15)], "Table Limit", id="limit stop after a loss"),
    ],
)
def test_outcomes(host, kwargs, passes, expected):
    script(host, passes, seed=15)
    play(**kwargs)
    assert outcome(host) == expected


def test_floor_stop_before_betting_is_table_limit(host):
    # 100 with floor 50: lose 35 (65), then 70 would cross the floor
    script(host, [(True, 15), (True, 15)], seed=15, stop_with=OPEN)
    play(initial_balance=100, max_loss=50)
    assert final_balance(host) == 65.0
    assert outcome(host) == "Table Limit"
    assert host.count("optimize_bet_placement") == 1


def test_stop_when_the_whole_stake_would_cross_the_floor(host):
    # 100 - 10.5 is below the floor of 90 although 100 is not
    script(host, [(True, 15)], seed=15, stop_with=OPEN)
    play(base_unit=0.3, initial_balance=100, max_loss=10)
    assert host.count("can_I_bet") == 1  # the seeding's only
    assert outcome(host) == "Tied"


def spins_drawn(host):
    return host.calls_to("save_balance")[0].args[0]


def test_a_run_that_can_never_stake_again_ends(host):
    # 0.1 at factor 0.5 per loss: from the ninth loss in a row every stake
    # rounds to 0.00, and the factor only shrinks from there
    script(host, [(True, 15)] * 20, seed=15)  # limits open for all twenty passes
    play(base_unit=0.1, number=[0.5])
    assert spins_drawn(host) == list(range(10))  # nine bets, then the end
    assert host.count("result_check") == 1 + 9
    assert outcome(host) == "Table Limit"
    balance = 1000
    for step in range(9):
        per_number, factor = round(0.1 * 0.5**step, 2), 0.5**step
        balance = round(
            balance - round(round(per_number * 17, 2) + round(0.1 * 18.0 * factor, 2), 2), 2
        )
    assert final_balance(host) == balance == 993.0


@pytest.mark.parametrize(
    "number, passes, amounts",
    [
        # nothing at step 0; a loss moves to factor 37, then 74
        pytest.param([37, 2], 3, [0.01, 0.13, 0.01, 0.27], id="37, 2: the factor grows"),
        pytest.param([37, 1], 3, [0.01, 0.13, 0.01, 0.13], id="37, 1: the next step stakes"),
        # factors 1, 0.5, 0.25 stake nothing, then 20 stakes 0.07 even money
        pytest.param([0.5, 0.5, 80, 1], 5, [0.07, 0.07], id="a step after two small ones stakes"),
    ],
)
def test_a_stake_of_nothing_is_played_while_a_later_step_stakes(host, number, passes, amounts):
    script(host, [(True, 15)] * passes, seed=15)
    play(base_unit=0.0002, number=number)
    # per number (when more than nothing), then even money, at each bet
    assert [c.args[3] for c in host.calls_to("find_best_combination")] == amounts
    assert len(spins_drawn(host)) == passes + 1  # a bet at every pass, then the end


@pytest.mark.parametrize(
    "base_unit, number",
    [
        (0, [2.0]),
        (0.0, [37, 2]),
        (-1, [2.0]),
        (0.0002, [1.0]),
        (0.0002, [0.9, 1.2, 0.5]),
    ],
)
def test_a_run_that_never_stakes_ends_before_its_first_bet(host, base_unit, number):
    script(host, [(True, 15)] * 3, seed=15)
    play(base_unit=base_unit, number=number)
    assert spins_drawn(host) == [0]
    assert host.count("can_I_bet") == 1  # the seeding's only
    assert outcome(host) == "Tied"


def test_nan_balance_is_never_tied(host):
    script(host, [], stop_with=[0] * 7)
    play(initial_balance=float("nan"), max_loss=0, goal=0)
    assert outcome(host) == "Table Limit"


def test_ec_stake_alone_when_the_number_stake_rounds_to_zero(host):
    # 0.004 per number rounds to 0.0; 0.072 even money rounds to 0.07
    script(host, [(True, 15)], seed=15)
    play(base_unit=0.004)
    assert host.count("optimize_bet_placement") == 0
    assert [c.args[3] for c in host.calls_to("find_best_combination")] == [0.07]
    assert final_balance(host) == 999.93


def test_goal_reached_after_a_win_ends_the_run(host):
    script(host, [(True, 1)] + [(True, 15)] * 3, seed=0, stop_with=OPEN)
    play(goal=1)
    assert host.count("optimize_bet_placement") == 1
    assert outcome(host) == "Won"
