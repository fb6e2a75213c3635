"""The exact odds of the live strategy on the simulated table, against live
runs of the real engine there (every setting within the runs' 99.9 %
intervals), against closed forms and against the chain as first written;
every chain solved here also passes Wald's identity."""

import math
from fractions import Fraction

import pytest

from sorvane_table.base.errors import TooManyStates
from sorvane_table.lab import live_chain, outcome_chain
from sorvane_table.lab.live_chain import chain_of, live_exact_or_reason, live_odds
from sorvane_table.model.clock import VirtualClock
from sorvane_table.runs.one_run import play_once
from sorvane_table.runs.settings import RunSettings
from sorvane_table.runs.summary import wilson
from support.chain_checks import assert_wald
from support.reference_live_chain import reference_columns, reference_endings
from support.suite import SANITIZED, Z999
from support.twins import live, live_or_reason

T, F, E = "Talvori Simulator", "French Roulette", "European Roulette"

SETTINGS = [
    # base unit, balance, goal, loss limit, progression, table, runs
    (1, 100, 10, 50, [2.0], E, 600),  # the floor stops the second stake (70)
    (0.5, 100, 20, 80, [2.0], F, 300),  # the floor stops at step 2 or 3
    (0.2, 100, 10, 50, [37.0, 2.0], T, 500),  # one loss, then 37 times the stake
    (0.05, 100, 5, 20, [37.0, 2.0], F, 500),
    (1, 2000, 20, 2000, [37.0, 2.0], E, 600),  # the straight-up limit (25) stops step 1
    (0.5, 100, 10, 50, [1.5], E, 400),
    (0.2, 100, 5, 30, [1.5], F, 300),  # odd-cent even-money stakes on zero: 12.15
    (1, 200, 20, 150, [1.5], T, 300),  # 60.75 at step 3
]


def live_runs(engine, params, runs, first_seed):
    """Outcomes, final balances, settled spins and stops of `runs` live runs."""
    won, finals, spins, stops = 0, [], [], []
    clock = VirtualClock(start=0.0)
    for seed in range(first_seed, first_seed + runs):
        result, _session = play_once(engine, params, clock, seed)
        assert result.ledger_agrees, (seed, result.mismatches[:3], result.refused[:3])
        won += result.outcome == "Won"
        finals.append(result.engine_balance)
        spins.append(result.spins)
        stops.append(result.stop.kind)
    return won, finals, spins, stops


def mean_interval(values):
    """99.9 % interval of the mean of `values` (normal approximation)."""
    n = len(values)
    mean = math.fsum(values) / n
    sd = math.sqrt(math.fsum((v - mean) ** 2 for v in values) / (n - 1))
    half = Z999 * sd / math.sqrt(n)
    return mean - half, mean + half


