"""A batch's figures kept as counts of equal values are exactly what the
statistics module gives for the whole list of values."""

import statistics

import pytest
from hypothesis import given
from hypothesis import strategies as st

from sorvane_table.model.money import from_cents
from sorvane_table.runs.tally import Values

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
