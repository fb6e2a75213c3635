// What importing Plenvik does beyond binding its functions: the snippets, the
// location of the host's page and script, and the four insertions.
#pragma once

#include "capi/ref.hpp"

namespace plenvik {

// Binds code1 to code4.
void bind_snippets(PyObject* module);

// Binds base_path, file_path_html and file_path_js, then makes the four
// insertions, each skipped when its file already holds its snippet.
void run_installer(PyObject* module);

}  // namespace plenvik
