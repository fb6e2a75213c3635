#include "stakes.hpp"

#include "capi/boundary.hpp"
#include "capi/operators.hpp"
#include "strategy_engine/settings.hpp"
#include "table_rules.hpp"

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

}  // namespace

capi::Ref cumulative_factor(const RunContext& ctx, PyObject* step_idx) {
    return capi::traced("Sorvane.Sorvane_Strategy.cumulative_factor",
                        [&] { return factor_of_step(ctx.prog_list.get(), step_idx); });
}

StakePlan stake_plan(const RunContext& ctx, PyObject* base_unit, long long step_idx,
                     PyObject* numbers) {
    StakePlan plan;
    plan.factor = cumulative_factor(ctx, capi::integer(step_idx).get());
    plan.per_number_stake = capi::py::round2(capi::py::mul(base_unit, plan.factor.get()).get());
    capi::Ref ec_units = capi::py::mul(base_unit, capi::floating(18.0).get());
    plan.ec_stake = capi::py::round2(capi::py::mul(ec_units.get(), plan.factor.get()).get());
    plan.number_count = PyList_GET_SIZE(numbers);
    capi::Ref count = capi::integer(plan.number_count);
    plan.total_num = capi::py::round2(capi::py::mul(plan.per_number_stake.get(), count.get()).get());
    plan.total_bet = capi::py::round2(capi::py::add(plan.total_num.get(), plan.ec_stake.get()).get());
    return plan;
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
    } else if (capi::py::test(r, zero.get(), Py_EQ) && capi::py::test(plan.ec_stake.get(), zero.get(), Py_GT) &&
               is_la_partage_table(ctx, ctx.table.get())) {
        capi::Ref half = capi::py::div(plan.ec_stake.get(), capi::floating(2.0).get());
        payout = capi::py::add(payout.get(), half.get());
    }
    if (capi::py::test(payout.get(), capi::floating(0.0).get(), Py_GT)) {
        capi::Ref paid = capi::py::round2(payout.get());
        ctx.balance = capi::py::round2(capi::py::add(ctx.balance.get(), paid.get()).get());
    }
    return win;
}

void advance(const RunContext& ctx, Progression& progression, bool win) {
    if (!win) {
        ++progression.step_idx;
        return;
    }
    if (capi::py::test(ctx.balance.get(), progression.last_peak.get(), Py_GE)) {
        progression.last_peak = ctx.balance;
        progression.step_idx = 0;
    }
}

}  // namespace sorvane
