// The scheme's chain, solved forward by the expected visits to each state.
//
// A spin at (b, k) stakes the k-th Fibonacci number of base units on each of
// 13 numbers: a loss leaves b - bet at step k + 1, a win b - bet + pay at
// step 0. A win leaves the balance above the balance the last win left (a
// top), so the tops only rise: taken in ascending order, each top's visits
// are complete when it is reached, and the losses in a row below it follow
// with the chance of a loss each. Two tops a last bit apart may reach one
// balance after the same losses; that state is then held below each, with
// the same future, as the reference chain holds it.
#include "scheme_chain.hpp"

#include "flat_map.hpp"
#include "sum.hpp"

#include "capi/round2.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>

namespace sorvane::chain {

namespace {

constexpr double win_chance = 13.0 / 37.0;
constexpr double loss_chance = 1.0 - win_chance;
constexpr long long deepest = (1 << 16) - 1;      // losses in a row the chain follows
constexpr double exact_int = 9007199254740992.0;  // 2**53: every whole number below is a double
constexpr double exact_whole = exact_int / 64.0;  // Fibonacci numbers held exactly

struct Failure {
    Outcome outcome;
    std::string detail;
};

// A balance as a key: its bits, with -0.0 as 0.0.
std::uint64_t key_of(double balance) { return std::bit_cast<std::uint64_t>(balance + 0.0); }

class Scheme {
public:
    explicit Scheme(const SchemeSettings& s) : s_(s) {}

    struct Step {
        double floor, bet, pay;
    };

    // The step's numbers, as the scheme computes them: the floor a spin
    // needs (lower + 13 * bu * fib), the stake (fib * bu * 13) and the pay
    // round(36 * fib * bu, 2).
    const Step& at(long long k) {
        while (static_cast<long long>(steps_.size()) <= k) {
            const double f = fib(static_cast<long long>(steps_.size()));
            const double bu = s_.base_unit;
            steps_.push_back(
                {s_.lower + 13.0 * bu * f, f * bu * 13.0, capi::round2_double((36.0 * f) * bu)});
        }
        return steps_[static_cast<std::size_t>(k)];
    }

    bool plays(double balance, long long k) {
        return balance >= at(k).floor && balance < s_.target;
    }

private:
    const SchemeSettings& s_;
    std::vector<Step> steps_;
    double a_ = 1.0, b_ = 1.0;
    long long made_ = 0;

    double fib(long long k) {
        for (; made_ < k; ++made_) {
            const double c = a_ + b_;
            a_ = b_;
            b_ = c;
        }
        if (!(a_ < exact_whole))
            throw Failure{Outcome::unsupported, "the progression's stakes outgrow the doubles"};
        return a_;
    }
};

}  // namespace

SchemeResult solve_scheme(const SchemeSettings& s, Progress& progress) {
    SchemeResult result;
    try {
        const auto plain = [](double v) { return std::isfinite(v) && std::fabs(v) < exact_whole; };
        if (!plain(s.start) || !plain(s.lower) || !plain(s.target) || !std::isfinite(s.base_unit))
            throw Failure{Outcome::unsupported, "amounts the kernel does not follow"};
        Scheme scheme(s);
        FlatMap inflow;  // the tops waiting, by their balance: the chance of reaching each
        std::priority_queue<double, std::vector<double>, std::greater<double>> tops;
        FlatMap endings;
        bool fresh = false;
        const auto end = [&](double balance, double chance) {
            endings.at(key_of(balance), fresh) += chance;
        };
        const double start = s.start + 0.0;
        inflow.at(key_of(start), fresh) = 1.0;
        tops.push(start);
        Sum spins, mean_change;  // the visits, and Wald's: visits times each spin's mean change
        struct Below {
            double at, lost, won, visits;
            bool goes;  // the win leads to a top
        };
        std::vector<Below> below;
        while (!tops.empty()) {
            const double top = tops.top();
            tops.pop();
            double visits = inflow.take(key_of(top));  // only the waiting tops stay held
            // The losses in a row below the top first, then what each of
            // them sends on: the map's slots are asked for in between.
            below.clear();
            double b = top;
            for (long long j = 0;; ++j) {
                if (j >= deepest)
                    throw Failure{Outcome::too_many_steps, "more losses in a row than followed"};
                const Scheme::Step step = scheme.at(j);
                const double lost = b - step.bet;
                const double won = lost + step.pay;
                const bool goes = scheme.plays(won, 0);
                below.push_back({b, lost, won, visits, goes});
                if (goes)
                    inflow.prefetch(key_of(won));
                else
                    endings.prefetch(key_of(won));
                if (!scheme.plays(lost, j + 1)) break;
                visits *= loss_chance;
                b = lost;
            }
            for (const Below& d : below) {
                ++result.states;
                spins.add(d.visits);
                mean_change.add(d.visits *
                                (win_chance * (d.won - d.at) + loss_chance * (d.lost - d.at)));
                if (d.goes) {
                    if (!(d.won > top))
                        throw Failure{Outcome::unsupported, "a win falls back below its top"};
                    double& reached = inflow.at(key_of(d.won), fresh);
                    if (fresh) tops.push(d.won + 0.0);
                    reached += d.visits * win_chance;
                } else {
                    end(d.won, d.visits * win_chance);
                }
            }
            end(below.back().lost, below.back().visits * loss_chance);
            // A higher top loses its way down at least as far (a float
            // subtraction keeps the order), so the tops waiting bound the
            // chain from below.
            const double least =
                static_cast<double>(result.states) +
                (s.base_unit > 0.0 ? static_cast<double>(tops.size() * below.size()) : 0.0);
            if (least > static_cast<double>(s.max_states))
                throw Failure{Outcome::too_many_states, ""};
            if (progress.cancel.load(std::memory_order_relaxed))
                throw Failure{Outcome::cancelled, ""};
            progress.states.store(result.states, std::memory_order_relaxed);
        }
        result.expected_spins = spins.value();
        Sum total, change, yes;
        endings.each([&](std::uint64_t key, double chance) {
            const double balance = std::bit_cast<double>(key);
            result.endings.emplace_back(balance, std::clamp(chance, 0.0, 1.0));
            total.add(chance);
            change.add(chance * (balance - start));
            if (balance >= s.target) yes.add(chance);
        });
        result.chance = yes.value();
        const double mean = change.value();
        std::sort(result.endings.begin(), result.endings.end());
        // Checks that share nothing with the sweep: the chances add up to
        // one, and the mean change is what the visits give (Wald's identity).
        const double wald = mean_change.value();
        const double scale = std::max(1.0, std::fabs(mean) + std::fabs(wald));
        result.residual = std::max(std::fabs(total.value() - 1.0), std::fabs(mean - wald) / scale);
    } catch (const Failure& failure) {
        SchemeResult refused;
        refused.outcome = failure.outcome;
        refused.detail = failure.detail;
        return refused;
    }
    return result;
}

}  // namespace sorvane::chain
