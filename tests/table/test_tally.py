"""A batch's figures kept as counts of equal values are exactly what the
statistics module gives for the whole list of values; what --json lists of
the runs, and which runs it names worst and best."""

import statistics

import pytest
from hypothesis import given
from hypothesis import strategies as st

from sorvane_table.model.money import from_cents
from sorvane_table.runs.one_run import RunResult
from sorvane_table.runs.settings import RunSettings
from sorvane_table.runs.stop import Stop
from sorvane_table.runs.summary import Tally, as_json
from sorvane_table.runs.tally import LISTED_RUNS, Values

cents = st.lists(st.integers(-(10**7), 10**7), min_size=1, max_size=300)
few_values = st.lists(st.sampled_from([-150, -1, 0, 1, 7, 7_000]), min_size=1, max_size=300)
spins = st.lists(st.integers(0, 400), min_size=1, max_size=300)


@given(st.one_of(cents, few_values))
def test_amounts_give_the_figures_of_their_list(values):
    amounts = [from_cents(c) for c in values]
    kept = Values(amounts)
    assert kept.mean() == statistics.fmean(amounts)
    assert kept.median() == statistics.median(amounts)
    assert (kept.least(), kept.greatest()) == (min(amounts), max(amounts))
    if len(amounts) > 1:
        assert kept.stdev() == statistics.stdev(amounts)


@given(spins)
def test_whole_numbers_stay_whole_and_give_the_figures_of_their_list(values):
    kept = Values(values)
    assert kept.all_ints()
    median = kept.median()
    assert median == statistics.median(values) and type(median) is type(statistics.median(values))
    assert kept.mean() == statistics.fmean(values)
    assert sorted(values) == list(kept)


def test_an_empty_tally_has_no_median():
    with pytest.raises(statistics.StatisticsError):
        Values().median()


def run(seed, profit_cents, spins=3):
    """A finished run of a batch, as a tally takes it in."""
    start = 10_000
    return RunResult(
        seed=seed,
        settings=RunSettings(),
        outcome="Won" if profit_cents > 0 else "Lost",
        stop=Stop("goal" if profit_cents > 0 else "loss floor", ""),
        engine_balance=from_cents(start + profit_cents),
        table_cents=start + profit_cents,
        spins=spins,
        bets=spins,
        largest_stake_cents=350,
        table_seconds=0.0,
        wall_seconds=0.0,
        points=spins + 1,
        mismatches=[],
        refused=[],
    )


@pytest.mark.parametrize(
    "runs, listed", [(LISTED_RUNS - 1, True), (LISTED_RUNS, True), (LISTED_RUNS + 1, False)]
)
def test_json_lists_every_run_up_to_the_listing_limit(runs, listed):
    tally = Tally.of(run(seed, 100 - seed % 300, spins=seed % 7) for seed in range(runs))
    doc = as_json(tally, RunSettings())
    assert doc["runs"] == runs
    if listed:
        assert doc["seeds"] == list(range(runs))
        assert doc["spins"] == [seed % 7 for seed in range(runs)]
    else:
        assert "seeds" not in doc and "spins" not in doc


def test_the_worst_and_best_runs_are_the_first_of_their_profit():
    profits = [250, -40, 0, 250, -40, 120, -40, 250]
    tally = Tally.of(run(seed, profit) for seed, profit in enumerate(profits, 100))
    doc = as_json(tally, RunSettings())
    assert (doc["worst"]["seed"], doc["worst"]["profit"]) == (101, -0.4)
    assert (doc["best"]["seed"], doc["best"]["profit"]) == (100, 2.5)
