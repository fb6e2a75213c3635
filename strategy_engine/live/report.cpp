// The end-of-run report: the final point of the balance curve, the outcome,
// and the host's saving and e-mail calls.
#include "report.hpp"

#include "capi/operators.hpp"

#ifndef SORVANE_FROM_ADDR
#error "SORVANE_FROM_ADDR (the sender address of the end-of-run e-mail) must be defined"
#endif

namespace sorvane {

namespace {

constexpr const char from_addr[] = SORVANE_FROM_ADDR;

// The tests run in order and the first match wins. Starting at 100 with goal 20 and max_loss 50, a
// balance of 120 gives Won, 49.99 Lost, 100 Tied, and 50 or 110 Table Limit, the label for
// whatever is left. With goal 0 an unchanged balance is Won, because the target test precedes the
// tie.
const char* outcome_of(const Run& run) {
    PyObject* balance = run.ctx.balance.get();
    if (reached_target(run, balance)) return "Won";
    if (below_floor(run, balance)) return "Lost";
    if (capi::py::holds(balance, run.ctx.initial_balance.get(), Py_EQ)) return "Tied";
    return "Table Limit";
}

// Corvello.format_time(int(time.time() - start_time)).
capi::Ref total_time(const Run& run) {
    capi::Ref end_time = capi::call_method(run.ctx.time.get(), "time");
    capi::Ref elapsed = capi::py::sub(end_time.get(), run.start_time.get());
    // The conversion drops the fraction, so 59.9 elapsed seconds reach format_time as 59.
    capi::Ref seconds = capi::check(PyNumber_Long(elapsed.get()));
    return host(run.ctx, "format_time", seconds);
}

capi::Ref formatted_date(const Run& run) {
    capi::Ref now = capi::call_method(run.datetime.get(), "now");
    capi::Ref today = capi::call_method(now.get(), "date");
    return capi::call_method(today.get(), "strftime", capi::str("%d/%m/%Y"));
}

void send_email(const Run& run, PyObject* outcome, PyObject* time_taken) {
    const RunContext& ctx = run.ctx;
    capi::Ref corvello = capi::global(ctx.module, "Corvello");
    capi::Ref send = capi::getattr(corvello.get(), "send_email");
    // host passes positional arguments only, so this call is built by hand; the single name in the
    // tuple belongs to the last value, from_addr.
    capi::Ref kwnames = capi::check(Py_BuildValue("(s)", "from_addr"));
    capi::call_with_keywords(send.get(), kwnames.get(), ctx.casino, ctx.table, run.to_addr, outcome,
                             ctx.currency, run.base_unit, ctx.initial_balance, ctx.balance,
                             run.goal, time_taken, capi::str("Sorvane"), capi::str(from_addr));
}

}  // namespace

void report_end_of_run(Run& run) {
    const RunContext& ctx = run.ctx;
    add_graph_point(run, capi::integer(0).get());
    capi::Ref outcome = capi::str(outcome_of(run));
    capi::Ref time_taken = total_time(run);
    capi::Ref date = formatted_date(run);
    host(ctx, "save_balance", run.spins);
    host(ctx, "save_balance", run.balances);
    capi::Ref strategy = capi::str("Sorvane");
    capi::Ref record = capi::new_list();
    for (PyObject* item : {date.get(), ctx.casino.get(), strategy.get(), run.base_unit.get(),
                           ctx.initial_balance.get(), run.goal.get(), ctx.balance.get(),
                           outcome.get(), time_taken.get()})
        capi::append(record.get(), item);
    host(ctx, "save_data", record);
    send_email(run, outcome.get(), time_taken.get());
    if (shows_live_stats(run)) capi::call_method(window(run), "run");
}

}  // namespace sorvane
