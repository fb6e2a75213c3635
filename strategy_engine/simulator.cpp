// Sorvane_Simulator, Sorvane_Percentage and Sorvane_Optimal_Base_Unit: the
// win-probability estimate by simulation and the base-unit search.
#include "capi/module_frame.hpp"
#include "functions.hpp"

namespace sorvane {

namespace {

const capi::Signature<4> simulator_signature{
    "Sorvane_Simulator", {"base_unit", "initial_balance", "goal", "max_loss"}};
const capi::Signature<6> percentage_signature{
    "Sorvane_Percentage",
    {"base_unit", "initial_balance", "goal", "max_loss", "username", "already_checked"}};
const capi::Signature<7> optimal_signature{
    "Sorvane_Optimal_Base_Unit",
    {"casino", "table", "currency", "initial_balance", "goal", "max_loss", "username"}};

[[noreturn]] capi::Ref not_yet(const char* name) {
    PyErr_Format(PyExc_NotImplementedError, "%s is not implemented yet", name);
    throw capi::PyError{};
}

}  // namespace

PyObject* simulator(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return capi::entry(simulator_signature, "Sorvane.Sorvane_Simulator", module, args, nargs,
                       kwnames, [](PyObject*, const auto&) { return not_yet("Sorvane_Simulator"); });
}

PyObject* percentage(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) {
    return capi::entry(percentage_signature, "Sorvane.Sorvane_Percentage", module, args, nargs,
                       kwnames, [](PyObject*, const auto&) { return not_yet("Sorvane_Percentage"); });
}

PyObject* optimal_base_unit(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
    return capi::entry(optimal_signature, "Sorvane.Sorvane_Optimal_Base_Unit", module, args, nargs,
                       kwnames,
                       [](PyObject*, const auto&) { return not_yet("Sorvane_Optimal_Base_Unit"); });
}

}  // namespace sorvane
