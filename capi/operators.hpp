// Python operators on objects, with the interpreter's own semantics: each
// returns a new reference or throws PyError.
#pragma once

#include "ref.hpp"

#include <utility>

namespace capi::py {

inline Ref add(PyObject* a, PyObject* b) { return check(PyNumber_Add(a, b)); }
inline Ref sub(PyObject* a, PyObject* b) { return check(PyNumber_Subtract(a, b)); }
inline Ref mul(PyObject* a, PyObject* b) { return check(PyNumber_Multiply(a, b)); }
inline Ref div(PyObject* a, PyObject* b) { return check(PyNumber_TrueDivide(a, b)); }

// Whether `a <op> b` holds as an `if` decides it: `bool(a <op> b)`, with no
// identity shortcut, so a NaN is not equal to itself (compare
// capi::compare_identity_first).
inline bool holds(PyObject* a, PyObject* b, int op) {
    Ref result = check(PyObject_RichCompare(a, b, op));
    return check_status(PyObject_IsTrue(result.get())) != 0;
}

// `a == b` as an `if` tests it, for a Python string constant.
inline bool equals_text(PyObject* a, const char* text) {
    Ref s = check(PyUnicode_FromString(text));
    return holds(a, s.get(), Py_EQ);
}

// The repeat count of `range(n)`: an int (or an object with __index__).
inline Py_ssize_t repeat_count(PyObject* n) {
    Ref index = check(PyNumber_Index(n));
    const Py_ssize_t count = PyLong_AsSsize_t(index.get());
    if (count == -1 && PyErr_Occurred()) throw PyError{};
    return count;
}

// `a, b = value`, with the interpreter's messages for a wrong count.
std::pair<Ref, Ref> unpack2(PyObject* value);

// round(x, 2) on any Python object: exact floats natively, exact ints
// unchanged (round leaves an int as it is), the rest by the built-in round.
Ref round2(PyObject* x);

}  // namespace capi::py
