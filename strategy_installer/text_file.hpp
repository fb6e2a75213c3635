// Whole-file text reads and writes through the interpreter's own `open`, in
// text mode with the default encoding and newline translation.
#pragma once

#include "capi/ref.hpp"

namespace plenvik {

// `open(path, "r").readlines()` as a list of our own; the file is closed again.
capi::Ref read_lines(PyObject* path);

// `open(path, "r").read()`; the file is closed again.
capi::Ref read_text(PyObject* path);

// Writes `lines` as `open(path, "w").writelines(lines)` would, byte for byte,
// but into a temporary file beside the target that then replaces it. A
// failure leaves the original untouched and removes the temporary file; the
// exception raised is the one the in-place write would raise.
void replace_lines(PyObject* path, PyObject* lines);

}  // namespace plenvik
