"""The front of chance against expected loss, and the best points, against
the plain definitions worked out pair by pair."""

import random

import pytest

from sorvane_table.lab.front import best_of, on_front


def beaten(p, points):
    return any(q is not None and q[0] >= p[0] and q[1] >= p[1] and q != p for q in points)


def random_points(seed):
    rng = random.Random(seed)
    # few distinct values, so that equal chances and equal profits are common
    return [
        None if rng.random() < 0.1 else (rng.choice((0.1, 0.3, 0.5, 0.7)), rng.randint(-5, 0))
        for _ in range(rng.randint(0, 40))
    ]


@pytest.mark.parametrize("seed", range(40))
def test_the_front_is_every_point_no_other_beats(seed):
    points = random_points(seed)
    assert on_front(points) == [p is not None and not beaten(p, points) for p in points]


@pytest.mark.parametrize("seed", range(10))
def test_the_best_points_are_all_those_with_the_top_figure(seed):
    points = random_points(seed)
    known = [p for p in points if p is not None]
    best = best_of(points)
    for kind, axis in (("chance", 0), ("profit", 1)):
        top = max((p[axis] for p in known), default=None)
        assert best[kind] == [i for i, p in enumerate(points) if p is not None and p[axis] == top]


def test_a_trade_between_chance_and_loss_is_on_the_front():
    points = [(0.6, -5.0), (0.4, -2.0), (0.4, -3.0), (0.6, -5.0), (0.01, -1.0), None, (0.3, -4.0)]
    assert on_front(points) == [True, True, False, True, True, False, False]
    assert best_of(points) == {"chance": [0, 3], "profit": [4]}
