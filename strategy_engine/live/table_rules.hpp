// Table rules and stake limits: la partage, reading the winning number, and
// the host's maximum stakes for straight-up and even-money bets. Each adds
// the traceback entry "Sorvane.Sorvane_Strategy.<operation>" to an exception
// that passes through it.
#pragma once

#include "run_context.hpp"

namespace sorvane {

// The host's winning number as an int; -1 when int() cannot convert it.
capi::Ref normalize_result(PyObject* x);

// Whether `table_name` (a str or None) plays la partage; appends the
// simulator's name to the host's list on every call.
bool is_la_partage_table(const RunContext& ctx, PyObject* table_name);

// `round(float(stake), 2) <= max_bets(...)[position]` for straight-up and
// even-money stakes; the comparison's own result object.
capi::Ref per_number_limit_ok(const RunContext& ctx, PyObject* stake_per_number);
capi::Ref ec_limit_ok(const RunContext& ctx, PyObject* stake);

}  // namespace sorvane
