// The four arguments of one simulated run, as the caller passed them.
#pragma once

#include "capi/ref.hpp"

namespace sorvane {

// Borrowed from the call's argument vector, which outlives the run.
struct SimArgs {
    PyObject* base_unit;
    PyObject* initial_balance;
    PyObject* goal;
    PyObject* max_loss;
};

}  // namespace sorvane
