/*
 * Estimates by repeated simulation how often a betting run ends in "yes", and picks the base unit
 * with the highest share. simulator() plays one run, percentage() counts the "yes" answers of 1000
 * runs, and optimal_base_unit() gets a percentage for each admitted unit. The calls between them
 * go through module-level names, so a rebound function takes effect. A Runner may hold the
 * generator's state natively, so it must be released before other Python code draws.
 */
#include "simulator.hpp"

#include "capi/call.hpp"
#include "capi/lookup.hpp"
#include "capi/names.hpp"
#include "capi/operators.hpp"
#include "capi/round2.hpp"
#include "capi/values.hpp"
#include "runner.hpp"

namespace sorvane {

namespace {

constexpr long repetition = 1000;

capi::Ref answer(bool yes) { return capi::str(yes ? "yes" : "no"); }

void print_line(const char* text) { capi::print(capi::str(text).get()); }

// The module's own Sorvane_Simulator, which Percentage may play directly.
bool is_own_simulator(PyObject* function, PyObject* module) {
    // The self check ties the function to this module object, whose `random` the runner reads. The
    // function pointer can be read only once PyCFunction_Check has passed.
    return PyCFunction_Check(function) && PyCFunction_GET_SELF(function) == module &&
           reinterpret_cast<void (*)()>(PyCFunction_GET_FUNCTION(function)) ==
               reinterpret_cast<void (*)()>(&capi::fastcall<simulator_signature, simulator>);
}

// One call through the module-level name Sorvane_Simulator.
bool call_simulator(PyObject* module, const SimArgs& args) {
    capi::Ref simulator_function = capi::global(module, "Sorvane_Simulator");
    capi::Ref result = capi::call(simulator_function.get(), args.base_unit, args.initial_balance,
                                  args.goal, args.max_loss);
    // Python equality decides, so a replacement's result counts as a "no" unless it equals "yes".
    return capi::py::holds(result.get(), capi::str("yes").get(), Py_EQ);
}

long count_yes(PyObject* module, const SimArgs& args) {
    // One runner serves all repetitions, so the native plan, the rise test and a held generator
    // state carry over from run to run.
    Runner runner(module, args);
    return released_after(runner, [&] {
        const capi::Ref name = capi::name("Sorvane_Simulator");
        long yes = 0;
        for (long rep = 0; rep < repetition; ++rep) {
            // Looked up again at each repetition, because Python code run during the previous one
            // may have rebound or deleted the name.
            const capi::Ref bound = capi::optional_item(PyModule_GetDict(module), name.get());
            if (bound && is_own_simulator(bound.get(), module)) {
                // The call the name stands for, without binding its arguments again.
                yes += capi::traced("Sorvane.Sorvane_Simulator", [&] { return runner.play(); });
                continue;
            }
            // The replacement may draw from the same generator: without this it would start from a
            // stale state, and a later release would overwrite its draws.
            runner.release();
            yes += call_simulator(module, args);
            capi::check_status(PyErr_CheckSignals());
        }
        return yes;
    });
}

}  // namespace

const capi::Signature percentage_signature{.qualname = "Sorvane.Sorvane_Percentage"};

capi::Ref percentage(PyObject* module, const PercentageArgs& args) {
    if (!capi::truth(args.already_checked))
        print_line("Please wait while calculating the probability ...");
    const long yes = count_yes(module, SimArgs{.base_unit = args.base_unit,
                                               .initial_balance = args.initial_balance,
                                               .goal = args.goal,
                                               .max_loss = args.max_loss});
    // round(result * 100 / repetition, 2): both ints are exact as doubles, so
    // the true division is the correctly rounded double division.
    const double share = static_cast<double>(yes * 100) / static_cast<double>(repetition);
    // With 437 "yes" answers the share is 43700 / 1000 = 43.7.
    return capi::floating(capi::round2_double(share));
}

namespace {

// base_unit <= goal and base_unit <= initial_balance and base_unit <= max_loss
bool admitted(PyObject* base_unit, const OptimalArgs& args) {
    return capi::py::holds(base_unit, args.goal, Py_LE) &&
           capi::py::holds(base_unit, args.initial_balance, Py_LE) &&
           capi::py::holds(base_unit, args.max_loss, Py_LE);
}

capi::Ref estimate(PyObject* module, PyObject* base_unit, const OptimalArgs& args) {
    // A unit that is not admitted still gets an entry, which keeps percentages aligned with
    // base_units.
    if (!admitted(base_unit, args)) return capi::floating(0.0);
    capi::Ref percentage_function = capi::global(module, "Sorvane_Percentage");
    return capi::call(percentage_function.get(), base_unit, args.initial_balance, args.goal,
                      args.max_loss, args.username, Py_True);
}

}  // namespace

const capi::Signature optimal_base_unit_signature{.qualname = "Sorvane.Sorvane_Optimal_Base_Unit"};

capi::Ref optimal_base_unit(PyObject* module, const OptimalArgs& args) {
    print_line("Please wait while calculating the optimal base unit ...");
    capi::Ref percentages = capi::new_list();
    capi::Ref corvello = capi::global(module, "Corvello");
    capi::Ref base_units =
        capi::call_method(corvello.get(), "get_base_units", args.casino, args.table, args.currency);
    capi::Ref units = capi::check(PyObject_GetIter(base_units.get()));
    while (capi::Ref base_unit = capi::Ref::steal(PyIter_Next(units.get()))) {
        capi::append(percentages.get(), estimate(module, base_unit.get(), args).get());
        capi::check_status(PyErr_CheckSignals());
    }
    // PyIter_Next returns null both at the end and on an error; only the error indicator tells
    // them apart.
    if (PyErr_Occurred()) throw capi::PyError{};
    // An empty list makes max raise ValueError, so no units means an exception, not a result.
    capi::Ref best = capi::call(capi::builtin("max").get(), percentages);
    // The first match wins a tie: [0.0, 43.7, 43.7] gives index 1.
    const Py_ssize_t index = PySequence_Index(percentages.get(), best.get());
    if (index < 0) throw capi::PyError{};
    capi::Ref position = capi::integer(index);
    // base_units must support indexing in its iteration order, as well as iteration.
    capi::Ref chosen = capi::check(PyObject_GetItem(base_units.get(), position.get()));
    return capi::check(PyTuple_Pack(2, chosen.get(), best.get()));
}

const capi::Signature simulator_signature{.qualname = "Sorvane.Sorvane_Simulator"};

capi::Ref simulator(PyObject* module, const SimArgs& args) {
    Runner runner(module, args);
    return answer(released_after(runner, [&] { return runner.play(); }));
}

}  // namespace sorvane
