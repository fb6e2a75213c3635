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

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<PercentageArgs>({
            {"base_unit", &PercentageArgs::base_unit},
            {"initial_balance", &PercentageArgs::initial_balance},
            {"goal", &PercentageArgs::goal},
            {"max_loss", &PercentageArgs::max_loss},
            {"username", &PercentageArgs::username},
            {"already_checked", &PercentageArgs::already_checked},
        });
    }
};

struct OptimalArgs {
    PyObject* casino;
    PyObject* table;
    PyObject* currency;
    PyObject* initial_balance;
    PyObject* goal;
    PyObject* max_loss;
    PyObject* username;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<OptimalArgs>({
            {"casino", &OptimalArgs::casino},
            {"table", &OptimalArgs::table},
            {"currency", &OptimalArgs::currency},
            {"initial_balance", &OptimalArgs::initial_balance},
            {"goal", &OptimalArgs::goal},
            {"max_loss", &OptimalArgs::max_loss},
            {"username", &OptimalArgs::username},
        });
    }
};

// One simulated run: "yes" when it reaches the goal.
extern const capi::Signature simulator_signature;
capi::Ref simulator(PyObject* module, const SimArgs& args);

// The share of 1000 runs through the module-level Sorvane_Simulator that
// answer "yes", in percent, rounded to 2 places.
extern const capi::Signature percentage_signature;
capi::Ref percentage(PyObject* module, const PercentageArgs& args);

// (best base unit, its percentage) among the table's base units.
extern const capi::Signature optimal_base_unit_signature;
capi::Ref optimal_base_unit(PyObject* module, const OptimalArgs& args);

}  // namespace sorvane
