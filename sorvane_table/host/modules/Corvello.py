"""Stand-in for the host application's automation module `Corvello`.

Every operation the Sorvane engine calls, answered by the simulated table of
the active host session (`sorvane_table.host.session`). The table is watched the
way a screen-reading host watches a live table: `can_I_bet` waits until bets
are open and `bet_time_closed` until they have closed, each then answering
True; `result_check` reads the number of the spin that closed last.
"""

from sorvane_table.host.session import active as _session
from sorvane_table.host.session import serve_clicks as _serve_clicks
from sorvane_table.host.tables import open_tables as _tables
from sorvane_table.model import casino as _casino
from sorvane_table.model.clock import format_time  # noqa: F401  (a host call)
from sorvane_table.model.money import to_cents as _cents


# -- table state ----------------------------------------------------------
def is_light(casino, table):
    """True while the table is not ready yet; every look takes a moment."""
    t = _tables[table]
    t.clock.sleep(t.timing.look)
    return not t.is_ready()


def mute(casino, table):
    _tables[table]
    _session().muted = True


def speak_message():
    _session().spoken += 1


def bet_time_closed(casino, table):
    _tables[table].wait_until_closed()
    return True


def can_I_bet(casino, table):
    _tables[table].wait_until_open()
    return True


def result_check(casino, table, attempts):
    number = _tables[table].last_result()
    _session().report_settled()
    return "" if number is None else number


# -- limits ---------------------------------------------------------------
def la_partage_tables():
    return _casino.la_partage_names()


def max_bets(casino, table):
    return _tables[table].max_bets()


# -- chips and placement --------------------------------------------------
def optimize_bet_placement(casino, table, currency, count, total, version):
    return _tables[table].placement_plan(count, total)


def find_best_combination(casino, table, currency, amount, version):
    return _tables[table].chips.combination(_cents(amount))


def get_base_units(casino, table, currency):
    return list(_tables[table].spec.base_units)


def click_at_base_unit(casino, table, currency, base_unit, balance, initial_balance, version):
    _tables[table].select_chip(base_unit)


def click_on_number(casino, table, number):
    _tables[table].place_number(number)


def click_at_double(casino, table, initial_balance, version):
    _tables[table].double()


def click_on_even(casino, table):
    _tables[table].place("even")


def click_on_odd(casino, table):
    _tables[table].place("odd")


def click_on_first_half(casino, table):
    _tables[table].place("low")


def click_on_second_half(casino, table):
    _tables[table].place("high")


# -- reporting ------------------------------------------------------------
def save_balance(values):
    _session().capture.save_balance(values)


def save_data(record):
    session = _session()
    session.saved_record = list(record)
    session.capture.save_data(record)


def send_email(
    casino,
    table,
    to_addr,
    outcome,
    currency,
    base_unit,
    initial_balance,
    balance,
    goal,
    total_time,
    strategy,
    from_addr="",
):
    _session().capture.send_email(
        casino,
        table,
        to_addr,
        outcome,
        currency,
        base_unit,
        initial_balance,
        balance,
        goal,
        total_time,
        strategy,
        from_addr,
    )


# While a session is active, its table answers the chip clicks itself; the
# module's own clicks, above, answer while none is.
OWN_CLICKS = _serve_clicks(globals())
