"""A check every solved live chain must pass: Wald's identity. Each spin is a
fair game less the house's edge on each stake (1/37 of a straight-up stake,
1/37 of an even-money stake, or 1/74 where la partage returns half of it on
zero), so a run's expected profit is minus the expected totals staked times
those edges; la partage rounds each half it returns to the even cent, which
moves the profit by at most half a cent a zero.

Reference: A. Wald, On cumulative sums of random variables, Ann. Math.
Statist. 15 (1944) 283-296."""

import pytest

from sorvane_table.lab.live_chain import LiveOdds


def assert_wald(odds: LiveOdds) -> None:
    chance_edge = 1 / 74 if odds.la_partage else 1 / 37
    by_edges = -(odds.staked_numbers / 37 + odds.staked_chance * chance_edge)
    rounding = 0.005 * odds.expected_spins / 37 if odds.la_partage else 0.0
    slack = rounding + 1e-9 * max(1.0, odds.staked_numbers + odds.staked_chance)
    assert abs(odds.expected_profit - by_edges) <= slack, (odds.expected_profit, by_edges)
    assert odds.house_take == pytest.approx(-by_edges, rel=1e-12, abs=1e-12)
