// Sorvane_Simulator, Sorvane_Percentage and Sorvane_Optimal_Base_Unit: the
// win-probability estimate by simulation and the base-unit search.
#pragma once

#include "capi/function.hpp"
#include "sim_args.hpp"

namespace sorvane {

struct PercentageArgs {
    PyObject* base_unit;
    PyObject* initial_balance;
    PyObject* goal;
    PyObject* max_loss;
    PyObject* username;
    PyObject* already_checked;
};

struct OptimalArgs {
    PyObject* casino;
    PyObject* table;
    PyObject* currency;
    PyObject* initial_balance;
    PyObject* goal;
    PyObject* max_loss;
    PyObject* username;
};

// One simulated run: "yes" when it reaches the goal.
extern const capi::Signature<4> simulator_signature;
capi::Ref simulator(PyObject* module, const SimArgs& args);

// The share of 1000 runs through the module-level Sorvane_Simulator that
// answer "yes", in percent, rounded to 2 places.
extern const capi::Signature<6> percentage_signature;
capi::Ref percentage(PyObject* module, const PercentageArgs& args);

// (best base unit, its percentage) among the table's base units.
extern const capi::Signature<7> optimal_base_unit_signature;
capi::Ref optimal_base_unit(PyObject* module, const OptimalArgs& args);

}  // namespace sorvane
