// Whole-file text reads and writes through the interpreter's own `open`, in
// text mode with the default encoding and newline translation.
#pragma once

#include "capi/ref.hpp"

namespace plenvik {

// The path every later step of one call uses: a path object (one whose type
// has `__fspath__`) is asked once, as `os.fspath(path)`, so that the file
// checked, read and replaced is one and the same even when the object
// answers differently on each call; a str, bytes or anything else (a file
// descriptor) is kept as it was given, for `open` to take or refuse.
capi::Ref resolve_path(PyObject* path);

// `open(path, "r").readlines()` as a list of our own; the file is closed again.
capi::Ref read_lines(PyObject* path);

// `open(path, "r").read()`; the file is closed again.
capi::Ref read_text(PyObject* path);

// Writes `lines` as `open(path, "w").writelines(lines)` would, byte for byte,
// but, for a regular file, into a temporary file beside the target that then
// replaces it with the target's permission bits and, where the process may,
// its owner and group. A failure leaves the original untouched and removes
// the temporary file; the exception raised is the one the in-place write
// would raise. Anything that is not a regular file (a device, a pipe, a
// socket) is written in place.
void replace_lines(PyObject* path, PyObject* lines);

}  // namespace plenvik
