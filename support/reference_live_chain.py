"""The live chain as it was first written, kept to check the level-by-level
one against: states in a dictionary found one at a time, the system handed
to absorbing.solve whole. Slow and a kilobyte a state, but simple. It also
gives the chance of each final balance and of each stop, from the visits to
each state (the transposed system, solved whole too), each run's stop told
by the functions `play` tells its stops with."""

import numpy as np

from sorvane_table.lab import live_chain
from sorvane_table.lab.absorbing import solve
from sorvane_table.lab.live_chain import CHANCE_HITS, MISSES, NUMBER_HITS, POCKETS
from sorvane_table.runs.settings import RunSettings
from sorvane_table.runs.stakes import Bounds, stake_at, stop_before


def reference_columns(settings: RunSettings) -> np.ndarray:
    """won, lost, tied, table limit, below start, final balance (cents) and
    settled spins from the start, by the first way."""
    return _solve(_chain(settings), settings)[0]


def reference_endings(settings: RunSettings) -> tuple[dict[int, float], dict[str, float]]:
    """The chance of each final balance (cents) and of each stop that ends
    a run, by the first way."""
    return _solve(_chain(settings), settings, endings=True)[1:]


def play_stop(settings: RunSettings, b_c: int, k: int) -> str:
    """The stop of a run ending at b_c cents before step k, as `play` tells
    it from the final balance and the next stake."""
    bounds = Bounds.of(settings)
    v = b_c / 100
    if v < bounds.floor:
        return "loss floor"
    if v >= bounds.target:
        return "goal"
    stop = stop_before(
        v, stake_at(settings.base_unit, live_chain._prog_list(settings.progression), k), bounds
    )
    assert stop is not None, (b_c, k)
    return stop[0]


def _chain(settings: RunSettings):
    bounds = Bounds.of(settings)
    plan = live_chain._Plan(
        settings.base_unit,
        settings.progression,
        bounds,
        live_chain.casino_mod.TABLES[settings.table],
    )
    return live_chain._Chain(plan, bounds.start, bounds.floor, bounds.target, 10**6, None)


def _solve(self, settings, endings: bool = False):
    p_miss = MISSES / POCKETS
    p_number, p_chance, p_zero = (NUMBER_HITS / POCKETS, CHANCE_HITS / POCKETS, 1 / POCKETS)
    if self.stops_before(self.ib_c, 0):
        start = play_stop(settings, self.ib_c, 0)
        return np.array(self.ending(self.ib_c) + (0.0,)), {self.ib_c: 1.0}, {start: 1.0}
    start = (self.ib_c, 0, self.ib_c)
    index = {start: 0}
    queue = [start]
    rows, cols, probs = [], [], []  # transitions among states
    end_rows, end_cents, end_probs = [], [], []  # transitions into endings
    end_stops = []  # the stop of each, where asked for
    floor, target = self.floor, self.target
    plan, stops_before, max_states = self.plan, self.stops_before, self.max_states
    # step k -> (stake, the step after a loss, (chance, payout) of each hit)
    steps: dict[int, tuple[int, int, tuple[tuple[float, int], ...]]] = {}
    i = 0
    while i < len(queue):
        b_c, k, peak = queue[i]
        step = steps.get(k)
        if step is None:
            s = plan.step(k)
            step = steps[k] = (
                s.bet_c,
                plan.canonical(k + 1),
                ((p_number, s.straight_c), (p_chance, s.chance_c), (p_zero, s.zero_c)),
            )
        bet_c, after_loss, hits = step
        d = b_c - bet_c
        moves = [(p_miss, (d, after_loss, peak))]
        for p, paid in hits:
            nb = d + paid
            moves.append((p, (nb, 0, nb) if nb >= peak else (nb, k, peak)))
        for p, key in moves:
            j = index.get(key)
            if j is None:
                nb = key[0]
                v = nb / 100
                if v < floor or v >= target or stops_before(nb, key[1]):
                    j = -1 - nb  # an ending, known by its balance
                else:
                    j = len(queue)
                    if j >= max_states:
                        raise live_chain.NotExact(f"the chain has more than {max_states:,} states")
                    queue.append(key)
                index[key] = j
            if j >= 0:
                rows.append(i)
                cols.append(j)
                probs.append(p)
            else:
                end_rows.append(i)
                end_cents.append(-1 - j)
                end_probs.append(p)
                if endings:
                    end_stops.append(play_stop(settings, key[0], key[1]))
        i += 1
    self.states = n = len(queue)
    balances, which = np.unique(np.array(end_cents, dtype=np.int64), return_inverse=True)
    stops, stop_of = np.unique(np.array(end_stops, dtype=object), return_inverse=True)
    rhs = np.zeros((n, self.OUTCOME_COLUMNS + 2))
    rhs[:, -1] = 1.0  # one settled spin per state visited
    values = np.array([self.ending(int(c)) for c in balances]).reshape(-1, 6)
    end_rows = np.array(end_rows, dtype=np.int64)
    np.add.at(rhs[:, :-1], end_rows, np.array(end_probs)[:, None] * values[which])
    try:
        x = solve(n, rows, cols, probs, rhs)
        # the visits v to each state from the start: v (I - Q) = e_0
        visits = solve(n, cols, rows, probs, np.eye(n, 1))[:, 0] if endings else None
    except live_chain.ChainError as exc:
        raise live_chain.NotExact(str(exc)) from None
    if x[0, 6] > live_chain.LONGEST_EXPECTED_RUN:
        raise live_chain.NotExact(
            f"a run takes {x[0, 6]:.3g} spins on average: practically never ends"
        )
    if visits is None:
        return x[0], {}, {}
    into = visits[end_rows] * np.array(end_probs)
    finals = np.bincount(which, weights=into, minlength=len(balances))
    by_stop = np.bincount(stop_of, weights=into, minlength=len(stops))
    return (
        x[0],
        {int(c): float(p) for c, p in zip(balances, finals, strict=True)},
        {str(k): float(p) for k, p in zip(stops, by_stop, strict=True)},
    )
