"""The table's own ledger: what it takes, what it pays, what it refuses."""

import pytest

from sorvane_table.model.ledger import Ledger, half_back, number_spot


def ledger(balance=10_000, la_partage=True, straight_max=5_000, even_max=100_000):
    def limit(spot):
        return straight_max if spot.startswith("number") else even_max

    return Ledger(balance, limit, la_partage)


def bet(led, bets):
    for spot, cents in bets.items():
        assert led.place(0, spot, cents)


@pytest.mark.parametrize(
    "bets, number, la_partage, paid",
    [
        ({number_spot(17): 100}, 17, True, 3_600),  # 35 to 1 plus the stake
        ({number_spot(17): 100}, 18, True, 0),
        ({"even": 1_800}, 18, True, 3_600),  # 1 to 1 plus the stake
        ({"odd": 1_800}, 18, True, 0),
        ({"low": 500, "high": 500}, 18, True, 1_000),
        ({"low": 500}, 19, True, 0),
        ({"high": 500}, 19, True, 1_000),
        ({"even": 1_800}, 0, True, 900),  # la partage: half back
        ({"even": 1_800}, 0, False, 0),
        ({"even": 957, number_spot(0): 53}, 0, True, 36 * 53 + 478),  # odd cent: to even
        ({"even": 955}, 0, True, 478),
        ({"even": 1_800, number_spot(5): 100}, 5, True, 3_600),  # odd chance lost, number won
    ],
)
def test_settlement_pays_by_roulette_rules(bets, number, la_partage, paid):
    led = ledger(la_partage=la_partage)
    bet(led, bets)
    staked = sum(bets.values())
    record = led.settle(0, number)
    assert (record.staked, record.paid) == (staked, paid)
    assert led.balance == 10_000 - staked + paid
    assert led.on_table == {}


@pytest.mark.parametrize("cents, back", [(1800, 900), (957, 478), (955, 478), (1, 0), (3, 2)])
def test_half_back_rounds_half_a_cent_to_the_even_cent(cents, back):
    assert half_back(cents) == back


def test_a_spin_without_chips_settles_nothing():
    led = ledger()
    assert led.settle(3, 7) is None
    assert led.settled == [] and led.balance == 10_000


def test_chips_over_the_limit_or_the_balance_are_refused_and_not_charged():
    led = ledger(balance=1_000, straight_max=300)
    assert led.place(0, number_spot(1), 200)
    assert not led.place(0, number_spot(1), 200)  # 400 > 300
    assert led.place(0, number_spot(2), 300)  # equal to the limit passes
    assert not led.place(0, "even", 600)  # 500 left
    assert led.balance == 500
    assert [(r.spot, r.reason) for r in led.refused] == [
        (number_spot(1), "over the table limit"),
        ("even", "more than the balance"),
    ]


def test_double_doubles_every_bet_or_none():
    led = ledger(balance=1_000, straight_max=400)
    bet(led, {number_spot(1): 100, number_spot(2): 200})
    assert led.double(0)
    assert led.on_table == {number_spot(1): 200, number_spot(2): 400}
    assert led.balance == 400
    assert not led.double(0)  # 800 > 400 and 800 over the limit
    assert led.on_table == {number_spot(1): 200, number_spot(2): 400}
    assert led.balance == 400


@pytest.mark.parametrize(
    "cents, accepted",
    [
        (50, True),  # 1.00 after the double: equal to the limit passes
        (60, False),  # 1.20 on a 1.00 straight-up limit
        (51, False),
    ],
)
def test_a_double_past_a_spots_limit_is_refused_and_not_charged(cents, accepted):
    led = ledger(balance=10_000, straight_max=100)
    bets = {number_spot(7): cents, "even": 18 * cents}
    bet(led, bets)
    times = 2 if accepted else 1
    assert led.double(0) is accepted
    assert led.on_table == {spot: times * c for spot, c in bets.items()}
    assert led.balance == 10_000 - times * sum(bets.values())
    assert [(r.spot, r.reason) for r in led.refused] == (
        [] if accepted else [("double", f"{number_spot(7)} over the table limit")]
    )


def test_largest_stake_is_the_most_settled_on_one_spin():
    led = ledger()
    bet(led, {"even": 300})
    led.settle(0, 1)
    bet(led, {"even": 700, number_spot(0): 10})
    led.settle(1, 2)
    assert led.largest_stake == 710
