#include "boundary.hpp"

#include <frameobject.h>

#include <cstring>

namespace capi {

namespace {

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last ? last + 1 : path;
}

// A frame that shows `qualname` at the C++ file and line of `where`.
PyFrameObject* make_frame(const char* qualname, const Where& where) {
    PyCodeObject* code = PyCode_NewEmpty(base_name(where.file), qualname, where.line);
    if (code == nullptr) return nullptr;
    PyObject* globals = PyDict_New();
    PyFrameObject* frame = nullptr;
    if (globals != nullptr) frame = PyFrame_New(PyThreadState_Get(), code, globals, nullptr);
    Py_XDECREF(globals);
    Py_DECREF(code);
    return frame;
}

}  // namespace

void add_traceback(const char* qualname, const Where& where) noexcept {
    PyObject* exc = PyErr_GetRaisedException();
    if (exc == nullptr) return;  // PyTraceBack_Here needs a set exception
    PyFrameObject* frame = make_frame(qualname, where);
    PyErr_Clear();  // a failure to build the entry must not replace the real error
    PyErr_SetRaisedException(exc);
    if (frame == nullptr) return;
    // On failure (memory only) PyTraceBack_Here leaves a chained error set.
    (void)PyTraceBack_Here(frame);
    Py_DECREF(frame);
}

}  // namespace capi
