"""Scripting whole live runs on the recording fake host."""

from __future__ import annotations

import Sorvane

OPEN = [1000] * 7  # limits that accept every stake
EC_CLOSED = [1000] * 6 + [-1]  # straight-up accepted, even money refused: the run stops

NOT_CLOSED = object()  # betting never closes in this pass: no result read
NOT_READY = object()  # betting closes but can_I_bet stays false: no result read

RUN_ARGS = dict(
    casino="c",
    table="t",
    currency="EUR",
    base_unit=1,
    initial_balance=1000,
    goal=100,
    max_loss=500,
    number=[2.0],
    to_addr="to@x",
    version="v",
    liveStats=False,
)

END_OF_RUN = ("format_time", "save_balance", "save_data", "send_email", "LiveGraph.run")


def play(**overrides):
    """Sorvane_Strategy with RUN_ARGS, some replaced."""
    args = dict(RUN_ARGS, **overrides)
    return Sorvane.Sorvane_Strategy(**args)


def script(host, passes, seed=NOT_CLOSED, stop_with=EC_CLOSED):
    """Scripts the table for a run: `seed` is the result read before the loop
    (or NOT_CLOSED / NOT_READY), then each pass is (bet_open, result) with
    result NOT_CLOSED, NOT_READY or the host's answer. After the passes the
    table limits answer `stop_with`, which ends the run at its next limit
    check (two checks a pass)."""
    closed, can, results = [], [], []

    def read(result):
        if result is NOT_CLOSED:
            closed.append(False)
            return
        closed.append(True)
        can.append(result is not NOT_READY)
        if result is not NOT_READY:
            results.append(result)

    read(seed)
    for bet_open, result in passes:
        can.append(bet_open)
        read(result)
    host.answer("bet_time_closed", *closed, then=False)
    host.answer("can_I_bet", *can, then=False)
    host.answer("result_check", *results)
    host.answer("max_bets", *([OPEN] * (2 * len(passes))), then=stop_with)
    return host


def clicked_numbers(host, start=0, stop=None):
    return [c.args[2] for c in host.calls[start:stop] if c.name == "click_on_number"]


def number_clicks(numbers, casino="c", table="t"):
    """The calls that back `numbers` once each: a click, then a 0.05 s wait."""
    out = []
    for n in numbers:
        out += [("click_on_number", (casino, table, n)), ("time.sleep", (0.05,))]
    return out


def record(host):
    (call,) = host.calls_to("save_data")
    return call.args[0]


def final_balance(host):
    return record(host)[6]


def outcome(host):
    return record(host)[7]


def placements(host):
    """The total stake of each number placement (optimize_bet_placement T)."""
    return [c.args[4] for c in host.calls_to("optimize_bet_placement")]


def our_traceback_names(exc):
    """Names of the traceback entries that the engine added, outermost first."""
    names = []
    tb = exc.__traceback__
    while tb is not None:
        name = tb.tb_frame.f_code.co_name
        if name.startswith("Sorvane."):
            names.append(name)
        tb = tb.tb_next
    return names
