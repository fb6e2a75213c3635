// The scheme's chain, solved forward by the expected visits to each state.
//
// A spin at (b, k) stakes the k-th Fibonacci number of base units on each of
// 13 numbers: a loss leaves b - bet at step k + 1, a win b - bet + pay at
// step 0. A win leaves the balance above the balance the last win left (a
// top), so the tops only rise: taken in ascending order, each top's visits
// are complete when it is reached, and the losses in a row below it follow
// with the chance of a loss each. Two tops a last bit apart may reach one
// balance after the same losses; that state is then held below each, with
// the same future, as the reference chain holds it. The tops waiting and
// the endings are held in ascending arrays, one for each number of losses
// below the top, so that the work a state stays in the caches at any size.
#include "scheme_chain.hpp"

#include "sum.hpp"

#include "capi/round2.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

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

// Balances with their chances, kept in ascending order as they arrive: a
// run of equal balances adds up in one entry. A win or a loss after j
// losses from a top only rises as the top rises (a float addition keeps
// the order), so each such stream arrives in order and stays a plain array
// walked from its front: no hash map, and the working set is the streams'
// ends. A balance out of order is still placed where it belongs.
class Stream {
public:
    void add(double balance, double chance) {
        balance += 0.0;  // -0.0 as 0.0
        if (head_ == items_.size() || items_.back().first < balance) {
            items_.emplace_back(balance, chance);
            return;
        }
        if (items_.back().first == balance) {
            items_.back().second += chance;
            return;
        }
        const auto at = std::lower_bound(
            items_.begin() + static_cast<std::ptrdiff_t>(head_), items_.end(), balance,
            [](const std::pair<double, double>& item, double b) { return item.first < b; });
        if (at->first == balance)
            at->second += chance;
        else
            items_.insert(at, {balance, chance});
    }

    bool empty() const noexcept { return head_ == items_.size(); }
    std::size_t size() const noexcept { return items_.size() - head_; }
    const std::pair<double, double>& front() const noexcept { return items_[head_]; }
    double balance(std::size_t i) const noexcept { return items_[head_ + i].first; }

    void pop() {
        ++head_;
        if (head_ == items_.size()) {
            items_.clear();
            head_ = 0;
        } else if (head_ >= 4096 && 2 * head_ >= items_.size()) {
            items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }

    // The entries left, ascending, moved out.
    std::vector<std::pair<double, double>> take() {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
        return std::move(items_);
    }

private:
    std::vector<std::pair<double, double>> items_;
    std::size_t head_ = 0;
};

// One stream for each number of losses below the top, made as needed.
class Streams {
public:
    Stream& at(std::size_t j) {
        if (j >= streams_.size()) streams_.resize(j + 1);
        return streams_[j];
    }
    std::vector<Stream>& all() noexcept { return streams_; }

    // The least balance at the streams' fronts, with the chances of every
    // front that holds it, taken out; false when every stream is empty.
    bool pop_least(double& balance, Sum& chance) {
        bool any = false;
        for (const Stream& stream : streams_)
            if (!stream.empty() && (!any || stream.front().first < balance)) {
                balance = stream.front().first;
                any = true;
            }
        if (!any) return false;
        for (Stream& stream : streams_)
            if (!stream.empty() && stream.front().first == balance) {
                chance.add(stream.front().second);
                stream.pop();
            }
        ++taken_;
        return true;
    }

    // The entries held: at least as many as the distinct balances.
    std::size_t entries() const noexcept {
        std::size_t all = 0;
        for (const Stream& stream : streams_) all += stream.size();
        return all;
    }

    // The fewest distinct balances the streams can hold. Two streams may
    // share a balance, so they are counted across the streams again once
    // a quarter of that count has been taken or added since (each balance
    // taken leaves one fewer); each stream's balances are distinct.
    std::size_t fewest() {
        const std::size_t held = entries();
        if (4 * taken_ >= known_ || 4 * (held - std::min(held, counted_at_)) >= known_) {
            known_ = distinct();
            counted_at_ = held;
            taken_ = 0;
        }
        std::size_t most = known_ - std::min(known_, taken_);
        for (const Stream& stream : streams_) most = std::max(most, stream.size());
        return most;
    }

private:
    std::vector<Stream> streams_;
    // The distinct balances and the entries at the last count, and the
    // balances taken since.
    std::size_t known_ = 0, counted_at_ = 0, taken_ = 0;

