#include "stakes.hpp"

#include "capi/boundary.hpp"
#include "capi/operators.hpp"
#include "strategy_engine/settings.hpp"
#include "strategy_engine/stake_math.hpp"
#include "table_rules.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sorvane {

namespace {

// Whether the even-money chance wins on `r`, an int from normalize_result.
bool chance_wins(Chance chance, PyObject* r) {
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(r, &overflow);
    if (n == -1 && PyErr_Occurred()) throw capi::PyError{};
    if (overflow != 0) return false;
    switch (chance) {
        case Chance::even: return 1 <= n && n <= 36 && n % 2 == 0;
        case Chance::odd: return 1 <= n && n <= 36 && n % 2 == 1;
        case Chance::low: return 1 <= n && n <= 18;
        case Chance::high: return 19 <= n && n <= 36;
    }
    return false;
}

// Half of the even-money stake, the la partage refund on zero, in whole
// cents: half an odd cent goes to the even cent, as round() breaks an exact
// tie. A float stake is a whole number of cents (a rounded amount); halving
// its binary value instead would leave the half cent to representation error.
// Stakes too large for every cent to be a double, and other number types,
// are halved as they are.
capi::Ref half_back(PyObject* ec_stake) {
    if (PyFloat_Check(ec_stake)) {
        const double even = PyFloat_AS_DOUBLE(ec_stake);
        if (std::fabs(std::round(even * 100.0)) < stakes::exact_cents)
            return capi::floating(stakes::half_back(even));
    }
    return capi::py::div(ec_stake, capi::floating(2.0).get());
}

// The stake plan at stake factor `factor` for `number_count` numbers.
StakePlan stake_plan_at(PyObject* base_unit, capi::Ref factor, Py_ssize_t number_count) {
    StakePlan plan;
    plan.factor = std::move(factor);
    plan.number_count = number_count;
    // Floats take the plain double arithmetic the chain kernel stakes with:
    // float times float (or an int count) is one rounded product in Python
    // too, and round(x, 2) is the same function, so the values are equal.
    if (PyFloat_CheckExact(base_unit) && PyFloat_CheckExact(plan.factor.get())) {
        const stakes::Plan fast =
            stakes::plan_at(PyFloat_AS_DOUBLE(base_unit), PyFloat_AS_DOUBLE(plan.factor.get()),
                            static_cast<double>(number_count));
        plan.per_number_stake = capi::floating(fast.per_number);
        plan.ec_stake = capi::floating(fast.even);
        plan.total_num = capi::floating(fast.total_num);
        plan.total_bet = capi::floating(fast.total);
        return plan;
    }
    plan.per_number_stake = capi::py::round2(capi::py::mul(base_unit, plan.factor.get()).get());
    capi::Ref ec_units = capi::py::mul(base_unit, capi::floating(18.0).get());
    plan.ec_stake = capi::py::round2(capi::py::mul(ec_units.get(), plan.factor.get()).get());
    capi::Ref count = capi::integer(number_count);
    plan.total_num =
        capi::py::round2(capi::py::mul(plan.per_number_stake.get(), count.get()).get());
    plan.total_bet =
        capi::py::round2(capi::py::add(plan.total_num.get(), plan.ec_stake.get()).get());
    return plan;
}

}  // namespace

capi::Ref cumulative_factor(const RunContext& ctx, PyObject* step_idx) {
    return capi::traced("Sorvane.Sorvane_Strategy.cumulative_factor",
                        [&] { return factor_of_step(ctx.prog_list.get(), step_idx); });
}

StakePlan stake_plan(const RunContext& ctx, PyObject* base_unit, long long step_idx,
                     PyObject* numbers) {
    return stake_plan_at(base_unit, cumulative_factor(ctx, capi::integer(step_idx).get()),
                         PyList_GET_SIZE(numbers));
}

bool stakes_later(const RunContext& ctx, PyObject* base_unit, long long step_idx,
                  const StakePlan& now) {
    PyObject* prog_list = ctx.prog_list.get();  // the run's own list of exact floats
    const Py_ssize_t size = PyList_GET_SIZE(prog_list);
    capi::Ref zero = capi::integer(0);
    if (PyFloat_AS_DOUBLE(PyList_GET_ITEM(prog_list, size - 1)) > 1.0)
        return capi::py::holds(base_unit, zero.get(), Py_GT);
    // Past the end the factor only keeps or shrinks: the steps up to the end
    // (at least the next one) stake the most.
    const long long last_step = std::max<long long>(size, step_idx + 1);
    capi::Ref factor = now.factor;  // cumulative_factor(step_idx)
    for (long long step = step_idx + 1; step <= last_step; ++step) {
        // cumulative_factor(step), one multiplication on from the step before
        const Py_ssize_t i = step - 1 < size ? static_cast<Py_ssize_t>(step - 1) : size - 1;
        capi::Ref mult = capi::Ref::borrow(PyList_GET_ITEM(prog_list, i));
        factor = capi::py::mul(factor.get(), mult.get());
        const StakePlan plan = stake_plan_at(base_unit, factor, now.number_count);
        if (capi::py::holds(plan.total_bet.get(), zero.get(), Py_GT)) return true;
    }
    return false;
}

void deduct(RunContext& ctx, const StakePlan& plan) {
    ctx.balance = capi::py::round2(capi::py::sub(ctx.balance.get(), plan.total_bet.get()).get());
}

bool settle(RunContext& ctx, const StakePlan& plan, PyObject* r, const BetDecision& bet) {
    capi::Ref payout = capi::floating(0.0);
    bool win = capi::check_status(PySequence_Contains(bet.numbers.get(), r)) != 0;
    if (win) {
        capi::Ref straight = capi::py::mul(capi::floating(36.0).get(), plan.per_number_stake.get());
        payout = capi::py::add(payout.get(), straight.get());
    }
    capi::Ref zero = capi::integer(0);
    if (chance_wins(bet.chance, r)) {
        capi::Ref even_money = capi::py::mul(capi::floating(2.0).get(), plan.ec_stake.get());
        payout = capi::py::add(payout.get(), even_money.get());
        win = true;
    } else if (capi::py::holds(r, zero.get(), Py_EQ) &&
               capi::py::holds(plan.ec_stake.get(), zero.get(), Py_GT) &&
               is_la_partage_table(ctx, ctx.table.get())) {
        capi::Ref half = half_back(plan.ec_stake.get());
        payout = capi::py::add(payout.get(), half.get());
    }
    if (capi::py::holds(payout.get(), capi::floating(0.0).get(), Py_GT)) {
        capi::Ref paid = capi::py::round2(payout.get());
        ctx.balance = capi::py::round2(capi::py::add(ctx.balance.get(), paid.get()).get());
    }
    return win;
}

void advance(const RunContext& ctx, ProgressionState& progression, bool win) {
    if (!win) {
        ++progression.step_idx;
        return;
    }
    if (capi::py::holds(ctx.balance.get(), progression.last_peak.get(), Py_GE)) {
        progression.last_peak = ctx.balance;
        progression.step_idx = 0;
    }
}

}  // namespace sorvane
