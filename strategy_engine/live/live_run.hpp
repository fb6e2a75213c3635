// Sorvane_Strategy: the live run on one table, from the first look at the
// table to the end-of-run report.
#pragma once

#include "capi/function.hpp"

namespace sorvane {

struct StrategyArgs {
    PyObject* casino;
    PyObject* table;
    PyObject* currency;
    PyObject* base_unit;
    PyObject* initial_balance;
    PyObject* goal;
    PyObject* max_loss;
    PyObject* number;
    PyObject* to_addr;
    PyObject* version;
    PyObject* liveStats;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<StrategyArgs>({
            {"casino", &StrategyArgs::casino},
            {"table", &StrategyArgs::table},
            {"currency", &StrategyArgs::currency},
            {"base_unit", &StrategyArgs::base_unit},
            {"initial_balance", &StrategyArgs::initial_balance},
            {"goal", &StrategyArgs::goal},
            {"max_loss", &StrategyArgs::max_loss},
            {"number", &StrategyArgs::number},
            {"to_addr", &StrategyArgs::to_addr},
            {"version", &StrategyArgs::version},
            {"liveStats", &StrategyArgs::liveStats},
        });
    }
};

extern const capi::Signature strategy_signature;
capi::Ref strategy(PyObject* module, const StrategyArgs& args);

}  // namespace sorvane