    // A merge of the streams' fronts that only counts.
    std::size_t distinct() const {
        std::vector<std::size_t> at(streams_.size(), 0);
        std::size_t count = 0;
        for (;;) {
            bool any = false;
            double least = 0.0;
            for (std::size_t i = 0; i < streams_.size(); ++i)
                if (at[i] < streams_[i].size() && (!any || streams_[i].balance(at[i]) < least)) {
                    least = streams_[i].balance(at[i]);
                    any = true;
                }
            if (!any) return count;
            ++count;
            for (std::size_t i = 0; i < streams_.size(); ++i)
                if (at[i] < streams_[i].size() && streams_[i].balance(at[i]) == least) ++at[i];
        }
    }
};

// Every stream's entries in one ascending list, equal balances added: the
// streams' fronts merged through a heap, each stream freed once used up.
std::vector<std::pair<double, double>> merged(std::vector<Stream>& streams) {
    std::vector<std::vector<std::pair<double, double>>> parts;
    std::size_t total = 0;
    for (Stream& stream : streams) {
        auto part = stream.take();
        total += part.size();
        if (!part.empty()) parts.push_back(std::move(part));
    }
    std::vector<std::pair<double, double>> all;
    all.reserve(total);
    using Front = std::pair<double, std::size_t>;  // a part's least balance left, and the part
    std::vector<Front> heap;
    std::vector<std::size_t> next(parts.size(), 0);
    for (std::size_t i = 0; i < parts.size(); ++i) heap.emplace_back(parts[i].front().first, i);
    const auto later = [](const Front& a, const Front& b) { return a.first > b.first; };
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const std::size_t i = heap.back().second;
        const auto& [balance, chance] = parts[i][next[i]];
        if (!all.empty() && all.back().first == balance)
            all.back().second += chance;
        else
            all.emplace_back(balance, chance);
        if (++next[i] < parts[i].size()) {
            heap.back().first = parts[i][next[i]].first;
            std::push_heap(heap.begin(), heap.end(), later);
        } else {
            heap.pop_back();
            std::vector<std::pair<double, double>>().swap(parts[i]);
        }
    }
    all.shrink_to_fit();
    return all;
}

}  // namespace

SchemeResult solve_scheme(const SchemeSettings& s, Progress& progress) {
    SchemeResult result;
    try {
        const auto plain = [](double v) { return std::isfinite(v) && std::fabs(v) < exact_whole; };
        if (!plain(s.start) || !plain(s.lower) || !plain(s.target) || !std::isfinite(s.base_unit))
            throw Failure{Outcome::unsupported, "amounts the kernel does not follow"};
        Scheme scheme(s);
        // The tops waiting, by the losses below the top that won them, and
        // the endings, by the losses and by whether a win or a loss ends.
        Streams tops, lost_endings, won_endings;
        const double start = s.start + 0.0;
        tops.at(0).add(start, 1.0);
        Sum spins, mean_change;  // the visits, and Wald's: visits times each spin's mean change
        struct Below {
            double at, lost, won, visits;
            bool goes;  // the win leads to a top
        };
        std::vector<Below> below;
        double top = 0.0;
        for (Sum reached; tops.pop_least(top, reached); reached = Sum{}) {
            double visits = reached.value();
            below.clear();
            double b = top;
            for (long long j = 0;; ++j) {
                if (j >= deepest)
                    throw Failure{Outcome::too_many_steps, "more losses in a row than followed"};
                const Scheme::Step step = scheme.at(j);
                const double lost = b - step.bet;
                const double won = lost + step.pay;
                below.push_back({b, lost, won, visits, scheme.plays(won, 0)});
                if (!scheme.plays(lost, j + 1)) break;
                visits *= loss_chance;
                b = lost;
            }
            for (std::size_t j = 0; j < below.size(); ++j) {
                const Below& d = below[j];
                ++result.states;
                spins.add(d.visits);
                mean_change.add(d.visits *
                                (win_chance * (d.won - d.at) + loss_chance * (d.lost - d.at)));
                if (d.goes) {
                    if (!(d.won > top))
                        throw Failure{Outcome::unsupported, "a win falls back below its top"};
                    tops.at(j).add(d.won, d.visits * win_chance);
                } else {
                    won_endings.at(j).add(d.won, d.visits * win_chance);
                }
            }
            lost_endings.at(below.size() - 1)
                .add(below.back().lost, below.back().visits * loss_chance);
            // A higher top loses its way down at least as far (a float
            // subtraction keeps the order), so the tops waiting bound the
            // chain from below.
            // The distinct tops are counted only when the entries could
            // pass the limit.
            const auto least = [&](std::size_t waiting) {
                return static_cast<double>(result.states) +
                       (s.base_unit > 0.0 ? static_cast<double>(waiting * below.size()) : 0.0);
            };
            const double limit = static_cast<double>(s.max_states);
            if (least(tops.entries()) > limit && least(tops.fewest()) > limit)
                throw Failure{Outcome::too_many_states, ""};
            if (progress.cancel.load(std::memory_order_relaxed))
                throw Failure{Outcome::cancelled, ""};
            progress.states.store(result.states, std::memory_order_relaxed);
        }
        result.expected_spins = spins.value();
        std::vector<Stream> endings = std::move(lost_endings.all());
        for (Stream& stream : won_endings.all()) endings.push_back(std::move(stream));
        result.endings = merged(endings);
        Sum total, change, yes;
        for (auto& [balance, chance] : result.endings) {
            total.add(chance);
            change.add(chance * (balance - start));
            if (balance >= s.target) yes.add(chance);
            chance = std::clamp(chance, 0.0, 1.0);
        }
        result.chance = yes.value();
        const double mean = change.value();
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
