"""The advisor's page from an answer."""

from __future__ import annotations

from ..pictures import front_page
from .answer import Answer, per_hour, verdict
from .report import _pct

HEADER = (
    "base unit",
    "goal",
    "loss limit",
    "progression",
    "chance",
    "ceiling",
    "best staking",
    "profit a run",
    "house's take",
    "bets a run",
    "profit an hour",
    "mean loss when losing",
    "losses in a row",
    "largest stake",
    "its chance",
)


def _short(s) -> str:
    st = s.settings
    return f"{st.base_unit} · +{st.goal} · -{st.loss_limit} · {st.progression_text}"


def html(a: Answer) -> str:
    q = a.question
    others = [
        (s.figures["expected_loss"], s.figures["won"], "")  # type: ignore[index]
        for s in a.exact
        if s not in a.front
    ]
    front = [(s.figures["expected_loss"], s.figures["won"], _short(s)) for s in a.front]  # type: ignore[index]
    top = a.most_often()
    bound = a.bounds.get((top.settings.goal, top.settings.loss_limit)) if top else None
    bold = None
    if bound is not None and bound["bold_play"] is not None:
        bold = (bound["bold_play"]["expected_loss"], bound["bold_play"]["chance"], "bold play")
    title = f"Front at {q.table}, balance {q.balance}" + (
        f" (lines: goal +{top.settings.goal}, loss limit {top.settings.loss_limit})" if top else ""
    )
    plot = front_page.front_plot(
        others,
        front,
        bound["ceiling"] if bound else None,
        (bound["best_staking"] or {}).get("chance") if bound else None,
        bold,
        title,
    )
    distribution = ""
    if top is not None and top.figures and top.figures.get("final_balances"):
        distribution = front_page.distribution_plot(
            top.figures["final_balances"],
            float(q.balance),
            f"Final balance, exactly: {top.label()}",
        )
    rows = []
    for s in a.front:
        f = s.figures or {}
        b = a.bounds.get((s.settings.goal, s.settings.loss_limit), {})
        lost = f.get("mean_loss_when_losing")
        rows.append(
            (
                s.settings.base_unit,
                f"+{s.settings.goal}",
                s.settings.loss_limit,
                s.settings.progression_text,
                _pct(f["won"]),
                _pct(b.get("ceiling")),
                _pct((b.get("best_staking") or {}).get("chance")),
                f"{f['profit_per_run']:+.2f}",
                f"{f['house_take']:.2f}",
                f"{f['bets_per_run']:.1f}",
                f"{-per_hour(s, a.spins_per_hour):+.2f}",
                "-" if lost is None else f"{lost:.2f}",
                f["losses_survived"],
                "-" if f.get("largest_stake") is None else f"{f['largest_stake']:.2f}",
                _pct(f.get("largest_stake_chance")),
            )
        )
    return front_page.page(
        f"Sorvane advice: {q.table}, balance {q.balance}",
        verdict(a),
        plot,
        distribution,
        rows,
        HEADER,
    )
