// sorvane_units: a test-only module (built beside Sorvane, never installed)
// that opens the run's progression factor to the test suite, since a run
// itself only ever asks it for int steps.
#include "capi/function.hpp"
#include "strategy_engine/live/stakes.hpp"

namespace {

struct FactorArgs {
    PyObject* prog_list;
    PyObject* step_idx;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<FactorArgs>({
            {"prog_list", &FactorArgs::prog_list},
            {"step_idx", &FactorArgs::step_idx},
        });
    }
};

const capi::Signature cumulative_factor_signature{.qualname = "sorvane_units.cumulative_factor"};

// cumulative_factor(prog_list, step_idx) as a run with that progression
// would compute it; prog_list must be a non-empty list of floats.
capi::Ref cumulative_factor(PyObject* module, const FactorArgs& args) {
    if (!PyList_CheckExact(args.prog_list) || PyList_GET_SIZE(args.prog_list) == 0)
        capi::raise(PyExc_ValueError, "prog_list must be a non-empty list");
    sorvane::RunContext ctx;
    ctx.module = module;
    ctx.prog_list = capi::Ref::borrow(args.prog_list);
    return sorvane::cumulative_factor(ctx, args.step_idx);
}

PyMethodDef functions[] = {
    capi::def<cumulative_factor_signature, cumulative_factor>(),
    capi::end_of_functions,
};

PyModuleDef definition = {
    .m_base = PyModuleDef_HEAD_INIT,
    .m_name = "sorvane_units",
    .m_doc = nullptr,
    .m_size = -1,
    .m_methods = functions,
    .m_slots = nullptr,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_sorvane_units() { return PyModule_Create(&definition); }
