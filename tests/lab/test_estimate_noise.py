"""The noise of the engine's 1000-run estimates and of its base-unit search."""

import contextlib
import io

import numpy as np
import pytest
import Sorvane
from scipy.stats import binom

from sorvane_table.lab.estimate_noise import estimate_of, estimate_range, pick_chances, search_noise
from sorvane_table.runs.summary import wilson
from support.suite import Z999


@pytest.mark.parametrize(
    "chance, low, high",
    [
        (0.75, 72.3, 77.7),  # about +-2.7 points
        (0.5, 46.9, 53.1),
        (0.0, 0.0, 0.0),
        (1.0, 100.0, 100.0),
    ],
)
def test_estimate_range(chance, low, high):
    r = estimate_range(chance)
    assert (r.low, r.high) == (low, high)
    assert r.coverage >= 0.95
    # the range is the narrowest central one: one count less at either end
    # leaves out more than 2.5 %
    k_low, k_high = round(low * 10), round(high * 10)
    if 0 < chance < 1:
        assert binom.cdf(k_low, 1000, chance) > 0.025
        assert binom.sf(k_high - 1, 1000, chance) > 0.025


def test_estimate_of_is_the_engines_rounding():
    assert [estimate_of(k) for k in (0, 1, 537, 999, 1000)] == [0.0, 0.1, 53.7, 99.9, 100.0]


def test_pick_chances_of_units_far_apart_and_of_units_not_admitted():
    assert pick_chances([0.2, 0.9], [True, True]) == pytest.approx([0.0, 1.0], abs=1e-12)
    # nothing admitted: every estimate 0.0, the first unit wins
    assert pick_chances([0.5, 0.9], [False, False]) == pytest.approx([1.0, 0.0])
    # an admitted unit that never succeeds ties with a unit not admitted
    assert pick_chances([0.9, 0.0], [False, True]) == pytest.approx([1.0, 0.0])


def test_search_noise_names_the_best_and_the_chance_of_another():
    noise = search_noise([0.70, 0.71, 0.30], [True, True, True])
    assert noise.best_index == 1
    assert sum(noise.picks) == pytest.approx(1.0, abs=1e-12)
    assert noise.wrong_pick == pytest.approx(noise.picks[0] + noise.picks[2])
    assert 0.2 < noise.wrong_pick < 0.5  # one point apart: often the wrong one


def test_pick_chances_match_the_engines_search_on_binomial_estimates(monkeypatch, host):
    """The engine's own Sorvane_Optimal_Base_Unit, fed estimates drawn as
    1000-run binomial counts, picks each unit as often as computed."""
    units = [1, 2, 5, 10]
    chances = {1: 0.60, 2: 0.61, 5: 0.60, 10: 0.9}  # 10 is not admitted (goal 8)
    rng = np.random.default_rng(7)

    def estimate(base_unit, initial_balance, goal, max_loss, username, already_checked):
        return estimate_of(int(rng.binomial(1000, chances[base_unit])))

    monkeypatch.setattr(Sorvane, "Sorvane_Percentage", estimate)
    host.answer_with("get_base_units", lambda casino, table, currency: units)
    trials = 20_000
    counts = dict.fromkeys(units, 0)
    with contextlib.redirect_stdout(io.StringIO()):
        for _ in range(trials):
            unit, _pct = Sorvane.Sorvane_Optimal_Base_Unit("c", "t", "EUR", 100, 8, 50, "u")
            counts[unit] += 1
    expected = pick_chances([chances[u] for u in units], [u <= 8 for u in units])
    for unit, p in zip(units[:3], expected, strict=False):
        low, high = wilson(counts[unit], trials, Z999)
        assert low <= p <= high, (unit, counts[unit] / trials, p)
    assert counts[10] == 0 and expected[3] == 0.0
