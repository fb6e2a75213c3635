// Bet placement: the host's clicks that put a spin's stakes on the table, with
// the waits the table's interface needs between them.
#include "placement.hpp"

#include "capi/boundary.hpp"
#include "capi/operators.hpp"

namespace sorvane {

namespace {

// Waits of the clicking, in seconds.
constexpr double after_click = 0.05;
constexpr double before_double_stake_us = 0.5;
constexpr double before_double = 0.2;

void select_base_unit(const RunContext& ctx, PyObject* bu) {
    host(ctx, "click_at_base_unit", ctx.casino, ctx.table, ctx.currency, bu, ctx.balance,
         ctx.initial_balance, ctx.version);
}

// One click on each number, `repeat` times in a row per number (a repeat
// count read as range() reads it, once per number). The list is re-read at
// every step: a callback may change it.
void click_numbers(const RunContext& ctx, PyObject* numbers, PyObject* repeat) {
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(numbers); ++i) {
        capi::Ref nb = capi::Ref::borrow(PyList_GET_ITEM(numbers, i));
        const Py_ssize_t times = repeat ? capi::py::repeat_count(repeat) : 1;
        for (Py_ssize_t k = 0; k < times; ++k) {
            host(ctx, "click_on_number", ctx.casino, ctx.table, nb);
            sleep(ctx, after_click);
        }
    }
}

// `for bu, cnt in unit_counts.items()`: select bu, then `each(cnt)`.
template <class Each>
void for_each_base_unit(const RunContext& ctx, PyObject* unit_counts, Each&& each) {
    capi::Ref items = capi::call_method(unit_counts, "items");
    capi::Ref iterator = capi::check(PyObject_GetIter(items.get()));
    while (capi::Ref item = capi::Ref::steal(PyIter_Next(iterator.get()))) {
        auto [bu, cnt] = capi::py::unpack2(item.get());
        select_base_unit(ctx, bu.get());
        each(cnt.get());
    }
    if (PyErr_Occurred()) throw capi::PyError{};
}

capi::Ref best_combination(const RunContext& ctx, PyObject* amount) {
    return host(ctx, "find_best_combination", ctx.casino, ctx.table, ctx.currency, amount,
                ctx.version);
}

void place_with_base_units(const RunContext& ctx, PyObject* total, PyObject* count,
                           PyObject* numbers) {
    capi::Ref per_nb = capi::py::round2(capi::py::div(total, count).get());
    capi::Ref unit_counts = best_combination(ctx, per_nb.get());
    for_each_base_unit(ctx, unit_counts.get(),
                       [&](PyObject* cnt) { click_numbers(ctx, numbers, cnt); });
}

void click_doubles(const RunContext& ctx, PyObject* count) {
    const Py_ssize_t times = capi::py::repeat_count(count);
    for (Py_ssize_t k = 0; k < times; ++k) {
        const bool stake_us = capi::py::equals_text(ctx.casino.get(), "Stake_us");
        sleep(ctx, stake_us ? before_double_stake_us : before_double);
        host(ctx, "click_at_double", ctx.casino, ctx.table, ctx.initial_balance, ctx.version);
    }
}

// A placement plan (bets, doubles): at step i, base unit bets[i] once on every
// number, then doubles[i] clicks on the double control. The step count is
// fixed when the plan starts.
void place_with_plan(const RunContext& ctx, PyObject* plan, PyObject* numbers) {
    auto [bets, doubles] = capi::py::unpack2(plan);
    const Py_ssize_t steps = PyObject_Length(bets.get());
    if (steps < 0) throw capi::PyError{};
    capi::Ref zero = capi::integer(0);
    for (Py_ssize_t i = 0; i < steps; ++i) {
        capi::Ref index = capi::integer(i);
        capi::Ref bet = capi::check(PyObject_GetItem(bets.get(), index.get()));
        if (capi::py::holds(bet.get(), zero.get(), Py_NE)) {
            select_base_unit(ctx, bet.get());
            click_numbers(ctx, numbers, nullptr);
        }
        capi::Ref doubling = capi::check(PyObject_GetItem(doubles.get(), index.get()));
        if (capi::py::holds(doubling.get(), zero.get(), Py_NE)) click_doubles(ctx, doubling.get());
    }
}

const char* chance_click(Chance chance) {
    switch (chance) {
        case Chance::even: return "click_on_even";
        case Chance::odd: return "click_on_odd";
        case Chance::high: return "click_on_second_half";
        case Chance::low: return "click_on_first_half";
    }
    return nullptr;
}

}  // namespace

void place_numbers_optimized(const RunContext& ctx, PyObject* total_amount, PyObject* numbers) {
    capi::traced("Sorvane.Sorvane_Strategy.place_numbers_optimized", [&] {
        capi::Ref total = capi::py::round2(total_amount);
        capi::Ref zero = capi::integer(0);
        if (capi::py::holds(total.get(), zero.get(), Py_LE) || PyList_GET_SIZE(numbers) == 0)
            return;
        capi::Ref count = capi::integer(PyList_GET_SIZE(numbers));
        capi::Ref res = host(ctx, "optimize_bet_placement", ctx.casino, ctx.table, ctx.currency,
                             count, total, ctx.version);
        if (capi::py::equals_text(res.get(), "Old way"))
            place_with_base_units(ctx, total.get(), count.get(), numbers);
        else
            place_with_plan(ctx, res.get(), numbers);
    });
}

void place_ec_oldway(const RunContext& ctx, PyObject* amount, Chance chance) {
    capi::traced("Sorvane.Sorvane_Strategy.place_ec_oldway", [&] {
        capi::Ref amt = capi::py::round2(amount);
        capi::Ref zero = capi::integer(0);
        if (capi::py::holds(amt.get(), zero.get(), Py_LE)) return;
        capi::Ref unit_counts = best_combination(ctx, amt.get());
        for_each_base_unit(ctx, unit_counts.get(), [&](PyObject* cnt) {
            const Py_ssize_t times = capi::py::repeat_count(cnt);
            for (Py_ssize_t k = 0; k < times; ++k) {
                host(ctx, chance_click(chance), ctx.casino, ctx.table);
                sleep(ctx, after_click);
            }
        });
    });
}

}  // namespace sorvane
