"""The bet selection rule, the reading of results and the table rules, each
seen through whole runs."""

import decimal
import enum

import pytest

from support.live_run import clicked_numbers, final_balance, our_traceback_names, play, script

WHEEL = [
    0,
    32,
    15,
    19,
    4,
    21,
    2,
    25,
    17,
    34,
    6,
    27,
    13,
    36,
    11,
    30,
    8,
    23,
    10,
    5,
    24,
    16,
    33,
    1,
    20,
    14,
    31,
    9,
    22,
    18,
    29,
    7,
    28,
    12,
    35,
    3,
    26,
]

# last number: (even-money chance, group of the numbers, the two left out)
RULE = {
    0: ("even", "odd", {15, 19}),
    1: ("even", "odd", {1, 33}),
    2: ("even", "odd", {17, 25}),
    3: ("even", "odd", {3, 35}),
    4: ("even", "odd", {15, 19}),
    5: ("high", "low", {5, 10}),
    6: ("odd", "even", {6, 34}),
    7: ("even", "odd", {7, 29}),
    8: ("odd", "even", {8, 30}),
    9: ("even", "odd", {9, 31}),
    10: ("high", "low", {5, 10}),
    11: ("odd", "even", {8, 30}),
    12: ("odd", "even", {12, 28}),
    13: ("even", "odd", {13, 27}),
    14: ("odd", "even", {14, 20}),
    15: ("even", "odd", {15, 19}),
    16: ("odd", "even", {16, 24}),
    17: ("even", "odd", {17, 25}),
    18: ("odd", "even", {18, 22}),
    19: ("even", "odd", {15, 19}),
    20: ("odd", "even", {14, 20}),
    21: ("even", "odd", {15, 19}),
    22: ("odd", "even", {18, 22}),
    23: ("high", "low", {5, 10}),
    24: ("odd", "even", {16, 24}),
    25: ("even", "odd", {17, 25}),
    26: ("even", "odd", {3, 35}),
    27: ("even", "odd", {13, 27}),
    28: ("odd", "even", {12, 28}),
    29: ("even", "odd", {7, 29}),
    30: ("odd", "even", {8, 30}),
    31: ("even", "odd", {9, 31}),
    32: ("even", "odd", {15, 19}),
    33: ("even", "odd", {1, 33}),
    34: ("odd", "even", {6, 34}),
    35: ("even", "odd", {3, 35}),
    36: ("odd", "even", {8, 30}),
}
GROUPS = {
    "odd": range(1, 37, 2),
    "even": range(2, 37, 2),
    "low": range(1, 19),
    "high": range(19, 37),
}
CLICK = {
    "even": "click_on_even",
    "odd": "click_on_odd",
    "high": "click_on_second_half",
    "low": "click_on_first_half",
}
OPPOSITE = {"even": "odd", "odd": "even", "high": "low", "low": "high"}


def expected_numbers(last):
    _, domain, exclude = RULE.get(last, RULE[0])
    return [0] + [n for n in GROUPS[domain] if n not in exclude]


pytestmark = pytest.mark.usefixtures("clock")


def test_the_rule_copy_follows_the_wheel():
    # numbers sharing a row are one run of neighbouring pockets; the two left
    # out are neighbours inside it
    rows = {}
    for n, row in RULE.items():
        rows.setdefault((row[0], row[1], frozenset(row[2])), []).append(n)
    assert len(rows) == 14
    for (chance, domain, exclude), members in rows.items():
        positions = sorted(WHEEL.index(n) for n in members)
        assert positions == list(range(positions[0], positions[0] + len(positions)))
        a, b = sorted(WHEEL.index(n) for n in exclude)
        assert b - a == 1 and exclude <= set(members)
        assert OPPOSITE[chance] == domain and exclude <= set(GROUPS[domain])


@pytest.mark.parametrize("last", list(range(37)))
def test_every_row_through_a_run(host, last):
    script(host, [(True, 15)], seed=last)
    play()
    chance = RULE[last][0]
    numbers = clicked_numbers(host)
    assert numbers == expected_numbers(last) and len(numbers) == 17
    clicks = [n for n in host.names() if n.startswith("click_on_") and n != "click_on_number"]
    assert clicks == [CLICK[chance]]


