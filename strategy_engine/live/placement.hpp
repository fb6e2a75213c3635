// Bet placement: the host's clicks that put a spin's stakes on the table.
// Each adds the traceback entry "Sorvane.Sorvane_Strategy.<operation>" to an
// exception that passes through it.
#pragma once

#include "bet_rule.hpp"
#include "run_context.hpp"

namespace sorvane {

// The clicks that put `total_amount` on `numbers` and `amount` on the chance.
void place_numbers_optimized(const RunContext& ctx, PyObject* total_amount, PyObject* numbers);
void place_ec_oldway(const RunContext& ctx, PyObject* amount, Chance chance);

}  // namespace sorvane
