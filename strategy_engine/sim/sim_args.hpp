// The four arguments of one simulated run, as the caller passed them.
#pragma once

#include "capi/function.hpp"

namespace sorvane {

// Borrowed from the call's argument vector, which outlives the run.
struct SimArgs {
    PyObject* base_unit;
    PyObject* initial_balance;
    PyObject* goal;
    PyObject* max_loss;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<SimArgs>({
            {"base_unit", &SimArgs::base_unit},
            {"initial_balance", &SimArgs::initial_balance},
            {"goal", &SimArgs::goal},
            {"max_loss", &SimArgs::max_loss},
        });
    }
};

}  // namespace sorvane
