// Two more test-only modules in the library of sorvane_units (built beside
// Sorvane, never installed), for the module frame's boundary: a standard C++
// exception thrown where the interpreter runs a module's exec slot must
// become a Python error, never reach std::terminate. Each is imported under
// its own name from the library's file (importlib.util.spec_from_file_location).
#include "capi/module_frame.hpp"

#include <stdexcept>

namespace {

// sorvane_units_body_throws: its body throws a std::runtime_error.
void throwing_body(PyObject*) { throw std::runtime_error("a standard exception in a module body"); }

capi::ModuleFrame body_throws{
    .name = "sorvane_units_body_throws", .body = throwing_body, .names = {}};

// sorvane_units_renewal_throws: its body binds nothing, and its state throws
// a std::runtime_error when it is made again for a repeated import.
struct RenewalThrowsState : capi::ModuleState {
    inline static int made = 0;
    RenewalThrowsState() {
        if (made++ > 0) throw std::runtime_error("a standard exception in a state renewal");
    }
};

void empty_body(PyObject*) {}

capi::ModuleFrame renewal_throws{
    .name = "sorvane_units_renewal_throws", .body = empty_body, .names = {}};

}  // namespace

PyMODINIT_FUNC PyInit_sorvane_units_body_throws() {
    return PyModuleDef_Init(capi::module_definition<body_throws>());
}

PyMODINIT_FUNC PyInit_sorvane_units_renewal_throws() {
    return PyModuleDef_Init(capi::module_definition<renewal_throws, RenewalThrowsState>());
}
