// sorvane_units: a test-only module (built beside Sorvane, never installed)
// that opens the run's progression factor to the test suite, since a run
// itself only ever asks it for int steps.
#include "capi/binder.hpp"
#include "capi/module_frame.hpp"
#include "operations.hpp"

namespace {

const capi::Signature<2> signature{"cumulative_factor", {"prog_list", "step_idx"}};

// cumulative_factor(prog_list, step_idx) as a run with that progression
// would compute it; prog_list must be a non-empty list of floats.
PyObject* cumulative_factor(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
    return capi::boundary([&] {
        const auto a = capi::bind(signature, args, nargs, kwnames);
        if (!PyList_CheckExact(a[0]) || PyList_GET_SIZE(a[0]) == 0)
            capi::raise(PyExc_ValueError, "prog_list must be a non-empty list");
        sorvane::RunContext ctx;
        ctx.module = module;
        ctx.prog_list = capi::Ref::borrow(a[0]);
        return sorvane::cumulative_factor(ctx, a[1]);
    });
}

PyMethodDef methods[] = {
    capi::fastcall_function<cumulative_factor>("cumulative_factor"),
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef definition = {
    .m_base = PyModuleDef_HEAD_INIT,
    .m_name = "sorvane_units",
    .m_doc = nullptr,
    .m_size = -1,
    .m_methods = methods,
    .m_slots = nullptr,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_sorvane_units() { return PyModule_Create(&definition); }