class Five(enum.IntEnum):
    FIVE = 5


class IntFails:
    def __int__(self):
        raise ValueError("unreadable")


class IntNotInt:
    def __int__(self):
        return "5"


class IndexOnly:
    def __index__(self):
        return 23


@pytest.mark.parametrize(
    "answer, read_as",
    [
        (17, 17),
        ("17", 17),
        (" 5 ", 5),
        (7.9, 7),
        (-0.5, 0),
        (True, 1),
        (b"8", 8),
        (Five.FIVE, 5),
        (decimal.Decimal("12.7"), 12),
        (IndexOnly(), 23),
        ("7.9", -1),
        ("", -1),
        (None, -1),
        ([], -1),
        (float("nan"), -1),
        (float("inf"), -1),
        (IntFails(), -1),
        (IntNotInt(), -1),
        (object(), -1),
        (-1, -1),
        (37, 37),
        (2**61 + 4, 2**61 + 4),  # 2**61 + 4 hashes like 5
    ],
)
def test_results_of_every_kind(host, answer, read_as):
    script(host, [(True, 15)], seed=answer)
    play()
    assert clicked_numbers(host) == expected_numbers(read_as)


@pytest.mark.parametrize(
    "answer, balance",
    [
        pytest.param(" 2 ", 1001.0, id="text of an even number wins even money"),
        pytest.param(1.9, 1001.0, id="1.9 reads as the backed 1"),
        pytest.param("zero", 965.0, id="unreadable loses"),
        pytest.param(2**64 + 2, 965.0, id="huge even int is no roulette number"),
    ],
)
def test_results_are_settled_as_read(host, answer, balance):
    script(host, [(True, answer)], seed=0)
    play()
    assert final_balance(host) == balance


def test_an_interrupt_while_reading_a_result_is_not_absorbed(host):
    class Stop(BaseException):
        pass

    class Interrupting:
        def __int__(self):
            raise Stop

    script(host, [(True, Interrupting())], seed=0)
    with pytest.raises(Stop) as info:
        play()
    assert our_traceback_names(info.value) == [
        "Sorvane.Sorvane_Strategy",
        "Sorvane.Sorvane_Strategy.normalize_result",
    ]
    assert host.calls[-1].name == "result_check"


# -- la partage ------------------------------------------------------------


def zero_run(host, **kwargs):
    script(host, [(True, 0)], seed=0)
    play(initial_balance=100, max_loss=100, **kwargs)
    return final_balance(host)


def test_the_host_list_grows_by_the_simulator_name_on_each_ask(host):
    names = ["t"]
    host.answer_with("la_partage_tables", lambda: names)
    script(host, [(True, 0), (True, 0)], seed=0)
    play(initial_balance=100, max_loss=100)
    assert names == ["t", "Talvori Simulator", "Talvori Simulator"]


@pytest.mark.parametrize(
    "listed, table, balance",
    [
        (["T"], "t", 101.0),  # case matters
        ([None], None, 110.0),
        ([], None, 101.0),
        (["t"], "t", 110.0),
    ],
)
def test_membership_by_equality(host, listed, table, balance):
    host.answer_with("la_partage_tables", lambda: list(listed))
    assert zero_run(host, table=table) == balance


class AppendOnly:
    """A host answer that is not a list: only append and `in`."""

    def __init__(self, contains):
        self.appended = []
        self._contains = contains

    def append(self, name):
        self.appended.append(name)

    def __contains__(self, name):
        return self._contains(name)


def test_a_list_like_answer_gets_its_append_called(host):
    answer = AppendOnly(lambda name: name == "t")
    host.answer_with("la_partage_tables", lambda: answer)
    assert zero_run(host) == 110.0
    assert answer.appended == ["Talvori Simulator"]


def test_a_failing_membership_test_means_no_la_partage(host):
    def broken(name):
        raise ValueError("cannot tell")

    host.answer_with("la_partage_tables", lambda: AppendOnly(broken))
    assert zero_run(host) == 101.0


