"""The answer to a question: the searched settings, the front, what any
staking can do beside them, and the verdict in plain words."""

from __future__ import annotations

from dataclasses import asdict, dataclass

from ..base.progress import Progress
from ..lab import workers
from ..model.money import to_cents
from ..model.table import Timing
from . import bounds
from .front import front, largest_goal, reaching
from .search import Question, Setting

SPINS_PER_HOUR = round(3600 / Timing().period)  # the simulated table's pace


@dataclass(frozen=True)
class Answer:
    question: Question
    settings: list[Setting]
    front: list[Setting]
    bounds: dict  # (goal, loss limit) -> the bounds' figures
    flats: dict  # (goal, loss limit, base unit) -> flat betting's figures
    spins_per_hour: int
    chance: float | None  # the chance asked for, if any

    @property
    def exact(self) -> list[Setting]:
        return [s for s in self.settings if s.exact]

    def most_often(self) -> Setting | None:
        """Of the settings with the largest chance of their goal, the one
        that loses least."""
        exact = self.exact
        if not exact:
            return None
        return max(exact, key=lambda s: (s.figures["won"], -s.figures["expected_loss"]))  # type: ignore[index]

    def cheapest(self) -> Setting | None:
        """Of the settings that ever reach their goal, the one that loses
        least on average."""
        playing = [s for s in self.exact if s.figures["won"] > 0]  # type: ignore[index]
        if not playing:
            return None
        return min(playing, key=lambda s: (s.figures["expected_loss"], -s.figures["won"]))  # type: ignore[index]


def bound_figures(item) -> list[dict]:
    """(pairs of goal and loss limit that span the same cents, table): for
    each pair the ceiling, the best staking and bold play, as plain values.
    Runs on a worker."""
    pairs, table = item
    goal, loss = pairs[0]
    span = to_cents(goal) + to_cents(loss)
    if span > bounds.MOST_SPAN_C:
        note = (
            f"not computed: the goal and loss limit span {span:,} cents, the exact best "
            f"staking at most {bounds.MOST_SPAN_C:,}"
        )
        return [
            {
                "goal": g,
                "loss_limit": lo,
                "ceiling": bounds.ceiling(g, lo),
                "best_staking": None,
                "bold_play": None,
                "note": note,
            }
            for g, lo in pairs
        ]
    return [
        {
            "goal": goal,
            "loss_limit": loss,
            "ceiling": bounds.ceiling(goal, loss),
            "best_staking": {
                **_staking(best.staking),
                "policy": best.policy,
                "first_stake": best.first_stake,
                "first_on": best.first_on,
            },
            "bold_play": _staking(best.bold),
        }
        for (goal, loss), best in zip(pairs, bounds.best_stakings(pairs, table), strict=True)
    ]


def flat_figures(item) -> dict | None:
    goal, loss, unit, table = item
    if to_cents(goal) + to_cents(loss) > bounds.MOST_FLAT_SPAN_C:
        return None
    return {"base_unit": unit, **_staking(bounds.flat(goal, loss, unit, table))}


def _staking(s: bounds.Staking) -> dict:
    return {k: float(v) for k, v in asdict(s).items()}


def answer(
    q: Question, found: list[Setting], spins_per_hour: int, chance=None, jobs=None, cluster=None
) -> Answer:
    """The answer from the searched settings: the bounds at the goal and
    loss limit of every setting on the front (and of those the verdict
    names), on the workers."""
    on_front = front(found)
    partial = Answer(q, found, on_front, {}, {}, spins_per_hour, chance)
    named = list(on_front)
    for s in (partial.most_often(), partial.cheapest()):
        if s is not None and s not in named:
            named.append(s)
    pairs = sorted({(s.settings.goal, s.settings.loss_limit) for s in named}, key=_order)
    # Pairs that span the same cents from the floor to the goal are one problem.
    spans: dict[int, list] = {}
    for pair in pairs:
        spans.setdefault(to_cents(pair[0]) + to_cents(pair[1]), []).append(pair)
    flats = sorted(
        {(s.settings.goal, s.settings.loss_limit, s.settings.base_unit) for s in named}, key=_order
    )
    # The widest spans first: they take longest.
    widths = sorted(spans, reverse=True)
    items = [(spans[w], q.table) for w in widths] + [(*k, q.table) for k in flats]
    results: dict = {}
    progress = Progress(len(items))
    for position, result in workers.completed(_bound_or_flat, items, jobs=jobs, cluster=cluster):
        results[position] = result
        progress.update(len(results), "bounds of any staking")
    progress.close()
    found_bounds = {}
    for i in range(len(widths)):
        for bound in results[i]:
            found_bounds[(bound["goal"], bound["loss_limit"])] = bound
    found_bounds = {pair: found_bounds[pair] for pair in pairs}
    found_flats = {
        flats[i]: results[len(widths) + i]
        for i in range(len(flats))
        if results[len(widths) + i] is not None
    }
    return Answer(q, found, on_front, found_bounds, found_flats, spins_per_hour, chance)


def _order(key):
    return tuple(float(k) for k in key)


def _bound_or_flat(item):
    return bound_figures(item) if len(item) == 2 else flat_figures(item)


def _losses(n: int) -> str:
    return "1 loss" if n == 1 else f"{n} losses"


