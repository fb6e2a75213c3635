/*
 * Extends the balance curve and tests a given balance against the profit target and the loss
 * floor, both worked out afresh from the starting balance on each call.
 */
#include "run.hpp"

#include "capi/operators.hpp"

namespace sorvane {

void add_graph_point(Run& run, PyObject* stake) {
    // spin runs one ahead, so at its initial 1 the point is numbered 0.
    capi::append(run.spins.get(), capi::integer(run.spin - 1).get());
    capi::append(run.balances.get(), run.ctx.balance.get());
    // The lists grow even without live statistics, since the end-of-run report saves them.
    if (!run.live_stats) return;
    capi::call_method(run.live_graph.get(), "update_graph", run.label, run.spins, run.balances,
                      stake);
    capi::call_method(run.live_graph.get(), "keep_alive");
}

bool reached_target(const Run& run, PyObject* balance) {
    capi::Ref target = capi::py::add(run.ctx.initial_balance.get(), run.goal.get());
    return capi::py::holds(balance, target.get(), Py_GE);
}

bool below_floor(const Run& run, PyObject* balance) {
    capi::Ref floor = capi::py::sub(run.ctx.initial_balance.get(), run.max_loss.get());
    return capi::py::holds(balance, floor.get(), Py_LT);
}

}  // namespace sorvane
