// The Plenvik module: its initialisation and its namespace. Importing it is
// the installation of the strategy into the host's user interface: the
// namespace is bound in this order, and the run ends the import.
#include "capi/module_frame.hpp"
#include "functions.hpp"
#include "installer_run.hpp"

namespace {

constexpr int kFastcall = METH_FASTCALL | METH_KEYWORDS;

template <auto F>
PyCFunction as_cfunction() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(F));
}

PyMethodDef functions[] = {
    {"add_code_after_line", as_cfunction<plenvik::add_code_after_line>(), kFastcall, nullptr},
    {"add_code_after_two_lines", as_cfunction<plenvik::add_code_after_two_lines>(), kFastcall,
     nullptr},
    {"add_code_after_three_lines", as_cfunction<plenvik::add_code_after_three_lines>(), kFastcall,
     nullptr},
    {"delete_blocks_from_html_file", as_cfunction<plenvik::delete_blocks_from_html_file>(),
     kFastcall, plenvik::delete_blocks_from_html_file_doc},
    {"delete_blocks_from_js_file", as_cfunction<plenvik::delete_blocks_from_js_file>(), kFastcall,
     plenvik::delete_blocks_from_js_file_doc},
};

void bind_namespace(PyObject* module) {
    for (const char* name : {"os", "sys"}) capi::import_and_bind(module, name);
    for (PyMethodDef& def : functions) capi::bind_function(module, &def);
    plenvik::bind_snippets(module);
    plenvik::run_installer(module);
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
