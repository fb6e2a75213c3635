// The Sorvane module: its initialisation and its namespace, bound in this
// order: the host modules and the standard modules it uses, then the six
// public functions.
#include "capi/module_frame.hpp"
#include "functions.hpp"

namespace {

constexpr int kFastcall = METH_FASTCALL | METH_KEYWORDS;

template <auto F>
PyCFunction as_cfunction() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(F));
}

PyMethodDef functions[] = {
    {"read_data_from_file", as_cfunction<sorvane::read_data_from_file>(), kFastcall, nullptr},
    {"process_sorvane_data", as_cfunction<sorvane::process_sorvane_data>(), kFastcall,
     sorvane::process_sorvane_data_doc},
    {"Sorvane_Strategy", as_cfunction<sorvane::strategy>(), kFastcall, nullptr},
    {"Sorvane_Simulator", as_cfunction<sorvane::simulator>(), kFastcall, nullptr},
    {"Sorvane_Percentage", as_cfunction<sorvane::percentage>(), kFastcall, nullptr},
    {"Sorvane_Optimal_Base_Unit", as_cfunction<sorvane::optimal_base_unit>(), kFastcall, nullptr},
};

void bind_namespace(PyObject* module) {
    for (const char* name : {"Corvello", "random", "Live_Graph", "os", "json"})
        capi::import_and_bind(module, name);
    for (PyMethodDef& def : functions) capi::bind_function(module, &def);
}

capi::ModuleFrame frame{"Sorvane", bind_namespace};

PyObject* create(PyObject* spec, PyModuleDef*) { return capi::frame_create(frame, spec); }
int exec(PyObject* module) { return capi::frame_exec(frame, module); }

PyModuleDef_Slot slots[] = {
    {Py_mod_create, reinterpret_cast<void*>(create)},
    {Py_mod_exec, reinterpret_cast<void*>(exec)},
    {0, nullptr},
};

PyMethodDef no_methods[] = {{nullptr, nullptr, 0, nullptr}};

PyModuleDef definition = {
    .m_base = PyModuleDef_HEAD_INIT,
    .m_name = "Sorvane",
    .m_doc = nullptr,
    .m_size = 0,
    .m_methods = no_methods,
    .m_slots = slots,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_Sorvane() { return PyModuleDef_Init(&definition); }
