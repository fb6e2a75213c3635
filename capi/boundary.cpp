#include "boundary.hpp"

#include "error_scope.hpp"

#include <frameobject.h>

#include <climits>
#include <cstring>
#include <exception>
#include <new>

namespace capi {

namespace {

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last ? last + 1 : path;
}

// A frame that shows `qualname` at the C++ file and line of `where`. Runs
// with no exception set; a failure leaves one set.
PyFrameObject* make_frame(const char* qualname, const SourceLocation& where) {
    const int line = where.line() > INT_MAX ? 0 : static_cast<int>(where.line());
    PyCodeObject* code = PyCode_NewEmpty(base_name(where.file_name()), qualname, line);
    if (code == nullptr) return nullptr;
    PyObject* globals = PyDict_New();
    PyFrameObject* frame = nullptr;
    if (globals != nullptr) frame = PyFrame_New(PyThreadState_Get(), code, globals, nullptr);
    Py_XDECREF(globals);
    Py_DECREF(code);
    return frame;
}

}  // namespace

void set_error_from_exception() noexcept {
    try {
        throw;
    } catch (const PyError&) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "error return without exception set");
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_SystemError, e.what());
    }
}

void add_traceback(const char* qualname, const SourceLocation& where) noexcept {
    if (!PyErr_Occurred()) return;  // PyTraceBack_Here needs a set exception
    PyFrameObject* frame = nullptr;
    {
        // A failure to build the entry must not replace the real error.
        ErrorScope real_error;
        frame = make_frame(qualname, where);
    }
    if (frame == nullptr) return;
    // On failure (memory only) PyTraceBack_Here leaves a chained error set.
    (void)PyTraceBack_Here(frame);
    Py_DECREF(frame);
}

}  // namespace capi
