#include "native_plan.hpp"

#include "capi/portability.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace sorvane {

namespace {

std::optional<Num> exact_number(PyObject* o) {
    if (PyFloat_CheckExact(o)) return Num::floating(PyFloat_AS_DOUBLE(o));
    if (!PyLong_CheckExact(o)) return std::nullopt;
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow != 0 || (v == -1 && PyErr_Occurred())) {
        PyErr_Clear();
        return std::nullopt;
    }
    return Num::integer(v);
}

// The values of one pass at multiplier `fib`, in Python's operation order.
struct Pass {
    Num floor, stake, payout;
};

std::optional<Pass> pass_values(Num base_unit, Num low, Num stake_unit, std::int64_t fib) {
    const Num f = Num::integer(fib);
    Num scaled, floor, part, stake, fib36, raw;
    const bool ok = apply(Op::mul, stake_unit, f, scaled) &&          // (13 * base_unit) * fib
                    apply(Op::add, low, scaled, floor) &&             // (ib - max_loss) + ...
                    apply(Op::mul, f, base_unit, part) &&             // fib * base_unit
                    apply(Op::mul, part, Num::integer(13), stake) &&  // ... * 13
                    apply(Op::mul, Num::integer(36), f, fib36) &&     // 36 * fib
                    apply(Op::mul, fib36, base_unit, raw);            // ... * base_unit
    if (!ok) return std::nullopt;
    return Pass{floor, stake, round2_num(raw)};
}

// 1 for the pockets that the bet covers (1 to 13), 0 for the others; indexed
// by any six-bit draw.
constexpr auto wins_by_draw = [] {
    std::array<std::uint8_t, 64> wins{};
    for (std::size_t pocket = 1; pocket <= 13; ++pocket) wins[pocket] = 1;
    return wins;
}();

// In int mode a pass is played with balance in [floor, target), within the
// native limit; the balance after it (stake taken, payout added or not) moves
// with the balance, so checking both ends of that range shows whether any
// such pass could leave the limit. Past such a pass the run goes on in Python.
bool int_pass_stays_in_range(const Pass& pass, Num target) {
    const std::int64_t lo = std::max(int_threshold_ge(pass.floor), -int_limit);
    const std::int64_t below = int_threshold_lt(target);
    if (below == std::numeric_limits<std::int64_t>::min()) return true;  // never played
    const std::int64_t hi = std::min(below - 1, int_limit);
    if (lo > hi) return true;
    const auto stays = [&](std::int64_t balance) {
        std::int64_t lost = 0, won = 0;
        return capi::checked_sub(balance, pass.stake.i, lost) && int_in_range(lost) &&
               capi::checked_add(lost, pass.payout.i, won) && int_in_range(won);
    };
    return stays(lo) && stays(hi);
}

}  // namespace

std::optional<NativePlan> NativePlan::make(const SimArgs& args) {
    const auto base_unit = exact_number(args.base_unit);
    const auto initial = exact_number(args.initial_balance);
    const auto goal = exact_number(args.goal), max_loss = exact_number(args.max_loss);
    if (!base_unit || !initial || !goal || !max_loss) return std::nullopt;
    Num low, stake_unit, target;
    if (!apply(Op::sub, *initial, *max_loss, low) ||
        !apply(Op::mul, Num::integer(13), *base_unit, stake_unit) ||
        !apply(Op::add, *initial, *goal, target))
        return std::nullopt;

    NativePlan plan;
    plan.int_mode_ = initial->is_int && base_unit->is_int;
    if (plan.int_mode_ && !int_in_range(initial->i)) return std::nullopt;
    // An int balance meets a float stake at the first spin; until then it
    // compares exactly as its double does when that double is exact.
    constexpr std::int64_t exact_in_double = std::int64_t{1} << 53;
    if (!plan.int_mode_ && initial->is_int &&
        (initial->i > exact_in_double || initial->i < -exact_in_double))
        return std::nullopt;
    plan.balance0_ = plan.int_mode_ ? *initial : Num::floating(initial->as_double());

    auto& ints = plan.ints_;
    auto& doubles = plan.doubles_;
    ints.target = int_threshold_lt(target);
    ints.yes_from = int_threshold_ge(target);
    doubles.target = doubles.yes_from = double_threshold(target);
    std::int64_t fib = 1, following = 1;  // fibonacci[k], fibonacci[k + 1]
    for (;;) {
        const auto pass = pass_values(*base_unit, low, stake_unit, fib);
        if (!pass) break;
        if (plan.int_mode_ && !int_pass_stays_in_range(*pass, target)) break;
        ints.floor.push_back(int_threshold_ge(pass->floor));
        ints.stake.push_back(pass->stake.i);
        ints.addend.insert(ints.addend.end(), {0, pass->payout.i});
        doubles.addend.insert(doubles.addend.end(), {-0.0, pass->payout.as_double()});
        doubles.floor.push_back(double_threshold(pass->floor));
        doubles.stake.push_back(pass->stake.as_double());
        // Past a floor at or above the target no pass can be played.
        const bool blocked = plan.int_mode_ ? !(ints.floor.back() < ints.target)
                                            : !(doubles.floor.back() < doubles.target);
        if (blocked) break;
        std::int64_t after = 0;
        if (!capi::checked_add(fib, following, after)) break;
        fib = following;
        following = after;
    }
    if (doubles.floor.empty()) return std::nullopt;
    // A floor that no balance reaches ends every pass loop at the table's end.
    if (plan.int_mode_) {
        plan.doubles_ = {};
        ints.floor.push_back(std::numeric_limits<std::int64_t>::max());
    } else {
        plan.ints_ = {};
        doubles.floor.push_back(std::numeric_limits<double>::quiet_NaN());
    }
    return plan;
}

