// The money of one spin: the stake plan from the progression step, the
// deduction at placement, the settlement against the result and the move of
// the progression step.
#pragma once

#include "bet_rule.hpp"
#include "run_context.hpp"

namespace sorvane {

struct StakePlan {
    capi::Ref factor;
    capi::Ref per_number_stake;
    capi::Ref ec_stake;
    Py_ssize_t number_count = 0;  // straight-up numbers backed
    capi::Ref total_num;
    capi::Ref total_bet;
};

// Where the progression stands: the step and the best balance after a win.
struct ProgressionState {
    long long step_idx = 0;
    capi::Ref last_peak;
};

// The stake factor of progression step `step_idx` from the context's
// prog_list; an exception gains "Sorvane.Sorvane_Strategy.cumulative_factor".
capi::Ref cumulative_factor(const RunContext& ctx, PyObject* step_idx);

StakePlan stake_plan(const RunContext& ctx, PyObject* base_unit, long long step_idx,
                     PyObject* numbers);

// Whether some step after `step_idx` stakes anything (a total_bet above 0).
// The last factor of the progression repeats past its end: at most 1, it
// keeps or shrinks the stakes, so the steps up to the end decide; above 1,
// the factor grows without bound and a positive base unit stakes at last.
// `now` is the stake plan at `step_idx`.
bool stakes_later(const RunContext& ctx, PyObject* base_unit, long long step_idx,
                  const StakePlan& now);

// balance = round(balance - total_bet, 2).
void deduct(RunContext& ctx, const StakePlan& plan);

// Pays back what the bet won against result `r` (an int) and tells whether
// the spin counts as won.
bool settle(RunContext& ctx, const StakePlan& plan, PyObject* r, const BetDecision& bet);

void advance(const RunContext& ctx, ProgressionState& progression, bool win);

}  // namespace sorvane
