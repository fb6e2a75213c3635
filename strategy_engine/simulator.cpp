// Sorvane_Simulator, Sorvane_Percentage and Sorvane_Optimal_Base_Unit: the
// win-probability estimate by simulation and the base-unit search.
#include "capi/call.hpp"
#include "capi/module_frame.hpp"
#include "capi/rounding.hpp"
#include "capi/values.hpp"
#include "functions.hpp"
#include "python_ops.hpp"
#include "sim_runner.hpp"

namespace sorvane {

namespace {

// The order of the names fixes the positions in the argument array: a[0] is base_unit and a[3] is
// max_loss.
const capi::Signature<4> simulator_signature{
    "Sorvane_Simulator", {"base_unit", "initial_balance", "goal", "max_loss"}};
const capi::Signature<6> percentage_signature{
    "Sorvane_Percentage",
    {"base_unit", "initial_balance", "goal", "max_loss", "username", "already_checked"}};
const capi::Signature<7> optimal_signature{
    "Sorvane_Optimal_Base_Unit",
    {"casino", "table", "currency", "initial_balance", "goal", "max_loss", "username"}};

constexpr long kRepetition = 1000;

capi::Ref answer(bool yes) { return capi::str(yes ? "yes" : "no"); }

void print_line(const char* text) { capi::print(capi::str(text).get()); }

// The module's own Sorvane_Simulator, which Percentage may play directly.
bool is_own_simulator(PyObject* f, PyObject* module) {
    // Both the bound module and the C function must match. A Python replacement, or the same
    // function bound to another module object, takes the ordinary call instead.
    return PyCFunction_Check(f) && PyCFunction_GET_SELF(f) == module &&
           reinterpret_cast<void (*)()>(PyCFunction_GET_FUNCTION(f)) ==
               reinterpret_cast<void (*)()>(&simulator);
}

// One call through the module-level name Sorvane_Simulator.
bool call_simulator(PyObject* module, const SimArgs& a) {
    capi::Ref f = capi::global(module, "Sorvane_Simulator");
    capi::Ref result = capi::call(f.get(), a.base_unit, a.initial_balance, a.goal, a.max_loss);
    return py::test(result.get(), capi::str("yes").get(), Py_EQ);
}

// One Runner serves all the repetitions, so the native plan is made once and the generator's state
// can stay loaded from one run to the next. It has to be handed back at the end, because play()
// may return while still holding it.
long count_yes(PyObject* module, const SimArgs& args) {
    Runner runner(module, args);
    return released_after(runner, [&] {
        const capi::Ref name = capi::str("Sorvane_Simulator");
        long yes = 0;
        for (long rep = 0; rep < kRepetition; ++rep) {
            // The name is looked up again for each run, so a rebinding made during the count takes
            // effect at the next one. A missing name gives null without an exception and falls
            // through to call_simulator, which does its own lookup.
            PyObject* f = PyDict_GetItemWithError(PyModule_GetDict(module), name.get());
            if (f == nullptr && PyErr_Occurred()) throw capi::PyError{};
            if (f != nullptr && is_own_simulator(f, module)) {
                // The call the name stands for, without binding its arguments again.
                yes += capi::traced("Sorvane.Sorvane_Simulator", [&] { return runner.play(); });
                // Signals are left to the Runner here: its draw budget carries over between runs,
                // so even many short native runs reach a pause.
                continue;
            }
            // The called object may use the random module itself, so the generator must first get
            // back the state that the native draws have reached. The next direct run loads it
            // again.
            runner.release();
            yes += call_simulator(module, args);
            capi::check_status(PyErr_CheckSignals());
        }
        return yes;
    });
}

capi::Ref percentage_impl(PyObject* module, const std::array<PyObject*, 6>& a) {
    if (!capi::truth(a[5])) print_line("Please wait while calculating the probability ...");
    // 437 runs answering "yes" give 43700 / 1000 = 43.7.
    const long yes = count_yes(module, SimArgs{a[0], a[1], a[2], a[3]});
    // round(result * 100 / repetition, 2): both ints are exact as doubles, so
    // the true division is the correctly rounded double division.
    const double share = static_cast<double>(yes * 100) / static_cast<double>(kRepetition);
    return capi::floating(capi::round2(share));
}

// base_unit <= goal and base_unit <= initial_balance and base_unit <= max_loss
bool admitted(PyObject* base_unit, const std::array<PyObject*, 7>& a) {
    // a[4] is the goal, a[3] the initial balance and a[5] the max_loss. The tests stop at the
    // first that fails: with a goal of 10, a unit of 20 is compared with nothing else.
    return py::test(base_unit, a[4], Py_LE) && py::test(base_unit, a[3], Py_LE) &&
           py::test(base_unit, a[5], Py_LE);
}

capi::Ref estimate(PyObject* module, PyObject* base_unit, const std::array<PyObject*, 7>& a) {
    // A unit that is not admitted still yields an entry, which keeps the percentages aligned with
    // the base units.
    if (!admitted(base_unit, a)) return capi::floating(0.0);
    capi::Ref f = capi::global(module, "Sorvane_Percentage");
    // The final True is already_checked, which keeps Sorvane_Percentage from printing its own
    // waiting line for each unit.
    return capi::call(f.get(), base_unit, a[3], a[4], a[5], a[6], Py_True);
}

capi::Ref optimal_impl(PyObject* module, const std::array<PyObject*, 7>& a) {
    print_line("Please wait while calculating the optimal base unit ...");
    capi::Ref percentages = capi::new_list();
    capi::Ref corvello = capi::global(module, "Corvello");
    capi::Ref base_units = capi::call_method(corvello.get(), "get_base_units", a[0], a[1], a[2]);
    capi::Ref it = capi::check(PyObject_GetIter(base_units.get()));
    while (capi::Ref base_unit = capi::Ref::steal(PyIter_Next(it.get()))) {
        capi::append(percentages.get(), estimate(module, base_unit.get(), a).get());
        capi::check_status(PyErr_CheckSignals());
    }
    // PyIter_Next returns null both at the end and on an error, so only this test tells a full
    // list from a broken iteration.
    if (PyErr_Occurred()) throw capi::PyError{};
    // With no base units the list is empty, and Python's max raises ValueError.
    capi::Ref best = capi::call(capi::builtin("max").get(), percentages);
    // The first equal entry wins, so ties go to the earlier unit: 41.2, 43.7, 43.7 gives index 1.
    // When no unit is admitted, all entries are 0.0 and the first unit is returned with 0.0.
    const Py_ssize_t index = PySequence_Index(percentages.get(), best.get());
    if (index < 0) throw capi::PyError{};
    capi::Ref position = capi::integer(index);
    // The base units are iterated above and indexed here, so get_base_units must return something
    // that supports both, such as a list; a generator would fail at this point.
    capi::Ref chosen = capi::check(PyObject_GetItem(base_units.get(), position.get()));
    return capi::check(PyTuple_Pack(2, chosen.get(), best.get()));
}

}  // namespace

PyObject* simulator(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return capi::entry(simulator_signature, "Sorvane.Sorvane_Simulator", module, args, nargs,
                       kwnames, [](PyObject* m, const std::array<PyObject*, 4>& a) {
                           Runner runner(m, SimArgs{a[0], a[1], a[2], a[3]});
                           // A run that ends in yes or no can leave the generator's state with the
                           // Runner, so it is released before the answer goes back to Python.
                           return answer(released_after(runner, [&] { return runner.play(); }));
                       });
}

PyObject* percentage(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) {
    return capi::entry(percentage_signature, "Sorvane.Sorvane_Percentage", module, args, nargs,
                       kwnames, percentage_impl);
}

PyObject* optimal_base_unit(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
    return capi::entry(optimal_signature, "Sorvane.Sorvane_Optimal_Base_Unit", module, args, nargs,
                       kwnames, optimal_impl);
}

}  // namespace sorvane
