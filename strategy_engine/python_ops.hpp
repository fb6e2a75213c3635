// Python operators on objects, with the interpreter's own semantics: each
// returns a new reference or throws PyError.
#pragma once

#include "capi/ref.hpp"

#include <utility>

namespace sorvane::py {

inline capi::Ref add(PyObject* a, PyObject* b) { return capi::check(PyNumber_Add(a, b)); }
inline capi::Ref sub(PyObject* a, PyObject* b) { return capi::check(PyNumber_Subtract(a, b)); }
inline capi::Ref mul(PyObject* a, PyObject* b) { return capi::check(PyNumber_Multiply(a, b)); }
inline capi::Ref div(PyObject* a, PyObject* b) { return capi::check(PyNumber_TrueDivide(a, b)); }

// `bool(a <op> b)` exactly as an `if` would test it: no identity shortcut,
// so a NaN is not equal to itself.
inline bool test(PyObject* a, PyObject* b, int op) {
    capi::Ref result = capi::check(PyObject_RichCompare(a, b, op));
    return capi::check_status(PyObject_IsTrue(result.get())) != 0;
}

// `a == b` as an `if` tests it, for a Python string constant.
inline bool equals_text(PyObject* a, const char* text) {
    capi::Ref s = capi::check(PyUnicode_FromString(text));
    return test(a, s.get(), Py_EQ);
}

// The repeat count of `range(n)`: an int (or an object with __index__).
inline Py_ssize_t repeat_count(PyObject* n) {
    capi::Ref index = capi::check(PyNumber_Index(n));
    const Py_ssize_t count = PyLong_AsSsize_t(index.get());
    if (count == -1 && PyErr_Occurred()) throw capi::PyError{};
    return count;
}

// `a, b = value`, with the interpreter's messages for a wrong count.
std::pair<capi::Ref, capi::Ref> unpack2(PyObject* value);

}  // namespace sorvane::py
