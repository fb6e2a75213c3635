// The operations nested in one live run, bound to its run context. Each adds
// the traceback entry "Sorvane.Sorvane_Strategy.<operation>" to an exception
// that passes through it.
#pragma once

#include "run_context.hpp"

namespace sorvane {

// The even-money chance a bet decision backs.
enum class Chance { even, odd, high, low };

// What rule_from_last decides: the chance (also as its name) and a new list
// of straight-up numbers that the caller owns.
struct BetDecision {
    Chance chance;
    capi::Ref ec_kind;
    capi::Ref numbers;
};

// The bet for the spin after last winning number `r`, looked up as a dict
// keyed by the ints 0 to 36 would look it up; other keys take the row of 0.
BetDecision rule_from_last(PyObject* r);

// The host's winning number as an int; -1 when int() cannot convert it.
capi::Ref normalize_result(PyObject* x);

// Whether `table_name` (a str or None) plays la partage; appends the
// simulator's name to the host's list on every call.
bool is_la_partage_table(const RunContext& ctx, PyObject* table_name);

// `round(float(stake), 2) <= max_bets(...)[position]` for straight-up and
// even-money stakes; the comparison's own result object.
capi::Ref per_number_limit_ok(const RunContext& ctx, PyObject* stake_per_number);
capi::Ref ec_limit_ok(const RunContext& ctx, PyObject* stake);

// The clicks that put `total_amount` on `numbers` and `amount` on the chance.
void place_numbers_optimized(const RunContext& ctx, PyObject* total_amount, PyObject* numbers);
void place_ec_oldway(const RunContext& ctx, PyObject* amount, Chance chance);

// The stake factor of progression step `step_idx` from the context's prog_list.
capi::Ref cumulative_factor(const RunContext& ctx, PyObject* step_idx);

}  // namespace sorvane
