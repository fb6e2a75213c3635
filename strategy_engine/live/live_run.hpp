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
};

extern const capi::Signature<11> strategy_signature;
capi::Ref strategy(PyObject* module, const StrategyArgs& args);

}  // namespace sorvane
