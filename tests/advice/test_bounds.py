"""What any staking can do, against closed forms and a brute-force solve:
the gambler's ruin for flat even-money stakes, Dubins and Savage's bold play
on dyadic targets, the optional-stopping ceiling, and the best staking of a
tiny table found by plain value iteration over every stake."""

import itertools

import numpy as np
import pytest

from sorvane_table.advice import bounds
from sorvane_table.model.ledger import half_back

EUROPEAN, FRENCH = "European Roulette", "French Roulette"
P, Q = 18 / 37, 19 / 37


def dubins_savage(x: float, depth: int = 60) -> float:
    """Bold play's chance of doubling-up to 1 from x at even money."""
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    if depth == 0:
        return 0.0
    if x <= 0.5:
        return P * dubins_savage(2 * x, depth - 1)
    return P + Q * dubins_savage(2 * x - 1, depth - 1)


def test_the_gamblers_ruin_of_one_step_each_way_is_the_chance_of_one_spin():
    assert bounds.flat_closed_form(1, 1, 1) == pytest.approx(P, abs=1e-15)


@pytest.mark.parametrize(
    ("goal", "loss", "unit"), [(10, 50, 1), (20, 200, 5), (5, 10, 0.5), (3, 7, 2), (0.3, 0.9, 0.1)]
)
def test_flat_betting_where_zero_takes_the_stake_is_the_gamblers_ruin(goal, loss, unit):
    problem = bounds._Problem(goal, loss, bounds.Rules.of(EUROPEAN))
    chain = problem.staking(np.column_stack(problem.evaluate(*problem.flat(round(unit * 100)))))
    assert chain.chance == pytest.approx(bounds.flat_closed_form(goal, loss, unit), abs=1e-12)
    # Wald: the house keeps 1/37 of every stake.
    assert chain.expected_loss == pytest.approx(unit * chain.expected_bets / 37, rel=1e-9)


def test_flat_betting_with_la_partage_loses_half_the_edge():
    flat = bounds.flat(10, 50, 1, FRENCH)
    assert flat.expected_loss == pytest.approx(flat.expected_bets / 74, rel=1e-9)
    assert flat.chance > bounds.flat(10, 50, 1, EUROPEAN).chance


@pytest.mark.parametrize("start", [1, 3, 5, 7, 11, 13, 21])
def test_bold_play_on_even_money_is_best_and_is_dubins_and_savages(start):
    # Goal plus loss limit 32.00 in cents is 2**12: the start is a dyadic share of it.
    loss = start * 1.28  # 128 cents a step of 1/25
    goal = 40.96 - loss
    best = bounds.best_staking(round(goal, 2), round(loss, 2), EUROPEAN, numbers=False)
    expected = dubins_savage(round(loss * 100) / 4096)
    assert best.staking.chance == pytest.approx(expected, abs=1e-13)
    assert best.bold.chance == pytest.approx(expected, abs=1e-13)
    assert best.policy.startswith("bold play on the even-money chance")


def brute_force(width: int, start: int, la_partage: bool, numbers: bool, sweeps=600) -> float:
    """Value iteration over every stake from one cent to all the balance
    above the floor, with no pruning, on a tiny table."""
    v = [0.0] * width

    def at(x):
        return 1.0 if x >= width else v[x]

    for _ in range(sweeps):
        new = v[:]
        for x in range(1, width):
            options = []
            for s in range(1, x + 1):
                back = half_back(s) if la_partage else 0
                options.append(P * at(x + s) + P * at(x - s) + at(x - s + back) / 37)
                if numbers:
                    options.append(at(x + 35 * s) / 37 + 36 / 37 * at(x - s))
            new[x] = max(options)
        v = new
    return v[start]


@pytest.mark.parametrize(
    ("table", "numbers"), list(itertools.product([EUROPEAN, FRENCH], [True, False]))
)
def test_the_best_staking_is_what_trying_every_stake_finds(table, numbers):
    goal, loss = 0.29, 0.13  # 42 cents of balances
    best = bounds.best_staking(goal, loss, table, numbers=numbers)
    rules = bounds.Rules.of(table)
    assert best.staking.chance == pytest.approx(
        brute_force(42, 13, rules.la_partage, numbers), abs=1e-12
    )


@pytest.mark.parametrize("table", [EUROPEAN, FRENCH, "Talvori Simulator"])
@pytest.mark.parametrize(("goal", "loss"), [(3, 12), (5, 10), (2.5, 0.75)])
def test_the_best_staking_stays_below_the_ceiling_and_above_bold_and_flat(table, goal, loss):
    best = bounds.best_staking(goal, loss, table)
    ceiling = bounds.ceiling(goal, loss)
    assert best.bold.chance <= best.staking.chance <= ceiling
    assert bounds.flat(goal, loss, 0.1, table).chance <= best.staking.chance
    assert best.staking.expected_loss > 0  # the house keeps its edge whatever is staked


@pytest.mark.parametrize("table", [EUROPEAN, FRENCH])
def test_goals_and_loss_limits_of_one_span_share_one_solve(table):
    pairs = [(3, 12), (5, 10), (14, 1)]
    together = bounds.best_stakings(pairs, table)
    for (goal, loss), best in zip(pairs, together, strict=True):
        alone = bounds.best_staking(goal, loss, table)
        assert best.staking.chance == pytest.approx(alone.staking.chance, abs=1e-13)
        assert best.bold.chance == pytest.approx(alone.bold.chance, abs=1e-13)
        assert best.staking.chance <= bounds.ceiling(goal, loss)


@pytest.mark.parametrize("table", [EUROPEAN, FRENCH, "Talvori Simulator"])
@pytest.mark.parametrize("numbers", [True, False])
@pytest.mark.parametrize(("goal", "loss"), [(7.5, 4.3), (3, 17)])
def test_near_improvements_find_what_trying_every_stake_each_time_finds(table, numbers, goal, loss):
    near = bounds.best_staking(goal, loss, table, numbers=numbers)
    every = bounds.best_staking(goal, loss, table, numbers=numbers, near_rounds=0)
    for mine, theirs in [(near.staking, every.staking), (near.bold, every.bold)]:
        assert mine.chance == pytest.approx(theirs.chance, abs=1e-12)
        # Policies whose chances differ by less than the tolerance are equally
        # good: the two searches may end on different ones, which stake a
        # little differently.
        assert mine.expected_loss == pytest.approx(theirs.expected_loss, rel=1e-6)
        assert mine.expected_bets == pytest.approx(theirs.expected_bets, rel=1e-6)


@pytest.mark.parametrize("table", [EUROPEAN, FRENCH])
def test_a_near_improvement_takes_only_stakes_the_table_allows(table):
    problem = bounds._Problem(6, 9, bounds.Rules.of(table))
    even, number = problem.bold()
    chances = problem.exact(even, number)[:, 0]
    assert problem.stakes.improve_near(chances, even, number, bounds.TOLERANCE) > 0
    stakes = problem.stakes
    assert ((even == 0) | (number == 0)).all()
    assert (even <= stakes.even_most).all() and (number <= stakes.number_most).all()
    # A stake where the policy had one, and never a policy worse than bold play.
    assert ((even > 0) | (number > 0))[1:].all()
    assert (problem.exact(even, number)[:, 0] >= chances - 1e-15).all()