def _streak_stakes(n: int, largest: float) -> str:
    """The stakes of the losses survived in a row, the last the largest."""
    if n == 1:
        return f"staking {largest:.2f} on it"
    return f"staking up to {largest:.2f} on them"


def _pct(p: float) -> str:
    if 0 < p < 0.0001:
        return "< 0.01 %"
    return f"{100 * p:.2f} %"


def per_hour(s: Setting, spins_per_hour: int) -> float:
    f = s.figures
    assert f is not None
    return f["expected_loss"] / f["bets_per_run"] * spins_per_hour if f["bets_per_run"] else 0.0


def verdict(a: Answer) -> list[str]:
    """The answer in plain words, a sentence a line."""
    exact = a.exact
    if not exact:
        return ["No setting searched has exact odds: see the reasons listed."]
    losing = [s for s in exact if s.figures["profit_per_run"] < 0]  # type: ignore[index]
    losses = sorted(s.figures["expected_loss"] for s in exact)  # type: ignore[index]
    hourly = sorted(per_hour(s, a.spins_per_hour) for s in exact if s.figures["bets_per_run"])  # type: ignore[index]
    every = (
        "Every setting searched"
        if len(losing) == len(exact)
        else f"{len(losing)} of {len(exact)} settings"
    )
    lines = [
        f"{every} loses on average: {_span(losses)} a run"
        + (f", {_span(hourly)} an hour at {a.spins_per_hour} spins an hour." if hourly else ".")
        + " No staking changes that: the house keeps its edge on every amount staked."
    ]
    top, cheap = a.most_often(), a.cheapest()
    assert top is not None
    t = top.figures
    assert t is not None
    lines.append(
        f"Reaches the goal most often: {top.label()}: {_pct(t['won'])}, losing "
        f"{t['expected_loss']:.2f} a run on average; it survives {_losses(t['losses_survived'])} "
        f"in a row from the start, {_streak_stakes(t['losses_survived'], t['streak_stake'])}"
        + (
            f"; its largest stake, {t['largest_stake']:.2f}, comes in "
            f"{_pct(t['largest_stake_chance'])} of runs"
            if t.get("largest_stake") is not None
            else ""
        )
        + (
            f"; a run that ends below the start loses {t['mean_loss_when_losing']:.2f} on average."
            if t.get("mean_loss_when_losing") is not None
            else "."
        )
    )
    if cheap is not None and cheap is not top:
        c = cheap.figures
        assert c is not None
        lines.append(
            f"Costs least: {cheap.label()}: loses {c['expected_loss']:.2f} a run, but reaches "
            f"the goal only {_pct(c['won'])} ({c['bets_per_run']:.1f} bets a run)."
        )
    lines.append(_below_the_best(a, top))
    if len(exact) > 1:
        lines.append(
            "No single setting is best: the one that wins most often risks the most a run, "
            "the one that costs least hardly ever wins; the front below lists every trade-off."
        )
    if a.chance is not None:
        lines += chance_lines(a)
    return lines


def _span(values: list[float]) -> str:
    if f"{values[0]:.2f}" == f"{values[-1]:.2f}":
        return f"{values[0]:.2f}"
    return f"from {values[0]:.2f} to {values[-1]:.2f}"


def _below_the_best(a: Answer, top: Setting) -> str:
    """The ceiling, the best staking and flat betting at the goal and loss
    limit of `top`, beside its chance."""
    s, t = top.settings, top.figures
    assert t is not None
    bound = a.bounds[(s.goal, s.loss_limit)]
    said = (
        f"At goal +{s.goal} and loss limit {s.loss_limit} no staking can beat "
        f"{_pct(bound['ceiling'])}"
    )
    best = bound["best_staking"]
    if best is None:
        said += f"; the best staking at this table is {bound['note']}."
    else:
        said += (
            f"; the best at this table reaches {_pct(best['chance'])} ({best['policy']}) and "
            f"loses {best['expected_loss']:.2f} a run: the strategy stays "
            f"{100 * (best['chance'] - t['won']):.2f} points below it."
        )
    flat = a.flats.get((s.goal, s.loss_limit, s.base_unit))
    if flat:
        said += (
            f" Flat betting one base unit ({flat['base_unit']}) on the even-money chance "
            f"reaches {_pct(flat['chance'])} and loses {flat['expected_loss']:.2f} a run."
        )
    return said


def chance_lines(a: Answer) -> list[str]:
    assert a.chance is not None
    meeting = reaching(a.settings, a.chance)
    if not meeting:
        top = a.most_often()
        most = (
            f"; the most is {_pct(top.figures['won'])}, at {top.label()}"
            if top and top.figures
            else ""
        )
        return [f"No setting searched reaches its goal with {_pct(a.chance)} or more{most}."]
    first = meeting[0]
    f = first.figures
    assert f is not None
    goal = largest_goal(a.settings, a.chance)
    assert goal is not None and goal.figures is not None
    return [
        f"{len(meeting)} settings reach their goal with at least {_pct(a.chance)}; risking the "
        f"least: {first.label()}: {_pct(f['won'])}, losing {f['expected_loss']:.2f} a run.",
        f"The largest goal reached with at least {_pct(a.chance)}: +{goal.settings.goal}, at "
        f"{goal.label()}: {_pct(goal.figures['won'])}.",
    ]
