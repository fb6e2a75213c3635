// Lookups whose answer may be "absent": an empty Ref when the attribute or
// key is not there, a strong reference when it is, and PyError when the
// lookup itself failed, so that absent and failed never have to be told
// apart by asking whether an exception is set. They use the interpreter's
// own tri-state calls where it has them (3.13) and the same contract built
// from the older calls otherwise.
#pragma once

#include "ref.hpp"

namespace capi {

// `getattr(o, name)`, or an empty Ref when that raises AttributeError.
inline Ref optional_attr(PyObject* o, PyObject* name) {
    PyObject* found = nullptr;
#if PY_VERSION_HEX >= 0x030D0000
    if (PyObject_GetOptionalAttr(o, name, &found) < 0) throw PyError{};
#else
    found = PyObject_GetAttr(o, name);
    if (found == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyError{};
        PyErr_Clear();
    }
#endif
    return Ref::steal(found);
}

// `d[key]` of a dict, or an empty Ref when the key is absent.
inline Ref optional_item(PyObject* dict, PyObject* key) {
#if PY_VERSION_HEX >= 0x030D0000
    PyObject* found = nullptr;
    if (PyDict_GetItemRef(dict, key, &found) < 0) throw PyError{};
    return Ref::steal(found);
#else
    PyObject* found = PyDict_GetItemWithError(dict, key);
    if (found == nullptr && PyErr_Occurred()) throw PyError{};
    return Ref::borrow(found);
#endif
}

// A peek for code that must neither raise nor run Python code (the
// simulator's test of whether `random` is the standard generator): the value
// of a str key in a dict, borrowed, or null when it is absent or the lookup
// failed; no exception is left set either way.
inline PyObject* peek_item(PyObject* dict, const char* key) noexcept {
    return PyDict_GetItemString(dict, key);
}

}  // namespace capi
