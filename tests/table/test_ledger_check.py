"""The engine's balance, as its live statistics draw it, against the table's
own ledger of the chips it received and paid, after every settled spin of
many seeded live runs. They agree to the cent at every point, also on zero at
a la partage table with an even-money stake of an odd number of cents, where
both return the half to the even cent.
"""

import pytest

from sorvane_table.model.clock import VirtualClock
from sorvane_table.model.money import is_cents, to_cents
from sorvane_table.runs.one_run import play_once
from sorvane_table.runs.settings import RunSettings

SEEDS = range(12)

CASES = [
    # base unit, progression, table, balance, goal, loss limit, and whether
    # the runs meet a zero at a la partage table (Talvori Simulator, French
    # Roulette) with an odd-cent even-money stake (18 base units times the
    # cumulative factor, rounded to cents): the half-cent case
    (0.07, [1.5], "Talvori Simulator", 100, 10, 50, True),  # 1.89 at step 1
    (0.07, [1.5], "European Roulette", 100, 10, 50, False),  # no la partage
    (0.3, [1.5], "Talvori Simulator", 1000, 30, 1000, True),  # 12.15 at step 2
    (0.1, [2.5], "French Roulette", 100, 10, 80, True),  # 11.25 at step 2
    (0.07, [37, 2], "Talvori Simulator", 500, 5, 500, False),  # 1.26 times 37 * 2**k: even
    (0.13, [1.5, 1.3], "European Roulette", 200, 20, 150, False),  # no la partage
    (0.1, [2], "Talvori Simulator", 100, 10, 50, False),  # 1.8 times 2**k: even
    (1, [2.5], "French Roulette", 1000, 50, 1000, True),  # 281.25 at step 3
    # Even-money stakes whose float times 100 lies just below their whole
    # cents and whose half is an odd number of cents: 4.14 gives 2.07 back and
    # 9.54 gives 4.77 at step 0 (then 2**k times that: even halves)
    (0.23, [2], "Talvori Simulator", 100, 10, 50, False),
    (0.53, [2], "French Roulette", 200, 10, 100, False),
]


def half_cent_spins(settled, la_partage):
    """Settled spins where the la partage refund is half an odd cent."""
    return sum(
        1
        for s in settled
        if la_partage
        and s.number == 0
        and any(c % 2 for spot, c in s.bets.items() if not spot.startswith("number"))
    )


def check_run(result, session):
    ledger = session.table.ledger
    la_partage = session.table.spec.la_partage
    assert result.refused == [], "the table refused chips the engine paid for"
    assert result.mismatches == []
    assert result.points == result.bets + 2  # graph start, one per bet, the end
    prev_settled = 0
    for point in session.points:
        assert is_cents(point.engine), f"engine balance {point.engine!r} is not whole cents"
        new = ledger.settled[prev_settled : point.settled]
        assert len(new) <= 1, "more than one spin settled between two bets"
        assert to_cents(point.engine) == point.table_cents, (
            f"spin {point.spin}: engine {point.engine!r}, table {point.table_cents} cents, "
            f"after {new}"
        )
        prev_settled = point.settled
    assert prev_settled == len(ledger.settled) == result.spins
    return half_cent_spins(ledger.settled, la_partage)


@pytest.mark.parametrize("double_control", [True, False], ids=["double", "no-double"])
@pytest.mark.parametrize("base_unit, progression, table, balance, goal, loss, half_cents", CASES)
def test_engine_balance_equals_the_table_ledger(
    table_host, base_unit, progression, table, balance, goal, loss, half_cents, double_control
):
    params = RunSettings(
        base_unit,
        balance,
        goal,
        loss,
        tuple(progression),
        table=table,
        double_control=double_control,
    )
    clock = VirtualClock(start=0.0)
    settled = half_cent_zeros = 0
    for seed in SEEDS:
        result, session = play_once(table_host, params, clock, seed)
        half_cent_zeros += check_run(result, session)
        settled += result.spins
    assert settled > len(SEEDS)  # the runs did play
    # where such a zero can come, the seeded runs meet one
    assert (half_cent_zeros > 0) == half_cents, half_cent_zeros


def test_runs_without_half_cents_agree_exactly_also_with_the_double_control(table_host):
    params = RunSettings(0.1, 100, 10, 50, (2,))  # every even-money stake is 1.8 times 2^k
    doubles = 0
    for seed in SEEDS:
        result, session = play_once(table_host, params, VirtualClock(0.0), seed)
        assert result.mismatches == [] and result.ledger_agrees
        doubles += session.table.doubles
    assert doubles > 0  # stakes of 0.4, 0.8, ... per number went on by doubling
