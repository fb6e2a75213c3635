#include "run.hpp"

#include "capi/operators.hpp"

namespace sorvane {

void add_graph_point(Run& run, PyObject* stake) {
    capi::append(run.spins.get(), capi::integer(run.spin - 1).get());
    capi::append(run.balances.get(), run.ctx.balance.get());
    if (!shows_live_stats(run)) return;
    capi::call_method(window(run), "update_graph", run.label, run.spins, run.balances, stake);
    capi::call_method(window(run), "keep_alive");
}

bool shows_live_stats(const Run& run) { return capi::truth(run.live_stats.get()); }

PyObject* window(const Run& run) {
    if (!run.live_graph)
        capi::raise(PyExc_UnboundLocalError,
                    "cannot access local variable 'live_graph' where it is not associated with a "
                    "value");
    return run.live_graph.get();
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