def test_an_answer_without_append_ends_the_run(host):
    host.answer_with("la_partage_tables", lambda: ("t",))
    with pytest.raises(AttributeError) as info:
        zero_run(host)
    assert host.calls[-1].name == "la_partage_tables"
    assert our_traceback_names(info.value) == [
        "Sorvane.Sorvane_Strategy",
        "Sorvane.Sorvane_Strategy.is_la_partage_table",
    ]


@pytest.mark.parametrize("table", [5, b"t", ["t"]])
def test_a_table_that_is_no_string_fails_on_a_zero(host, table):
    script(host, [(True, 15), (True, 0)], seed=15)
    with pytest.raises(TypeError) as info:
        play(table=table)
    assert our_traceback_names(info.value) == [
        "Sorvane.Sorvane_Strategy",
        "Sorvane.Sorvane_Strategy.is_la_partage_table",
    ]
    assert host.count("la_partage_tables") == 0
    assert host.calls[-1].name == "result_check"


def test_la_partage_is_not_asked_without_an_even_money_stake(host):
    # 0.0001 a unit: both stakes round to 0.0
    script(host, [(True, 0)], seed=0)
    play(base_unit=0.0001)
    assert host.count("la_partage_tables") == 0


# -- limits ----------------------------------------------------------------


@pytest.mark.parametrize(
    "base_unit, limits, bets",
    [
        pytest.param(1, [1.0] + [1000] * 5 + [18.0], 1, id="stakes equal to the limits pass"),
        pytest.param(1, [0.99] + [1000] * 6, 0, id="straight-up limit"),
        pytest.param(1, [1000] * 6 + [17.99], 0, id="even-money limit"),
        pytest.param(1, [1000] * 5 + [0, 1000], 1, id="other positions are not read"),
        pytest.param(2.675, [2.67] + [1000] * 6, 1, id="2.675 rounds to 2.67"),
        pytest.param(2.68, [2.67] + [1000] * 6, 0, id="2.68 is above 2.67"),
    ],
)
def test_limits_read_positions_0_and_6(host, base_unit, limits, bets):
    script(host, [(True, 15)], seed=15)
    host.answer("max_bets", limits, limits, then=[0] * 7)
    play(base_unit=base_unit)
    assert host.count("optimize_bet_placement") == bets


def test_the_stakes_reach_the_limits_as_rounded_floats(host):
    seen = []

    class Limit:
        def __ge__(self, stake):
            seen.append(stake)
            return True

    script(host, [(True, 15)], seed=15)
    host.answer("max_bets", [Limit()] * 7, [Limit()] * 7, then=[0] * 7)
    play(base_unit=2)  # an int unit: int stakes become floats for the check
    assert seen == [2.0, 36.0] and all(type(s) is float for s in seen)


@pytest.mark.parametrize(
    "answer, error, where",
    [
        ([1000] * 6, IndexError, "ec_limit_ok"),
        (None, TypeError, "per_number_limit_ok"),
        ([object()] * 7, TypeError, "per_number_limit_ok"),
        ({0: 5}, KeyError, "ec_limit_ok"),
    ],
)
def test_unusable_limits_end_the_run(host, answer, error, where):
    script(host, [], seed=15)
    host.answer("max_bets", then=answer)
    with pytest.raises(error) as info:
        play()
    assert our_traceback_names(info.value) == [
        "Sorvane.Sorvane_Strategy",
        "Sorvane.Sorvane_Strategy." + where,
    ]
    assert host.calls[-1].name == "max_bets"
    assert host.count("can_I_bet") == 1


def test_limits_whose_comparison_cannot_be_truth_tested_end_the_run(host):
    class Ambiguous:
        def __bool__(self):
            raise ValueError("ambiguous")

    class Limit:
        def __ge__(self, other):
            return Ambiguous()

    host.answer("max_bets", then=[Limit()] * 7)
    with pytest.raises(ValueError, match="ambiguous"):
        play()
