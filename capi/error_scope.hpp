// Keeping one exception while other work runs: the single way this code
// saves, clears and restores the current exception, and the single way it
// chains an earlier exception onto a later one.
#pragma once

#include "ref.hpp"

#include <utility>

namespace capi {

// Takes the current exception (if any) out of the thread state and puts it
// back when the scope ends, dropping whatever the work in between raised,
// unless the caller took it over. The work runs with no exception set, as
// the C API requires.
class ErrorScope {
public:
    ErrorScope() noexcept : saved_(PyErr_GetRaisedException()) {}
    ~ErrorScope() {
        if (taken_) return;
        PyErr_Clear();
        PyErr_SetRaisedException(saved_);
    }
    ErrorScope(const ErrorScope&) = delete;
    ErrorScope& operator=(const ErrorScope&) = delete;

    // Hands the saved exception to the caller (a new reference) instead of
    // restoring it; the scope then leaves the thread state alone.
    PyObject* take() noexcept {
        taken_ = true;
        return std::exchange(saved_, nullptr);
    }

private:
    PyObject* saved_;
    bool taken_ = false;
};

// Runs a clean-up step on an error path: whatever the step does, the
// exception that was set before it is the one that stays set.
template <class Step>
void keeping_error(Step&& step) noexcept {
    ErrorScope scope;
    try {
        step();
    } catch (...) {
    }
}

// The current exception gains `earlier` (a reference it takes over) as its
// context, as raising inside an `except` block does. With no current
// exception, `earlier` becomes the current one again.
inline void chain_context(PyObject* earlier) noexcept {
    PyObject* later = PyErr_GetRaisedException();
    if (later == nullptr) {
        PyErr_SetRaisedException(earlier);
        return;
    }
    if (earlier != nullptr) PyException_SetContext(later, earlier);
    PyErr_SetRaisedException(later);
}

// Clears a set exception of the Exception family and says so; anything else
// (KeyboardInterrupt, SystemExit) stays set for the caller to rethrow.
inline bool absorb_ordinary_exception() noexcept {
    if (!PyErr_ExceptionMatches(PyExc_Exception)) return false;
    PyErr_Clear();
    return true;
}

}  // namespace capi