@pytest.mark.parametrize(
    "base_unit, balance, goal, loss, progression, table, runs", SETTINGS, ids=lambda v: str(v)
)
def test_exact_odds_lie_in_the_99_9_intervals_of_live_runs(
    table_host, base_unit, balance, goal, loss, progression, table, runs, solver
):
    params = RunSettings(base_unit, balance, goal, loss, tuple(progression), table=table)
    odds, why = live_or_reason(params, solver)
    assert why is None
    assert_wald(odds)
    runs = max(40, runs // 4) if SANITIZED else runs
    won, finals, spins, stops = live_runs(table_host, params, runs, first_seed=9000)
    low, high = wilson(won, runs, Z999)
    assert low <= odds.won <= high, (odds.won, won / runs)
    for kind, chance in odds.stops.items():
        low, high = wilson(stops.count(kind), runs, Z999)
        assert low <= chance <= high, (kind, chance, stops.count(kind) / runs)
    # every balance a run ended with is one the exact distribution gives
    possible = {round(b * 100) for b, p in odds.final_balances if p > 0}
    assert {round(b * 100) for b in finals} <= possible
    low, high = mean_interval(finals)
    assert low <= odds.expected_final <= high, (odds.expected_final, (low, high))
    low, high = mean_interval(spins)
    assert low <= odds.expected_spins <= high, (odds.expected_spins, (low, high))


W = Fraction(1, 37)


@pytest.mark.parametrize(
    "table, final",
    [
        # base unit 1, balance 100, goal 1, loss limit 35: one spin staking 35;
        # any hit reaches 101 (zero on la partage: 101 + 9), a miss leaves 65,
        # where the next stake of 70 would pass the floor
        (T, (2 * 65 + 34 * 101 + 110) * W),
        (E, (2 * 65 + 35 * 101) * W),
    ],
)
def test_one_spin_closed_form(table, final, solver):
    odds = live(RunSettings(1, 100, 1, 35, (2.0,), table=table), solver)
    assert odds.won == pytest.approx(float(35 * W), abs=1e-12)
    assert odds.table_limit == pytest.approx(float(2 * W), abs=1e-12)
    assert odds.below_start == pytest.approx(float(2 * W), abs=1e-12)
    assert odds.expected_final == pytest.approx(float(final), abs=1e-9)
    assert odds.expected_spins == pytest.approx(1.0, abs=1e-12)
    assert_wald(odds)
    # 65 on a miss (then the floor stops the run), 101 on a hit, 110 on zero
    # where la partage returns half the even-money stake
    chances = {65: 2 * W, 101: 35 * W} if table == E else {65: 2 * W, 101: 34 * W, 110: W}
    assert [b for b, _p in odds.final_balances] == sorted(chances)
    assert dict(odds.final_balances) == pytest.approx(
        {b: float(p) for b, p in chances.items()}, abs=1e-12
    )
    assert odds.stops == pytest.approx(
        {
            "goal": float(35 * W),
            "loss floor": float(2 * W),
            "table maximum": 0.0,
            "nothing to stake": 0.0,
        },
        abs=1e-12,
    )
    mean = float(final)
    sd = math.sqrt(sum(float(p) * (b - mean) ** 2 for b, p in chances.items()))
    assert odds.profit_sd == pytest.approx(sd, rel=1e-12)


@pytest.mark.parametrize(
    "params, outcome, stop",
    [
        # 100 straight up is over the limit of 50, but the stake of 3,500
        # would pass the floor first
        (RunSettings(100, 1000, 10, 500, (2.0,)), "tied", "loss floor"),
        # 60 straight up is over the limit; the floor lies far below
        (RunSettings(60, 100000, 10, 90000, (2.0,)), "tied", "table maximum"),
        # the goal is reached before a bet
        (RunSettings(1, 100, 0, 50, (2.0,)), "won", "goal"),
        # the first stake (35) would pass the floor
        (RunSettings(1, 100, 10, 34, (2.0,)), "tied", "loss floor"),
        # nothing is ever staked
        (RunSettings(0.0002, 100, 10, 50, (0.5,)), "tied", "nothing to stake"),
        (RunSettings(0, 100, 10, 50, (2.0,)), "tied", "nothing to stake"),
        (RunSettings(1e12, 100, 10, 50, (2.0,)), "tied", "loss floor"),  # over every limit
    ],
)
def test_runs_that_stop_before_the_first_bet(params, outcome, stop, solver):
    odds = live(params, solver)
    assert getattr(odds, outcome) == 1.0
    assert (odds.expected_final, odds.expected_spins) == (odds.start, 0.0)
    assert odds.final_balances == ((odds.start, 1.0),) and odds.profit_sd == 0.0
    assert odds.stops[stop] == 1.0 and sum(odds.stops.values()) == 1.0
    assert odds.below_start == 0.0  # ending at the start is not below it
    assert_wald(odds)


@pytest.mark.parametrize(
    "params, reason",
    [
        (RunSettings(-0.1, 100, 10, 50, (2.0,)), "negative stake"),
        (RunSettings(0.1, 100, 10, 150, (2.0,)), "larger than the balance"),
        (RunSettings(0.1, 1e12, 10, 50, (2.0,)), "beyond what floats keep"),
    ],
)
def test_settings_the_chain_cannot_follow_give_a_reason(params, reason, solver):
    odds, why = live_or_reason(params, solver)
    assert odds is None and reason in why


def test_a_chain_larger_than_allowed_says_which_setting_to_change(solver):
    with pytest.raises(TooManyStates, match="more than 100 states: a larger base unit"):
        live(RunSettings(0.1, 100, 10, 50, (2.0,)), solver, max_states=100)


@pytest.mark.parametrize(
    "params",
    [
        RunSettings(0.1, 100, 10, 50, (2.0,), table=T),
        RunSettings(0.1, 100, 1, 20, (1.5,), table=T),
        # levels that grow by a factor of three past one peak, as a further
        # progression step becomes affordable
        RunSettings(0.5, 100, 10, 50, (1.2,), table=E),
    ],
    ids=str,
)
def test_a_chain_within_the_limit_is_never_refused_early(params):
    exact = chain_of(params, 10**8)
    exact._explore()
    assert not chain_of(params, exact.states).surely_too_large()
    # and one three times too large is told from its levels alone
    assert chain_of(params, exact.states // 3).surely_too_large()


def test_a_chain_far_too_large_is_refused_before_it_is_explored(monkeypatch):
    explore = live_chain._Chain._explore

    def levels_only(self, start_c=None):
        assert start_c is not None, "the whole chain was explored"
        return explore(self, start_c)

    monkeypatch.setattr(live_chain._Chain, "_explore", levels_only)
    # far more states than the reference's limit of 2 * 10^7
    with pytest.raises(TooManyStates, match="more than 20,000,000 states: a larger base unit"):
        live_odds(RunSettings(0.01, 1000, 100, 900, (2.0,)), solver="reference")


def test_a_chain_whose_walks_lu_would_fill_too_far_is_refused(monkeypatch):
    # the balance walks up and down at the last step, which stakes the same
    # after every loss; here any fill at all is too much
    monkeypatch.setattr(outcome_chain, "_FILL_PER_STATE", 0)
    monkeypatch.setattr(outcome_chain, "_FILL_ANYWAY", 0)
    odds, why = live_exact_or_reason(
        RunSettings(0.1, 100, 10, 50, (2.0, 1.0), table=T), solver="reference"
    )
    assert odds is None
    assert "walks up and down over too many cents" in why and "a larger base unit" in why


def columns(odds):
    return [
        odds.won,
        odds.lost,
        odds.tied,
        odds.table_limit,
        odds.below_start,
        odds.expected_final,
        odds.expected_spins,
    ]


def first_way(settings):
    x = reference_columns(settings)
    return [min(1.0, max(0.0, float(v))) for v in x[:5]] + [float(x[5]) / 100, float(x[6])]


@pytest.mark.parametrize(
    "params",
    [
        RunSettings(0.1, 100, 10, 50, (2.0,), table=T),  # 19,331 states in a few thousand levels
        RunSettings(0.5, 100, 20, 80, (2.0,), table=F),
        RunSettings(0.2, 100, 5, 30, (1.5,), table=F),  # odd-cent even-money stakes on zero
        RunSettings(1, 200, 20, 150, (1.5,), table=T),
        # the first stake is 0: a step to itself
        RunSettings(0.0002, 100, 5, 20, (1000.0, 2.0), table=E),
        # a progression that ends in 1.0 stakes the same after every loss: the
        # balance walks up and down at that step, in blocks of states solved by LU
        RunSettings(0.1, 100, 10, 50, (2.0, 1.0), table=T),
        RunSettings(0.2, 100, 10, 50, (1.5, 1.0), table=E),
        # 0.06 a number and 0.99 on the chance: a won chance loses 3 cents
        RunSettings(0.05, 30, 1, 5, (1.1,), table=E),
    ],
    ids=str,
)
def test_the_chain_agrees_with_the_first_way(params, solver):
    odds = live(params, solver)
    for new, old in zip(columns(odds), first_way(params), strict=True):
        assert new == pytest.approx(old, rel=1e-12, abs=1e-12)
    assert_wald(odds)
    finals, stops = reference_endings(params)
    assert dict((round(b * 100), p) for b, p in odds.final_balances) == pytest.approx(
        finals, abs=1e-12
    )
    assert odds.stops == pytest.approx(
        {kind: stops.get(kind, 0.0) for kind in odds.stops}, abs=1e-12
    )
    assert set(stops) <= set(odds.stops)
