// Owning references to Python objects and the one error path of the C++ layer.
//
// A C API call that fails has already set a Python exception; we throw PyError
// at once and let a single boundary (boundary.hpp) hand the set exception back
// to the interpreter. Nothing between the throw and the boundary may clear it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace capi {

// Thrown when a Python exception is set; carries nothing, the exception is in
// the thread state.
struct PyError {};

// A strong reference: copy increfs, destruction decrefs, release() hands the
// reference back to the caller. borrow() and steal() are the only ways in.
class Ref {
public:
    Ref() noexcept = default;
    Ref(const Ref& other) noexcept : p_(Py_XNewRef(other.p_)) {}
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() { Py_XDECREF(p_); }

    static Ref borrow(PyObject* p) noexcept { return Ref(Py_XNewRef(p)); }
    static Ref steal(PyObject* p) noexcept { return Ref(p); }

    PyObject* get() const noexcept { return p_; }
    PyObject* release() noexcept { return std::exchange(p_, nullptr); }
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    explicit Ref(PyObject* p) noexcept : p_(p) {}
    PyObject* p_ = nullptr;
};

// Takes ownership of a new reference from a C API call; throws if it failed.
inline Ref check(PyObject* p) {
    if (p == nullptr) throw PyError{};
    return Ref::steal(p);
}

// Checks a status result (-1 on error) and passes any other value through.
inline int check_status(int rc) {
    if (rc < 0) throw PyError{};
    return rc;
}

// Raises a Python exception of the given type with a message, as C++.
[[noreturn]] inline void raise(PyObject* type, const char* message) {
    PyErr_SetString(type, message);
    throw PyError{};
}

// The raw pointer of an argument, for call helpers that take Ref or PyObject*.
inline PyObject* raw(const Ref& r) noexcept { return r.get(); }
inline PyObject* raw(PyObject* p) noexcept { return p; }

}  // namespace capi
