"""The chain solver against NumPy's dense solve of the same system, on chains
whose blocks come in every shape the order handles: none, a peak that the
states below it climb back to, walks that cycle without it, and blocks larger
than the pieces LU takes at a time."""

import numpy as np
import pytest

from sorvane_table.base.errors import ChainError
from sorvane_table.lab import outcome_chain
from sorvane_table.lab.outcome_chain import solve_outcomes

CHANCES = (2 / 37, 16 / 37, 18 / 37, 1 / 37)
ENDINGS = np.array([[1.0, 0.0, 250.0], [0.0, 1.0, 40.0], [0.0, 0.0, 100.0]])
REWARDS = np.array([[1.0, 3.0], [1.0, 7.0]])


def dense(successors):
    """X of (I - Q) X = B from state 0, and the chance of each ending from
    state 0, with Q, B and the steps into the endings written out in full."""
    n, m = successors.shape
    q = np.zeros((n, n))
    b = np.zeros((n, ENDINGS.shape[1] + REWARDS.shape[1]))
    into = np.zeros((n, len(ENDINGS)))
    for i in range(n):
        for o in range(m):
            j = successors[i, o]
            if j >= 0:
                q[i, j] += CHANCES[o]
            else:
                b[i, : ENDINGS.shape[1]] += CHANCES[o] * ENDINGS[-1 - j]
                into[i, -1 - j] += CHANCES[o]
        b[i, ENDINGS.shape[1] :] = REWARDS[i % 2]
    fundamental = np.linalg.inv(np.eye(n) - q)
    return (fundamental @ b)[0], (fundamental @ into)[0]


def random_chain(seed: int, n: int, reach: int, back_to_peak: bool) -> np.ndarray:
    """State i steps down to i - 1 on a miss (state 0 ends), so every state
    can end; its other outcomes lead to states at most `reach` away, or end.
    With back_to_peak, some steps lead back to the first state of a run of
    ten, as a run's balance climbs back to exactly its peak."""
    rng = np.random.default_rng(seed)
    succ = np.empty((n, 4), dtype=np.int32)
    succ[:, 0] = np.arange(n) - 1
    succ[0, 0] = -1
    succ[:, 1:] = np.clip(np.arange(n)[:, None] + rng.integers(-reach, reach + 1, (n, 3)), 0, n - 1)
    ends = rng.random((n, 3)) < 0.2
    succ[:, 1:][ends] = -1 - rng.integers(0, len(ENDINGS), int(ends.sum()))
    if back_to_peak:
        climbs = rng.random(n) < 0.3
        succ[climbs, 2] = (np.arange(n)[climbs] // 10) * 10
    return succ


@pytest.mark.parametrize("piece", [1 << 19, 7, 1])
@pytest.mark.parametrize(
    "seed, n, reach, back_to_peak",
    [
        (1, 80, 0, False),  # steps to itself only: no blocks
        (2, 120, 0, True),  # blocks closed by the steps back to their peak
        (3, 150, 2, False),  # walks up and down: blocks without a peak
        (4, 200, 3, True),
        (5, 40, 40, False),  # one block of nearly every state
    ],
)
def test_the_chain_solves_as_numpy_solves_it_dense(
    monkeypatch, piece, seed, n, reach, back_to_peak
):
    monkeypatch.setattr(outcome_chain, "_PIECE", piece)
    monkeypatch.setattr(outcome_chain, "_SMALLEST_PIECE", 1)
    succ = random_chain(seed, n, reach, back_to_peak)
    groups = np.arange(n) % 2
    solved = solve_outcomes(succ, CHANCES, ENDINGS, groups, REWARDS, ending_chances=True)
    totals, ending_chances = dense(succ)
    assert solved.totals == pytest.approx(totals, rel=1e-10, abs=1e-12)
    assert solved.ending_chances == pytest.approx(ending_chances, rel=1e-10, abs=1e-12)
    assert solved.ending_chances.sum() == pytest.approx(1.0, abs=1e-12)


def test_states_that_never_end_are_refused():
    # states 1 and 2 step only to each other
    succ = np.array([[1, -1, -1, -1], [2, 2, 1, 2], [1, 1, 1, 2]], dtype=np.int32)
    with pytest.raises(ChainError, match="never end"):
        solve_outcomes(succ, CHANCES, ENDINGS, np.zeros(3, dtype=int), REWARDS)
