// The public functions of the Plenvik module. Every one has the
// METH_FASTCALL | METH_KEYWORDS shape and binds its own arguments like a plain
// Python `def`.
#pragma once

#include "capi/ref.hpp"

namespace plenvik {

#define PLENVIK_FUNCTION(name) \
    PyObject* name(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames)

PLENVIK_FUNCTION(add_code_after_line);
PLENVIK_FUNCTION(add_code_after_two_lines);
PLENVIK_FUNCTION(add_code_after_three_lines);
PLENVIK_FUNCTION(delete_blocks_from_html_file);
PLENVIK_FUNCTION(delete_blocks_from_js_file);

#undef PLENVIK_FUNCTION

// The documentation strings of the two removal functions.
extern const char delete_blocks_from_html_file_doc[];
extern const char delete_blocks_from_js_file_doc[];

}  // namespace plenvik
