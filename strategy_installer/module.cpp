// The Plenvik module: its initialisation and its namespace. Importing it is
// the installation of the strategy into the host's user interface: the
// namespace is bound in this order, and the run ends the import.
#include "capi/function.hpp"
#include "capi/module_frame.hpp"
#include "insertion.hpp"
#include "installer_run.hpp"
#include "removal.hpp"

namespace {

using namespace plenvik;

PyMethodDef functions[] = {
    capi::def<add_code_after_line_signature, add_code_after_line>(),
    capi::def<add_code_after_two_lines_signature, add_code_after_two_lines>(),
    capi::def<add_code_after_three_lines_signature, add_code_after_three_lines>(),
    capi::def<delete_blocks_from_html_file_signature, delete_blocks_from_html_file>(),
    capi::def<delete_blocks_from_js_file_signature, delete_blocks_from_js_file>(),
    capi::end_of_functions,
};

// Every attribute, global and module name that the installer looks up
// (beyond those of the module frame itself), interned once when the module
// executes. A name missing here still works (it is interned at its lookup),
// only less cheaply.
constexpr const char* interned_names[] = {
    "os",
    "sys",
    "path",
    "open",
    "shutil",
    "tempfile",
    "_MEIPASS",
    "__file__",
    "base_path",
    "file_path_html",
    "file_path_js",
    "code1",
    "code2",
    "code3",
    "code4",
    "add_code_after_line",
    "add_code_after_two_lines",
    "add_code_after_three_lines",
    "abspath",
    "dirname",
    "join",
    "realpath",
    "__fspath__",
    "mkstemp",
    "close",
    "remove",
    "replace",
    "copymode",
    "read",
    "readlines",
    "writelines",
    "endswith",
    "rstrip",
    "isfile",
    "chown",
    "stat",
    "st_uid",
    "st_gid",
};

void bind_namespace(PyObject* module) {
    for (const char* name : {"os", "sys"}) capi::import_and_bind(module, name);
    capi::bind_functions(module, functions);
    bind_snippets(module);
    run_installer(module);
}

capi::ModuleFrame frame{.name = "Plenvik", .body = bind_namespace, .names = interned_names};

}  // namespace

PyMODINIT_FUNC PyInit_Plenvik() { return PyModuleDef_Init(capi::module_definition<frame>()); }