std::optional<bool> NativePlan::stops_before_draw(const RunState& state) const noexcept {
    const std::size_t k = state.index;
    const auto answer = [k](const auto& table, auto balance) -> std::optional<bool> {
        if (k >= table.stake.size() || (balance >= table.floor[k] && balance < table.target))
            return {};
        return balance >= table.yes_from;
    };
    return int_mode_ ? answer(ints_, state.balance.i) : answer(doubles_, state.balance.d);
}

// Plays passes on the draws at hand; nothing when they run out first.
// Calls nothing, and works on local copies, so that no store through a
// reference can alias the table and the balance stays in a register.
template <class B>
std::optional<Outcome> NativePlan::block(const Table<B>& table, B& balance_io, std::size_t& k_io,
                                         std::int64_t left, const std::uint8_t*& next_io,
                                         const std::uint8_t* end) noexcept {
    const B* const floor = table.floor.data();
    const B* const stake = table.stake.data();
    const B* const addend = table.addend.data();
    const std::size_t size = table.stake.size();
    const B target = table.target;
    B balance = balance_io;
    std::size_t k = k_io;
    const std::uint8_t* next = next_io;
    // The draw budget and the draws at hand end at one pointer.
    const bool budget_ends = end - next >= left;
    const std::uint8_t* const stop = budget_ends ? next + left : end;
    const auto leave = [&](std::optional<Outcome> outcome) {
        balance_io = balance;
        k_io = k;
        next_io = next;
        return outcome;
    };
    for (;;) {
        // The sentinel floor past the table's end fails this test too.
        if (!(balance >= floor[k] && balance < target)) {
            if (k >= size) return leave(Outcome::handoff);
            return leave(balance >= table.yes_from ? Outcome::yes : Outcome::no);
        }
        const B lost = balance - stake[k];
        if (next == stop)
            return leave(budget_ends ? std::optional{Outcome::checkpoint} : std::nullopt);
        const std::size_t win = wins_by_draw[*next++];
        // Win on 1 to 13: add the payout and start the progression again.
        // No branch (a win is a coin toss for the predictor), and the balance
        // waits for the draw only to pick what it adds: lost + addend equals
        // `won` on a win and `lost` itself otherwise.
        balance = lost + addend[2 * k + win];
        k = (k + 1) & (win - 1);  // win - 1: all ones after a loss, 0 after a win
    }
}

template <class B>
Outcome NativePlan::loop(const Table<B>& table, B& balance, RunState& state, PocketStream& draws,
                         std::int64_t& budget) noexcept {
    std::size_t k = state.index;
    std::optional<Outcome> outcome;
    while (!outcome) {
        const auto ready = draws.ready();
        const std::uint8_t* next = ready.data();
        outcome = block(table, balance, k, budget, next, ready.data() + ready.size());
        const auto used = next - ready.data();
        draws.take(static_cast<std::size_t>(used));
        budget -= used;
        state.played = state.played || used > 0;
    }
    state.index = k;
    return *outcome;
}

Outcome NativePlan::run(RunState& state, PocketStream& draws, std::int64_t& budget) const noexcept {
    if (int_mode_) {
        std::int64_t balance = state.balance.i;
        const Outcome outcome = loop(ints_, balance, state, draws, budget);
        state.balance = Num::integer(balance);
        return outcome;
    }
    double balance = state.balance.d;
    const Outcome outcome = loop(doubles_, balance, state, draws, budget);
    state.balance = Num::floating(balance);
    return outcome;
}

}  // namespace sorvane
