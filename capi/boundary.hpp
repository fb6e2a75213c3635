// The boundary between C++ and the interpreter: a C++ PyError becomes the set
// exception and a NULL result, and every function of ours that an exception
// passes through adds a traceback entry under its qualified name.
#pragma once

#include "portability.hpp"
#include "ref.hpp"

#include <new>
#include <stdexcept>

namespace capi {

// Adds a traceback entry `qualname` (for example "Sorvane.Sorvane_Simulator")
// at the C++ file and line of `where` to the exception that is currently set.
// Never fails: if the entry cannot be made, the exception stays as it was.
void add_traceback(const char* qualname, const SourceLocation& where) noexcept;

// Turns a C++ exception escaping `f` into a set Python exception.
template <class F>
PyObject* boundary(F&& f) noexcept {
    try {
        return f().release();
    } catch (const PyError&) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "error return without exception set");
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_SystemError, e.what());
    }
    return nullptr;
}

// Runs `f`; a Python exception that leaves it gains the entry `qualname` at
// the caller's file and line.
template <class F>
auto traced(const char* qualname, F&& f, const SourceLocation where = SourceLocation::current())
    -> decltype(f()) {
    try {
        return f();
    } catch (const PyError&) {
        add_traceback(qualname, where);
        throw;
    }
}

}  // namespace capi
