// The Sorvane module: its initialisation and its namespace, bound in this
// order: the host modules and the standard modules it uses, then the six
// public functions.
#include "capi/module_frame.hpp"
#include "functions.hpp"

namespace {

using capi::fastcall_function;

PyMethodDef functions[] = {
    fastcall_function<sorvane::read_data_from_file>("read_data_from_file"),
    fastcall_function<sorvane::process_sorvane_data>("process_sorvane_data",
                                                     sorvane::process_sorvane_data_doc),
    fastcall_function<sorvane::strategy>("Sorvane_Strategy"),
    fastcall_function<sorvane::simulator>("Sorvane_Simulator"),
    fastcall_function<sorvane::percentage>("Sorvane_Percentage"),
    fastcall_function<sorvane::optimal_base_unit>("Sorvane_Optimal_Base_Unit"),
};

void bind_namespace(PyObject* module) {
    for (const char* name : {"Corvello", "random", "Live_Graph", "os", "json"})
        capi::import_and_bind(module, name);
    for (PyMethodDef& def : functions) capi::bind_function(module, &def);
}

capi::ModuleFrame frame{"Sorvane", bind_namespace};

}  // namespace

PyMODINIT_FUNC PyInit_Sorvane() { return PyModuleDef_Init(capi::module_definition<frame>()); }
