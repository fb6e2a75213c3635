// A `with open(...) as f:` block in C++: the file is closed whether or not
// the body raised.
#pragma once

#include "call.hpp"
#include "error_scope.hpp"
#include "ref.hpp"

namespace capi {

// Closes `file` while an exception is set, as a `with` block does on its way
// out: a failing close replaces the error and carries it as its context.
inline void close_after_error(PyObject* file) noexcept {
    ErrorScope body_error;
    try {
        call_method(file, "close");
    } catch (...) {
        chain_context(body_error.take());
    }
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
