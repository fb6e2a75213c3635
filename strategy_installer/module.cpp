// The Plenvik module: its initialisation and its namespace. Importing it is
// the installation of the strategy into the host's user interface: the
// namespace is bound in this order, and the run ends the import.
#include "capi/module_frame.hpp"
#include "functions.hpp"
#include "installer_run.hpp"

namespace {

using capi::fastcall_function;

PyMethodDef functions[] = {
    fastcall_function<plenvik::add_code_after_line>("add_code_after_line"),
    fastcall_function<plenvik::add_code_after_two_lines>("add_code_after_two_lines"),
    fastcall_function<plenvik::add_code_after_three_lines>("add_code_after_three_lines"),
    fastcall_function<plenvik::delete_blocks_from_html_file>(
        "delete_blocks_from_html_file", plenvik::delete_blocks_from_html_file_doc),
    fastcall_function<plenvik::delete_blocks_from_js_file>(
        "delete_blocks_from_js_file", plenvik::delete_blocks_from_js_file_doc),
};

void bind_namespace(PyObject* module) {
    for (const char* name : {"os", "sys"}) capi::import_and_bind(module, name);
    for (PyMethodDef& def : functions) capi::bind_function(module, &def);
    plenvik::bind_snippets(module);
    plenvik::run_installer(module);
}

capi::ModuleFrame frame{"Plenvik", bind_namespace};

}  // namespace

PyMODINIT_FUNC PyInit_Plenvik() { return PyModuleDef_Init(capi::module_definition<frame>()); }
