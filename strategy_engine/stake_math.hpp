// The stake arithmetic of one spin on plain doubles, as the interpreter
// computes it on floats: the stake factor of a progression step, the stakes
// of the bet rule, the payouts and la partage's half back. No Python object
// is involved, so the engine's fast path (a float base unit and progression)
// and the exact odds' chain kernel stake with the very same functions.
#pragma once

#include "capi/round2.hpp"

#include <cmath>
#include <cstddef>
#include <span>

namespace sorvane::stakes {

constexpr double even_units = 18.0;                 // base units staked on the even-money chance
constexpr double exact_cents = 9007199254740992.0;  // 2**53: every cent below is a double

// The factor after `step` losses: the progression's factors multiplied in
// order from 1.0, the last one repeated past the end.
inline double cumulative_factor(std::span<const double> progression, long long step) noexcept {
    double factor = 1.0;
    const auto size = static_cast<long long>(progression.size());
    for (long long i = 0; i < step; ++i)
        factor *= progression[static_cast<std::size_t>(i < size ? i : size - 1)];
    return factor;
}

// The next step's factor from this step's: one multiplication, as the loop
// above makes it.
inline double next_factor(std::span<const double> progression, long long step,
                          double factor) noexcept {
    const auto size = static_cast<long long>(progression.size());
    return factor * progression[static_cast<std::size_t>(step < size ? step : size - 1)];
}

struct Plan {
    double per_number = 0.0;  // round(base_unit * factor, 2)
    double even = 0.0;        // round((base_unit * 18.0) * factor, 2)
    double total_num = 0.0;   // round(per_number * count, 2)
    double total = 0.0;       // round(total_num + even, 2)
};

inline Plan plan_at(double base_unit, double factor, double number_count) noexcept {
    Plan plan;
    plan.per_number = capi::round2_double(base_unit * factor);
    plan.even = capi::round2_double((base_unit * even_units) * factor);
    plan.total_num = capi::round2_double(plan.per_number * number_count);
    plan.total = capi::round2_double(plan.total_num + plan.even);
    return plan;
}

// Half of an even-money stake (a whole number of cents) returned on zero, in
// money: half an odd cent goes to the even cent, as round() breaks a tie.
// The caller keeps stakes below 2**53 cents; beyond, the stake is halved.
inline double half_back(double even) noexcept {
    const double cents = std::round(even * 100.0);
    if (!(std::fabs(cents) < exact_cents)) return even / 2.0;
    double half = cents / 2.0;
    const double whole = std::floor(half);
    if (half != whole) half = std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
    return half / 100.0;
}

// What a spin pays back, before the engine rounds it: 36 times the straight
// stake when a backed number comes, twice the even-money stake when the
// chance wins, or its half back on zero at a la partage table.
inline double payout(const Plan& plan, bool number_hit, bool chance_won,
                     bool half_on_zero) noexcept {
    double paid = 0.0;
    if (number_hit) paid = paid + 36.0 * plan.per_number;
    if (chance_won)
        paid = paid + 2.0 * plan.even;
    else if (half_on_zero && plan.even > 0.0)
        paid = paid + half_back(plan.even);
    return paid;
}

// The balance after the stake is placed, and after a payout is credited.
inline double deducted(double balance, const Plan& plan) noexcept {
    return capi::round2_double(balance - plan.total);
}
inline double credited(double balance, double paid) noexcept {
    return paid > 0.0 ? capi::round2_double(balance + capi::round2_double(paid)) : balance;
}

}  // namespace sorvane::stakes
