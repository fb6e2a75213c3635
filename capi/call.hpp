// Calls into Python by vectorcall. Arguments may be Ref or PyObject*; every
// result is a new, checked reference.
#pragma once

#include "names.hpp"
#include "ref.hpp"

#include <array>

namespace capi {

template <class... Args>
Ref call(PyObject* callable, const Args&... args) {
    // Slot 0 is free so that the callee may use args[-1] (ARGUMENTS_OFFSET).
    std::array<PyObject*, sizeof...(Args) + 1> argv{nullptr, raw(args)...};
    return check(PyObject_Vectorcall(callable, argv.data() + 1,
                                     sizeof...(Args) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// A call with keyword arguments: `kwnames` is a tuple of the names of the
// last len(kwnames) entries of `args`.
template <class... Args>
Ref call_with_keywords(PyObject* callable, PyObject* kwnames, const Args&... args) {
    std::array<PyObject*, sizeof...(Args) + 1> argv{nullptr, raw(args)...};
    const Py_ssize_t npos = static_cast<Py_ssize_t>(sizeof...(Args)) - PyTuple_GET_SIZE(kwnames);
    return check(PyObject_Vectorcall(callable, argv.data() + 1,
                                     static_cast<size_t>(npos) | PY_VECTORCALL_ARGUMENTS_OFFSET,
                                     kwnames));
}

// `obj.name(*args)`, looked up on the object at the moment of the call.
template <class... Args>
Ref call_method(PyObject* obj, const char* method, const Args&... args) {
    const Ref method_name = name(method);
    std::array<PyObject*, sizeof...(Args) + 1> argv{obj, raw(args)...};
    return check(
        PyObject_VectorcallMethod(method_name.get(), argv.data(), sizeof...(Args) + 1, nullptr));
}

}  // namespace capi
