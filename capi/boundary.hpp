// The boundary between C++ and the interpreter: a C++ exception becomes a set
// Python exception and an error result, and every function of ours that
// an exception passes through adds a traceback entry under its qualified
// name.
#pragma once

#include "portability.hpp"
#include "ref.hpp"

namespace capi {

// Adds a traceback entry `qualname` (for example "Sorvane.Sorvane_Simulator")
// at the C++ file and line of `where` to the exception that is currently set.
// Never fails: if the entry cannot be made, the exception stays as it was.
void add_traceback(const char* qualname, const SourceLocation& where) noexcept;

// The one translation of a C++ exception into a Python error, for every
// boundary of ours (a public function, a module's creation, execution and
// state renewal): called in a `catch` block, it sets the Python exception
// for the exception being handled. A PyError has its exception set already;
// std::bad_alloc becomes MemoryError, any other standard exception a
// SystemError with its message.
void set_error_from_exception() noexcept;

// Turns a C++ exception escaping `f` into a set Python exception and a null
// result.
template <class F>
PyObject* boundary(F&& f) noexcept {
    try {
        return f().release();
    } catch (...) {
        set_error_from_exception();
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
