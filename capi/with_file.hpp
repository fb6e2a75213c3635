// A `with open(...) as f:` block in C++: the file is closed whether or not
// the body raised.
#pragma once

#include "call.hpp"
#include "ref.hpp"

namespace capi {

// Closes `file` while an exception is set, as a `with` block does on its way
// out: a failing close replaces the error and carries it as its context.
inline void close_after_error(PyObject* file) noexcept {
    PyObject* error = PyErr_GetRaisedException();
    PyObject* closed = PyObject_CallMethod(file, "close", nullptr);
    if (closed != nullptr) {
        Py_DECREF(closed);
        PyErr_SetRaisedException(error);
        return;
    }
    PyObject* close_error = PyErr_GetRaisedException();
    PyException_SetContext(close_error, error);
    PyErr_SetRaisedException(close_error);
}

// Runs `use` on an open file and closes the file afterwards.
template <class Use>
Ref with_file(PyObject* file, Use&& use) {
    Ref result;
    try {
        result = use();
    } catch (const PyError&) {
        close_after_error(file);
        throw;
    }
    call_method(file, "close");
    return result;
}

}  // namespace capi
