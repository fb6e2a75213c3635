// Small constructors and queries on Python values, each checked.
#pragma once

#include "ref.hpp"

#include <string_view>

namespace capi {

inline Ref str(std::string_view s) {
    return check(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
}
inline Ref integer(long long v) { return check(PyLong_FromLongLong(v)); }
inline Ref floating(double v) { return check(PyFloat_FromDouble(v)); }
inline Ref boolean(bool v) { return Ref::borrow(v ? Py_True : Py_False); }
inline Ref none() { return Ref::borrow(Py_None); }
inline Ref new_list() { return check(PyList_New(0)); }

// Python truth testing (`bool(o)`), which may run arbitrary code.
inline bool truth(PyObject* o) { return check_status(PyObject_IsTrue(o)) != 0; }

// A rich comparison reduced to a truth value as containers compare (`in`,
// list.index, dict keys): an object is equal to itself (and not unequal)
// without a call; otherwise `bool(a <op> b)`. For the comparison an `if`
// makes, capi::py::holds.
inline bool compare_identity_first(PyObject* a, PyObject* b, int op) {
    return check_status(PyObject_RichCompareBool(a, b, op)) != 0;
}

inline void append(PyObject* list, PyObject* item) { check_status(PyList_Append(list, item)); }

}  // namespace capi
