// Sorvane_Strategy: the live run on one table.
#include "capi/module_frame.hpp"
#include "functions.hpp"

namespace sorvane {

namespace {

const capi::Signature<11> signature{
    "Sorvane_Strategy",
    {"casino", "table", "currency", "base_unit", "initial_balance", "goal", "max_loss", "number",
     "to_addr", "version", "liveStats"}};

}  // namespace

PyObject* strategy(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return capi::entry(signature, "Sorvane.Sorvane_Strategy", module, args, nargs, kwnames,
                       [](PyObject*, const auto&) -> capi::Ref {
                           capi::raise(PyExc_NotImplementedError,
                                       "Sorvane_Strategy is not implemented yet");
                       });
}

}  // namespace sorvane
