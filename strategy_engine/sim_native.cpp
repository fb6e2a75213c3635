#include "sim_native.hpp"

#include <type_traits>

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
                    apply(Op::add, low, scaled, floor) &&              // (ib - max_loss) + ...
                    apply(Op::mul, f, base_unit, part) &&              // fib * base_unit
                    apply(Op::mul, part, Num::integer(13), stake) &&   // ... * 13
                    apply(Op::mul, Num::integer(36), f, fib36) &&      // 36 * fib
                    apply(Op::mul, fib36, base_unit, raw);             // ... * base_unit
    if (!ok) return std::nullopt;
    return Pass{floor, stake, round2(raw)};
}

}  // namespace

std::optional<NativePlan> NativePlan::make(const SimArgs& args) {
    const auto bu = exact_number(args.base_unit), ib = exact_number(args.initial_balance);
    const auto goal = exact_number(args.goal), ml = exact_number(args.max_loss);
    if (!bu || !ib || !goal || !ml) return std::nullopt;
    Num low, stake_unit, target;
    if (!apply(Op::sub, *ib, *ml, low) || !apply(Op::mul, Num::integer(13), *bu, stake_unit) ||
        !apply(Op::add, *ib, *goal, target))
        return std::nullopt;

    NativePlan plan;
    plan.int_mode_ = ib->is_int && bu->is_int;
    if (plan.int_mode_ && !int_in_range(ib->i)) return std::nullopt;
    // An int balance meets a float stake at the first spin; until then it
    // compares exactly as its double does when that double is exact.
    constexpr std::int64_t kExactInDouble = std::int64_t{1} << 53;
    if (!plan.int_mode_ && ib->is_int && (ib->i > kExactInDouble || ib->i < -kExactInDouble))
        return std::nullopt;
    plan.balance0_ = plan.int_mode_ ? *ib : Num::floating(ib->as_double());

    auto& t = plan.ints_;
    auto& d = plan.doubles_;
    t.target = int_threshold_lt(target);
    t.yes_from = int_threshold_ge(target);
    d.target = d.yes_from = double_threshold(target);
    std::int64_t fib = 1, following = 1;  // fibonacci[k], fibonacci[k + 1]
    for (;;) {
        const auto pass = pass_values(*bu, low, stake_unit, fib);
        if (!pass) break;
        t.floor.push_back(int_threshold_ge(pass->floor));
        t.stake.push_back(pass->stake.i);
        t.payout.push_back(pass->payout.i);
        t.addend.insert(t.addend.end(), {0, pass->payout.i});
        d.addend.insert(d.addend.end(), {-0.0, pass->payout.as_double()});
        d.floor.push_back(double_threshold(pass->floor));
        d.stake.push_back(pass->stake.as_double());
        d.payout.push_back(pass->payout.as_double());
        // Past a floor at or above the target no pass can be played.
        const bool blocked = plan.int_mode_ ? !(t.floor.back() < t.target)
                                            : !(d.floor.back() < d.target);
        if (blocked) break;
        std::int64_t after = 0;
        if (__builtin_add_overflow(fib, following, &after)) break;
        fib = following;
        following = after;
    }
    if (d.floor.empty()) return std::nullopt;
    if (!plan.int_mode_) plan.ints_ = {};
    return plan;
}

std::optional<bool> NativePlan::stops_before_draw(const RunState& s) const noexcept {
    const auto answer = [&](const auto& t, auto b) -> std::optional<bool> {
        if (s.index >= t.floor.size() || (b >= t.floor[s.index] && b < t.target)) return {};
        return b >= t.yes_from;
    };
    return int_mode_ ? answer(ints_, s.balance.i) : answer(doubles_, s.balance.d);
}

// Plays passes on the draws at hand; nothing when they run out first.
// Calls nothing, so that the balance stays in a register.
template <class B>
std::optional<Outcome> NativePlan::block(const Table<B>& t, B& balance, std::size_t& k,
                                         std::int64_t& left, bool& played,
                                         const std::uint8_t*& next,
                                         const std::uint8_t* end) noexcept {
    const std::size_t size = t.floor.size();
    for (;;) {
        if (k >= size) return Outcome::handoff;
        if (!(balance >= t.floor[k] && balance < t.target))
            return balance >= t.yes_from ? Outcome::yes : Outcome::no;
        B lost;
        if constexpr (std::is_same_v<B, std::int64_t>) {
            B won;
            if (__builtin_sub_overflow(balance, t.stake[k], &lost) || !int_in_range(lost) ||
                __builtin_add_overflow(lost, t.payout[k], &won) || !int_in_range(won))
                return Outcome::handoff;
        } else {
            lost = balance - t.stake[k];
        }
        if (left <= 0) return Outcome::checkpoint;
        if (next == end) return std::nullopt;
        --left;
        const unsigned pocket = *next++;
        played = true;
        if (lost == balance) return Outcome::no;  // the stake cannot move the balance
        // Win on 1 to 13: add the payout and start the progression again.
        // No branch (a win is a coin toss for the predictor), and the balance
        // waits for the draw only to pick what it adds: lost + addend equals
        // `won` on a win and `lost` itself otherwise.
        const bool win = pocket - 1U < 13U;
        balance = lost + t.addend[2 * k + win];
        k = (k + 1) & (std::size_t{0} - static_cast<std::size_t>(!win));
    }
}

template <class B>
Outcome NativePlan::loop(const Table<B>& t, B& balance, RunState& s, PocketStream& draws,
                         std::int64_t& budget) noexcept {
    std::size_t k = s.index;
    bool played = s.played;
    std::int64_t left = budget;
    std::optional<Outcome> outcome;
    while (!outcome) {
        const auto ready = draws.ready();
        const std::uint8_t* next = ready.data();
        outcome = block(t, balance, k, left, played, next, ready.data() + ready.size());
        draws.take(static_cast<std::size_t>(next - ready.data()));
    }
    s.index = k;
    s.played = played;
    budget = left;
    return *outcome;
}

Outcome NativePlan::run(RunState& s, PocketStream& draws, std::int64_t& budget) const noexcept {
    if (int_mode_) {
        std::int64_t b = s.balance.i;
        const Outcome o = loop(ints_, b, s, draws, budget);
        s.balance = Num::integer(b);
        return o;
    }
    double b = s.balance.d;
    const Outcome o = loop(doubles_, b, s, draws, budget);
    s.balance = Num::floating(b);
    return o;
}

}  // namespace sorvane
