// The sorvane_table_core module: the simulated table's quick chip path, bound
// in this order: the base types of the clock, the table and the ledger,
// configure(), then the host calls it answers.
#include "capi/function.hpp"
#include "capi/module_frame.hpp"
#include "core_state.hpp"
#include "quick_chips.hpp"

namespace {

using namespace table_core;

PyMethodDef functions[] = {
    capi::def<configure_signature, configure>(),
    capi::def<click_on_number_signature, click_on_number>(),
    capi::def<click_on_even_signature, click_on_even>(),
    capi::def<click_on_odd_signature, click_on_odd>(),
    capi::def<click_on_first_half_signature, click_on_first_half>(),
    capi::def<click_on_second_half_signature, click_on_second_half>(),
    capi::def<click_at_base_unit_signature, click_at_base_unit>(),
    capi::end_of_functions,
};

void bind_namespace(PyObject* module) {
    prepare_state(module, core_state(module));
    capi::bind_functions(module, functions);
}

capi::ModuleFrame frame{.name = "sorvane_table_core", .body = bind_namespace, .names = {}};

}  // namespace

PyMODINIT_FUNC PyInit_sorvane_table_core() {
    return PyModuleDef_Init(capi::module_definition<frame, CoreState>());
}
