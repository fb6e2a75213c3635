"""A fast, non-recording host for long live runs: betting closes and opens
in turn, every result is a fresh int object, and after `spins` results the
even-money limit stops the run."""

import types


def lean_host(spins, bet=False, on_result=None, result=lambda n: 10**20 + n):
    state = {"results": 0, "can": 0}
    m = types.ModuleType("Corvello")
    m.is_light = lambda c, t: False
    m.bet_time_closed = lambda c, t: True

    def can_I_bet(c, t):
        # seeding: True; then per pass: before betting `bet`, after closing True
        state["can"] += 1
        return True if state["can"] % 2 == 1 else bet

    def result_check(c, t, one):
        state["results"] += 1
        if on_result:
            on_result(state["results"])
        return result(state["results"])  # by default a new int each time: the default row

    open_limits, closed = [1000.0] * 7, [1000.0] * 6 + [-1.0]
    m.can_I_bet = can_I_bet
    m.result_check = result_check
    m.max_bets = lambda c, t: open_limits if state["results"] <= spins else closed
    m.la_partage_tables = lambda: []
    m.optimize_bet_placement = lambda *a: "Old way"
    m.find_best_combination = lambda *a: {}
    m.click_at_base_unit = lambda *a: None
    m.format_time = lambda s: s
    m.save_balance = m.save_data = lambda x: None
    m.send_email = lambda *a, **k: None
    m.state = state
    return m
