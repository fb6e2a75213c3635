// The Plenvik module: its initialisation and its namespace. Importing it is
// the installation of the strategy into the host's user interface.
#include "capi/module_frame.hpp"

namespace {

void bind_namespace(PyObject* module) {
    for (const char* name : {"os", "sys"}) capi::import_and_bind(module, name);
}

capi::ModuleFrame frame{"Plenvik", bind_namespace};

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
    .m_name = "Plenvik",
    .m_doc = nullptr,
    .m_size = 0,
    .m_methods = no_methods,
    .m_slots = slots,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_Plenvik() { return PyModuleDef_Init(&definition); }
