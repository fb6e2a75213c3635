// The live run's chain, solved forward by the expected visits to each state.
//
// A spin from (balance b, step k, peak P) misses (2 of 37 pockets: the stake
// is lost, one step on) or wins (a straight-up number, the chance or zero:
// the balance rises by that outcome's gain). A win that reaches the peak
// starts a new block at step 0 with the balance as its peak; a win below it
// keeps the step. So the peak only rises, and a block is a peak and the
// states below it, entered only at its peak state (P, 0). Within a block a
// miss raises the step and a win raises the balance: the only cycles are the
// returns to the peak state, except at a step that a miss does not leave (a
// progression ending in 1.0) or whose gains do not rise, where the balance
// walks both ways.
//
// The blocks are taken in order of their peak. In each, the visits to every
// state per visit to its peak state follow level by level (a level is one
// step): one ascending sweep where the balance only rises, a banded LU solve
// of the walk where it does not. The returns to the peak state R then give
// its visits, the block's inflow over 1 - R, and everything the block sends
// on (to higher peaks, to the endings) is that many times what it sent per
// visit. No state outlives its level: the memory is that of a few levels of
// balances, whatever the chain's size.
#include "live_chain.hpp"

#include "flat_map.hpp"
#include "sum.hpp"

#include "strategy_engine/stake_math.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>

namespace sorvane::chain {

namespace {

constexpr double pockets = 37.0;
constexpr double chance_miss = 2.0 / pockets;     // the two numbers backed by neither bet
constexpr double chance_number = 16.0 / pockets;  // a straight-up number other than zero
constexpr double chance_even = 18.0 / pockets;    // the even-money chance
constexpr double chance_zero = 1.0 / pockets;     // zero: straight up, and la partage's half
constexpr double wins_chance[3] = {chance_number, chance_even, chance_zero};
constexpr double numbers_backed = 17.0;
constexpr std::int64_t widest = std::int64_t{1} << 25;  // cents of balance the levels hold
constexpr double largest_amount = 1e11;  // doubles keep every cent up to this, with room
// The steps of LU on the walks' bands a chain may take: some seconds.
// As much as 40 steps a state allowed, within these bounds: a chain held to
// few states is held to little work.
constexpr double walk_budget = 4e9, least_walk_budget = 1e7, walk_steps_a_state = 40.0;
constexpr double band_bytes = 4.0e9;        // a walk's LU may take this much
constexpr std::int64_t key_room = 1 << 20;  // cents below the lowest state an ending may lie

struct Failure {
    Outcome outcome;
    std::string detail;
};

// The cents of an amount the engine rounded to two decimals.
std::int64_t cents_of(double amount) {
    const double c = std::nearbyint(amount * 100.0);
    if (!(std::fabs(c) < stakes::exact_cents) || c / 100.0 != amount)
        throw Failure{Outcome::too_wide, "an amount is not a whole number of cents"};
    return static_cast<std::int64_t>(c);
}

// The smallest cent c at which `holds(c)` is true, for a test that is false
// below some cent and true from it on, starting the search at `guess`.
template <typename Test>
std::int64_t first_cent(std::int64_t guess, Test holds) {
    std::int64_t c = guess;
    while (!holds(c)) ++c;
    while (holds(c - 1)) --c;
    return c;
}

// One progression step: what a spin there stakes, pays and stops on.
struct Step {
    double bet = 0.0;  // total_bet as the engine holds it
    std::int64_t bet_c = 0;
    std::int64_t gain[3]{};      // the balance's change on each winning outcome
    std::int64_t numbers_c = 0;  // cents staked on the seventeen numbers
    std::int64_t even_c = 0;     // cents staked on the even-money chance
    int stop = -1;               // table_maximum or nothing_to_stake, or -1: it bets
    std::int64_t lowest = 0;     // the lowest balance (cents) that bets here
    long long after = 0;         // the step after a miss
    double mean_gain = 0.0;      // cents, the spin's expected change of the balance
};

class Plan {
public:
    Plan(const LiveSettings& s, std::int64_t floor_c) : s_(s), floor_c_(floor_c) {}

    const Step& at(long long k) {
        while (static_cast<long long>(steps_.size()) <= k) add();
        return steps_[static_cast<std::size_t>(k)];
    }

private:
    const LiveSettings& s_;
    std::int64_t floor_c_;
    std::vector<Step> steps_;
    double factor_ = 1.0;  // the factor of the next step to add

    // The lowest balance (cents) from which a stake of `bet` keeps above
    // the loss floor, compared in floats as the engine compares.
    std::int64_t lowest_betting(double bet) const {
        if (std::isnan(bet)) return floor_c_;
        if (!(bet < 1e15)) return std::numeric_limits<std::int64_t>::max() / 4;
        const double floor = s_.floor;
        const auto bets = [&](std::int64_t c) {
            const double v = static_cast<double>(c) / 100.0;
            return !(v < floor) && !(v - bet < floor);
        };
        const auto guess = static_cast<std::int64_t>(std::floor((floor + bet) * 100.0)) - 2;
        return first_cent(std::max(floor_c_, guess), bets);
    }

    stakes::Plan stake(long long k) const {
        return stakes::plan_at(s_.base_unit, stakes::cumulative_factor(s_.progression, k),
                               numbers_backed);
    }

    // Whether some step after k stakes anything: when the last factor grows,
    // a positive base unit stakes at last; otherwise the steps up to the
    // end of the progression decide.
    bool stakes_later(long long k) const {
        if (s_.progression.back() > 1.0) return s_.base_unit > 0.0;
        const long long last =
            std::max<long long>(k + 1, static_cast<long long>(s_.progression.size()));
        for (long long j = k + 1; j <= last; ++j)
            if (stake(j).total > 0.0) return true;
        return false;
    }

    void add() {
        const auto k = static_cast<long long>(steps_.size());
        const stakes::Plan plan = stakes::plan_at(s_.base_unit, factor_, numbers_backed);
        factor_ = stakes::next_factor(s_.progression, k, factor_);
        Step step;
        const auto size = static_cast<long long>(s_.progression.size());
        step.after = s_.progression.back() == 1.0 ? std::min(k + 1, size - 1) : k + 1;
        step.bet = plan.total;
        step.lowest = lowest_betting(plan.total);
        // A stake over a limit (infinite and NaN stakes included) ends the
        // run before it is placed, whatever else holds.
        if (!(capi::round2_double(plan.per_number) <= s_.straight_max) ||
            !(capi::round2_double(plan.even) <= s_.even_max)) {
            step.stop = table_maximum;
            steps_.push_back(step);
            return;
        }
        if (plan.per_number < 0.0 || plan.even < 0.0)
            throw Failure{Outcome::negative_stake,
                          "a negative stake: the engine books stakes the table never receives"};
        if (!(plan.total > 0.0) && !stakes_later(k)) step.stop = nothing_to_stake;
        step.bet_c = cents_of(plan.total);
        // What each winning outcome pays, as the engine adds it up: a number
        // other than zero, the chance, and zero (a number backed straight up,
        // with half the even-money stake back at a la partage table).
        const double paid[3] = {stakes::payout(plan, true, false, false),
                                stakes::payout(plan, false, true, false),
                                stakes::payout(plan, true, false, s_.la_partage)};
        double mean = -chance_miss * static_cast<double>(step.bet_c);
        for (int o = 0; o < 3; ++o) {
            const double after_win = stakes::credited(0.0, paid[o]);
            step.gain[o] = cents_of(after_win) - step.bet_c;
            mean += wins_chance[o] * static_cast<double>(step.gain[o]);
        }
        step.mean_gain = mean;
        step.numbers_c = 17 * cents_of(plan.per_number);
        step.even_c = cents_of(plan.even);
        steps_.push_back(step);
    }
};

// A level's balances: which are states (a bit each) and the visits each has
// gathered so far, indexed by cents above the lowest balance a state has.
struct Level {
    std::vector<std::uint64_t> bits;
    std::vector<double> visits;
    std::int64_t low = 0;  // the lowest position marked, or past the end

    explicit Level(std::int64_t width)
        : bits(static_cast<std::size_t>(width / 64 + 2), 0),
          visits(static_cast<std::size_t>(width + 1), 0.0),
          low(width + 1) {}

    bool has(std::int64_t i) const {
        return (bits[static_cast<std::size_t>(i >> 6)] >> (i & 63)) & 1U;
    }
    void add(std::int64_t i, double v) {
        bits[static_cast<std::size_t>(i >> 6)] |= std::uint64_t{1} << (i & 63);
        visits[static_cast<std::size_t>(i)] += v;
        low = std::min(low, i);
    }
    void clear(std::int64_t i) {
        bits[static_cast<std::size_t>(i >> 6)] &= ~(std::uint64_t{1} << (i & 63));
        visits[static_cast<std::size_t>(i)] = 0.0;
    }
    // The first marked position from i to end (inclusive), or end + 1.
    std::int64_t next(std::int64_t i, std::int64_t end) const {
        while (i <= end) {
            const std::uint64_t word = bits[static_cast<std::size_t>(i >> 6)] >> (i & 63);
            if (word != 0) return std::min(end + 1, i + std::countr_zero(word));
            i = (i | 63) + 1;
        }
        return end + 1;
    }
};

// The steps a level's spins lead to: its own, the one after a miss, and
// step 0 of a new peak.
struct Moves {
    long long k = 0;
    Step here, missed, fresh;
};

class Solver {
public:
    Solver(const LiveSettings& s, Progress& progress) : s_(s), progress_(progress) {}

    LiveResult run();
    // The states the chain surely has: those counted so far, or more where
    // the blocks still waiting bound them from below.
    long long states() const {
        return std::max(result_.states + block_states_, static_cast<long long>(least_));
    }

private:
    const LiveSettings& s_;
    Progress& progress_;
    LiveResult result_;
    std::int64_t start_c_ = 0, floor_c_ = 0, target_c_ = 0;  // target_c_: the first goal cent
    std::int64_t lo_ = 0, width_ = 0;
    std::unique_ptr<Plan> plan_;

    // The endings found so far, keyed by cents and stop, with their chance.
    FlatMap endings_;
    std::vector<double> peak_in_;  // chance of entering each peak's block, from the start
    std::vector<char> peak_seen_;
    long long peaks_waiting_ = 0;  // peaks reached and not yet solved
    // The peaks above this block's that are surely solved after it: those
    // waiting, or more. A run that wins the same way again and again from
    // this peak climbs through a fresh peak each time, at step 0, which
    // stakes at every balance above one where it stakes, up to the goal.
    double peaks_ahead() {
        const auto waiting = static_cast<double>(peaks_waiting_);
        const Step& fresh = plan_->at(0);
        if (s_.hit_bet_c >= 0 || stop_at(peak_, fresh) >= 0) return waiting;
        std::int64_t least_gain = 0;
        for (const std::int64_t g : fresh.gain)
            if (g > 0 && (least_gain == 0 || g < least_gain)) least_gain = g;
        if (least_gain == 0) return waiting;
        return std::max(waiting, static_cast<double>((target_c_ - 1 - peak_) / least_gain));
    }
    Sum mean_change_c_;  // the Wald sum: visits times each spin's mean change
    Sum spins_, numbers_c_, even_c_;

    // The block being solved: its peak, the returns to it and what it sends
    // on per visit to its peak state.
    std::int64_t peak_ = 0;
    double returns_ = 0.0;
    std::vector<double> exits_;  // to the peaks above, by cents above this one
    FlatMap sent_;               // to the endings, by cents and stop
    long long block_states_ = 0, last_block_ = 0;
    double walk_allowed() const {
        return std::clamp(walk_steps_a_state * static_cast<double>(s_.max_states),
                          least_walk_budget, walk_budget);
    }
    double walk_work_ = 0.0, block_walk_ = 0.0, last_walk_ = 0.0;  // LU's steps on the walks' bands
    // Once the walks are too wide to solve, the chain is only counted on, up
    // to s_.count_to states, and this failure is what the run ends with: a
    // chain counted past that is refused for its size instead.
    std::unique_ptr<Failure> declined_;
    double least_ = 0.0;  // a lower bound of the chain's states, where one was needed
    void decline(Outcome outcome, std::string detail) {
        if (!declined_ && s_.count_to <= 0) throw Failure{outcome, std::move(detail)};
        if (!declined_) declined_ = std::make_unique<Failure>(Failure{outcome, std::move(detail)});
    }
    Sum block_spins_, block_numbers_, block_even_, block_change_, block_hits_, hits_;

    // The walk of one level: its states in ascending balance and their visits.
    std::vector<std::int64_t> walk_;
    std::vector<std::int32_t> index_;
    std::vector<double> band_, rhs_;
    std::vector<Level> levels_;  // this level and the next

    int stop_at(std::int64_t c, const Step& step) const {
        if (c < floor_c_) return loss_floor;
        if (c >= target_c_) return goal;
        if (c < step.lowest) return loss_floor;
        return step.stop;
    }
    void end(std::int64_t c, int stop, double amount) {
        bool fresh = false;
        sent_.at(static_cast<std::uint64_t>((c - lo_ + key_room) * stop_kinds + stop), fresh) +=
            amount;
    }
    void block(std::int64_t peak, double inflow);
    void sweep(Level& cur, Level& next, const Moves& m);
    void walk(Level& cur, Level& next, const Moves& m);
    void send(std::int64_t c, double w, const Moves& m, Level& cur, Level& next, bool within);
    double level_visits_ = 0.0;
    std::vector<std::int64_t> swept_;  // the positions of the level just swept, ascending
    long long next_bound_ = 0;         // the block's states at which it is bounded again
    double states_after(long long k,
                        const std::vector<std::int64_t>&
                            at);  // the visits of the level being swept (a few thousand terms)
    void check_limits() {
        if (result_.states + block_states_ > s_.max_states)
            throw Failure{Outcome::too_many_states, ""};
        if (declined_ && result_.states + block_states_ > s_.count_to) throw *declined_;
        if (progress_.cancel.load(std::memory_order_relaxed)) throw Failure{Outcome::cancelled, ""};
        progress_.states.store(result_.states + block_states_, std::memory_order_relaxed);
    }
};

LiveResult Solver::run() {
    const double start = s_.start, floor = s_.floor, target = s_.target;
    const auto plain = [](double v) { return std::isfinite(v) && std::fabs(v) <= largest_amount; };
    bool factors = !s_.progression.empty();
    for (const double f : s_.progression) factors = factors && std::isfinite(f) && f > 0.0;
    if (!plain(start) || !plain(floor) || !plain(target) || !(floor <= start) ||
        !std::isfinite(s_.base_unit) || !factors)
        throw Failure{Outcome::unsupported, "amounts the kernel does not follow to the cent"};
    start_c_ = cents_of(start);
    floor_c_ =
        first_cent(static_cast<std::int64_t>(std::floor(floor * 100.0)) - 2,
                   [&](std::int64_t c) { return !(static_cast<double>(c) / 100.0 < floor); });
    target_c_ =
        first_cent(static_cast<std::int64_t>(std::floor(target * 100.0)) - 2,
                   [&](std::int64_t c) { return static_cast<double>(c) / 100.0 >= target; });
    plan_ = std::make_unique<Plan>(s_, floor_c_);
    const int first = stop_at(start_c_, plan_->at(0));
    if (first >= 0) {
        result_.endings.push_back({start_c_, first, 1.0});
        return result_;
    }
    lo_ = floor_c_;
    width_ = target_c_ - lo_;
    // The levels' arrays take 16 bytes a cent of the span: a span far wider
    // than the states allowed is left to the reference, whose keys follow
    // only the states.
    const std::int64_t room =
        s_.max_states > widest / 8
            ? widest
            : std::max<std::int64_t>(std::int64_t{1} << 20, 8 * s_.max_states);
    if (width_ > std::min(widest, room))
        throw Failure{Outcome::too_wide, "the goal and loss limit span too many cents"};
    levels_.assign(2, Level(width_));
    peak_in_.assign(static_cast<std::size_t>(target_c_ - start_c_), 0.0);
    peak_seen_.assign(peak_in_.size(), 0);
    peak_in_[0] = 1.0;
    peak_seen_[0] = 1;
    for (std::int64_t p = start_c_; p < target_c_; ++p) {
        const auto i = static_cast<std::size_t>(p - start_c_);
        if (!peak_seen_[i]) continue;
        --peaks_waiting_;
        block(p, peak_in_[i]);
        // A block holds at least the states of any block below it, shifted
        // up (its loss floor lies further below): the peaks still waiting
        // bound the chain from below.
        const double least =
            static_cast<double>(result_.states) + peaks_ahead() * static_cast<double>(last_block_);
        if (least > static_cast<double>(s_.max_states)) throw Failure{Outcome::too_many_states, ""};
        if (declined_ && least > static_cast<double>(s_.count_to)) {
            least_ = least;
            throw *declined_;
        }
        if (walk_work_ + peaks_ahead() * last_walk_ > walk_allowed())
            decline(Outcome::walks_too_wide, "");
    }
    if (declined_) throw *declined_;
    result_.expected_spins = spins_.value();
    result_.staked_numbers_c = numbers_c_.value();
    result_.staked_chance_c = even_c_.value();
    result_.hit_chance = hits_.value();
    Sum total, change;
    endings_.each([&](std::uint64_t key, double chance) {
        const auto code = static_cast<std::int64_t>(key);
        const std::int64_t c = code / stop_kinds - key_room + lo_;
        result_.endings.push_back({c, static_cast<int>(code % stop_kinds), chance});
        total.add(chance);
        change.add(chance * static_cast<double>(c - start_c_));
    });
    const double mean = change.value(), wald = mean_change_c_.value();
    std::sort(result_.endings.begin(), result_.endings.end(), [](const Ending& a, const Ending& b) {
        return a.cents != b.cents ? a.cents < b.cents : a.stop < b.stop;
    });
    // Two checks that share nothing with the solve: the endings' chances
    // add up to one, and the mean change of the balance is what the visits
    // and each spin's mean change give (Wald's identity).
    const double scale = std::max(1.0, std::fabs(mean) + std::fabs(wald));
    result_.residual = std::max(std::fabs(total.value() - 1.0), std::fabs(mean - wald) / scale);
    // With some states hit, the runs that reach them have no final balance
    // here: the chances of the endings and of a hit add up to one.
    if (s_.hit_bet_c >= 0) result_.residual = std::fabs(total.value() + hits_.value() - 1.0);
    return result_;
}

void Solver::block(std::int64_t peak, double inflow) {
    peak_ = peak;
    returns_ = 0.0;
    exits_.assign(exits_.size(), 0.0);
    sent_.clear();
    block_states_ = 0;
    next_bound_ = 1 << 20;
    block_walk_ = 0.0;
    block_spins_ = block_numbers_ = block_even_ = block_change_ = block_hits_ = Sum{};
    Level* cur = &levels_[0];
    Level* next = &levels_[1];
    cur->add(peak - lo_, 1.0);
    for (long long k = 0; cur->low <= peak - lo_; ++k) {
        // Copies: the plan grows as deeper steps are met.
        Moves m{k, plan_->at(k), Step{}, plan_->at(0)};
        const Step& step = m.here;
        if (step.after >= most_steps) throw Failure{Outcome::too_many_steps, ""};
        m.missed = plan_->at(step.after);
        const bool rises =
            step.after != k && step.gain[0] > 0 && step.gain[1] > 0 && step.gain[2] > 0;
        level_visits_ = 0.0;
        if (step.bet_c > result_.largest_bet_c ||
            (step.bet_c == result_.largest_bet_c && k < result_.largest_step)) {
            result_.largest_bet_c = step.bet_c;
            result_.largest_step = k;
            result_.largest_bet = step.bet;
        }
        if (step.bet_c == s_.hit_bet_c) {
            // A run that comes to this stake is hit: what enters the level
            // ends there, and the level sends nothing on.
            const std::int64_t top = peak - lo_;
            for (std::int64_t i = cur->next(cur->low, top); i <= top; i = cur->next(i + 1, top)) {
                block_hits_.add(cur->visits[static_cast<std::size_t>(i)]);
                cur->clear(i);
            }
            cur->low = width_ + 1;
            std::swap(cur, next);
            continue;
        }
        if (rises)
            sweep(*cur, *next, m);
        else
            walk(*cur, *next, m);
        block_spins_.add(level_visits_);
        block_numbers_.add(level_visits_ * static_cast<double>(step.numbers_c));
        block_even_.add(level_visits_ * static_cast<double>(step.even_c));
        block_change_.add(level_visits_ * step.mean_gain);
        if (block_states_ >= next_bound_) {
            // The states still to come below this level bound the chain from
            // below: refused as soon as it surely has too many.
            next_bound_ = 2 * block_states_;
            const double least = static_cast<double>(result_.states + block_states_) +
                                 states_after(k, rises ? swept_ : walk_);
            if (least > static_cast<double>(s_.max_states))
                throw Failure{Outcome::too_many_states, ""};
            if (declined_ && least > static_cast<double>(s_.count_to)) {
                least_ = least;
                throw *declined_;
            }
        }
        cur->low = width_ + 1;
        std::swap(cur, next);
        check_limits();
    }
    if (!declined_ && (!(returns_ < 1.0) || !(1.0 - returns_ > 1e-300)))
        throw Failure{Outcome::never_ends, "the chain has states that never end"};
    // Counted only, the visits are not the chain's: any positive amounts
    // find the same states.
    const double visits = declined_ ? inflow : inflow / (1.0 - returns_);
    sent_.each([&](std::uint64_t key, double amount) {
        bool fresh = false;
        endings_.at(key, fresh) += visits * amount;
    });
    for (std::size_t i = 1; i < exits_.size(); ++i) {
        if (exits_[i] == 0.0) continue;
        const auto at = static_cast<std::size_t>(peak - start_c_) + i;
        peak_in_[at] += visits * exits_[i];
    }
    result_.states += block_states_;
    last_block_ = block_states_;
    block_states_ = 0;
    walk_work_ += block_walk_;
    last_walk_ = block_walk_;
    spins_.add(visits * block_spins_.value());
    numbers_c_.add(visits * block_numbers_.value());
    even_c_.add(visits * block_even_.value());
    mean_change_c_.add(visits * block_change_.value());
    hits_.add(visits * block_hits_.value());
}

// At least the states of the levels after level k of this block: each state
// of level k (positions `at`, ascending) that can lose its way down j more
// steps without ending leads to a state of the level j steps on, a distinct
// one for each. A walk at one step is counted once, as it is entered.
double Solver::states_after(long long k, const std::vector<std::int64_t>& at) {
    double least = 0.0;
    std::int64_t fallen = 0;  // cents lost on the way down
    std::int64_t need = std::numeric_limits<std::int64_t>::min();
    for (long long j = k;;) {
        const long long after = plan_->at(j).after;
        if (after == j || after >= most_steps) break;
        fallen += plan_->at(j).bet_c;
        const Step& to = plan_->at(after);
        if (to.stop >= 0) break;
        need = std::max(need, to.lowest + fallen - lo_);
        const auto count = at.end() - std::lower_bound(at.begin(), at.end(), need);
        if (count == 0) break;
        least += static_cast<double>(count);
        j = after;
    }
    return least;
}

// What state (c, k) with w visits sends on: its miss and its three wins, to
// the endings, to the peak state or a higher peak, or to a state of this
// block (of this level only when `within`: the walk has those already).
void Solver::send(std::int64_t c, double w, const Moves& m, Level& cur, Level& next, bool within) {
    const Step& step = m.here;
    const long long k = m.k;
    ++block_states_;
    level_visits_ += w;
    {
        const std::int64_t nb = c - step.bet_c;
        const int stop = stop_at(nb, m.missed);
        const double amount = w * chance_miss;
        if (stop >= 0)
            end(nb, stop, amount);
        else if (step.after != k)
            next.add(nb - lo_, amount);
        else if (within)
            cur.add(nb - lo_, amount);
        else if (k == 0 && nb == peak_)
            returns_ += amount;
    }
    for (int o = 0; o < 3; ++o) {
        const std::int64_t nb = c + step.gain[o];
        const double amount = w * wins_chance[o];
        if (nb >= peak_) {
            const int stop = stop_at(nb, m.fresh);
            if (stop >= 0)
                end(nb, stop, amount);
            else if (nb == peak_)
                returns_ += amount;
            else {
                const auto i = static_cast<std::size_t>(nb - peak_);
                if (exits_.size() <= i) exits_.resize(i + 1, 0.0);
                exits_[i] += amount;
                char& seen = peak_seen_[static_cast<std::size_t>(nb - start_c_)];
                peaks_waiting_ += seen == 0;
                seen = 1;
            }
            continue;
        }
        const int stop = stop_at(nb, step);
        if (stop >= 0)
            end(nb, stop, amount);
        else if (within)
            cur.add(nb - lo_, amount);
    }
}

// A level where the balance only rises: each state has all its visits once
// the states below it are done.
void Solver::sweep(Level& cur, Level& next, const Moves& m) {
    const std::int64_t top = peak_ - lo_;
    swept_.clear();
    for (std::int64_t i = cur.next(cur.low, top); i <= top; i = cur.next(i + 1, top)) {
        const double w = cur.visits[static_cast<std::size_t>(i)];
        cur.clear(i);
        swept_.push_back(i);
        send(i + lo_, w, m, cur, next, true);
        if ((block_states_ & 0xffff) == 0) check_limits();
    }
}

// A level where the balance walks both ways: its states are found from the
// ones entering it, then their visits solve one banded system, ordered by
// balance, by LU without pivoting (the system is an M-matrix).
void Solver::walk(Level& cur, Level& next, const Moves& m) {
    const std::int64_t top = peak_ - lo_;
    const Step& st = m.here;
    const long long k = m.k;
    walk_.clear();
    for (std::int64_t i = cur.next(cur.low, top); i <= top; i = cur.next(i + 1, top))
        walk_.push_back(i);
    // The level's moves: the in-level targets of position i, in cents.
    const auto targets = [&](std::int64_t i, auto&& visit) {
        const std::int64_t c = i + lo_;
        if (st.after == k) {
            const std::int64_t nb = c - st.bet_c;
            if (stop_at(nb, st) < 0 && !(k == 0 && nb == peak_)) visit(nb - lo_, chance_miss);
        }
        for (int o = 0; o < 3; ++o) {
            const std::int64_t nb = c + st.gain[o];
            if (nb < peak_ && stop_at(nb, st) < 0) visit(nb - lo_, wins_chance[o]);
        }
    };
    for (std::size_t s = 0; s < walk_.size(); ++s) {
        targets(walk_[s], [&](std::int64_t j, double) {
            if (!cur.has(j)) {
                cur.add(j, 0.0);
                walk_.push_back(j);
            }
        });
        if (result_.states + block_states_ + static_cast<long long>(walk_.size()) > s_.max_states)
            throw Failure{Outcome::too_many_states, ""};
        if ((s & 0xffff) == 0) check_limits();
    }
    std::sort(walk_.begin(), walk_.end());
    const std::size_t n = walk_.size();
    if (index_.size() < static_cast<std::size_t>(width_ + 1))
        index_.assign(static_cast<std::size_t>(width_ + 1), -1);
    for (std::size_t s = 0; s < n; ++s)
        index_[static_cast<std::size_t>(walk_[s])] = static_cast<std::int32_t>(s);
    long long below = 0, above = 0;  // the band: rows j hold columns i with i -> j
    for (std::size_t s = 0; s < n; ++s)
        targets(walk_[s], [&](std::int64_t j, double) {
            const long long t = index_[static_cast<std::size_t>(j)];
            const auto i = static_cast<long long>(s);
            below = std::max(below, t - i);
            above = std::max(above, i - t);
        });
    const long long wide = below + above + 1;
    if (static_cast<double>(n) * static_cast<double>(wide) * 8.0 > band_bytes)
        decline(Outcome::too_wide,
                "the balance walks up and down over too many cents at one progression step");
    // LU's work on the band: a walk's block at a higher peak is at least as
    // wide, so the peaks waiting bound the chain's work from below too.
    block_walk_ += static_cast<double>(n) * static_cast<double>(below) * static_cast<double>(above);
    if (walk_work_ + block_walk_ * (1.0 + peaks_ahead()) > walk_allowed())
        decline(Outcome::walks_too_wide, "");
    if (declined_) {
        // Counted only: the walk's states send their visits on unsolved.
        for (std::size_t s = 0; s < n; ++s) {
            const std::int64_t i = walk_[s];
            const double w = cur.visits[static_cast<std::size_t>(i)];
            cur.clear(i);
            index_[static_cast<std::size_t>(i)] = -1;
            send(i + lo_, w > 0.0 ? w : 1.0, m, cur, next, false);
        }
        return;
    }
    band_.assign(n * static_cast<std::size_t>(wide), 0.0);
    rhs_.resize(n);
    const auto at = [&](long long row, long long col) -> double& {
        return band_[static_cast<std::size_t>(row * wide + (col - row + below))];
    };
    for (std::size_t s = 0; s < n; ++s) {
        const auto i = static_cast<long long>(s);
        at(i, i) += 1.0;
        rhs_[s] = cur.visits[static_cast<std::size_t>(walk_[s])];
        targets(walk_[s],
                [&](std::int64_t j, double p) { at(index_[static_cast<std::size_t>(j)], i) -= p; });
    }
    const auto rows = static_cast<long long>(n);
    for (long long d = 0; d < rows; ++d) {
        const double pivot = at(d, d);
        if (!(pivot > 1e-300))
            throw Failure{Outcome::never_ends, "the chain has states that never end"};
        const long long last_row = std::min(rows - 1, d + below);
        const long long last_col = std::min(rows - 1, d + above);
        for (long long r = d + 1; r <= last_row; ++r) {
            const double f = at(r, d) / pivot;
            if (f == 0.0) continue;
            at(r, d) = 0.0;
            for (long long c = d + 1; c <= last_col; ++c) at(r, c) -= f * at(d, c);
            rhs_[static_cast<std::size_t>(r)] -= f * rhs_[static_cast<std::size_t>(d)];
        }
        if ((d & 0xff) == 0) check_limits();  // a row may take a million steps
    }
    for (long long d = rows - 1; d >= 0; --d) {
        double v = rhs_[static_cast<std::size_t>(d)];
        const long long last_col = std::min(rows - 1, d + above);
        for (long long c = d + 1; c <= last_col; ++c)
            v -= at(d, c) * rhs_[static_cast<std::size_t>(c)];
        rhs_[static_cast<std::size_t>(d)] = v / at(d, d);
    }
    // The residual of every state of the walk, from its moves again: the
    // visits less what enters it from outside and from the walk.
    std::vector<double> inflow(n, 0.0);
    double largest = 1.0;
    for (std::size_t s = 0; s < n; ++s) {
        largest = std::max(largest, std::fabs(rhs_[s]));
        targets(walk_[s], [&](std::int64_t j, double p) {
            inflow[static_cast<std::size_t>(index_[static_cast<std::size_t>(j)])] += p * rhs_[s];
        });
    }
    double worst = 0.0;
    for (std::size_t s = 0; s < n; ++s)
        worst = std::max(
            worst, std::fabs(rhs_[s] - inflow[s] - cur.visits[static_cast<std::size_t>(walk_[s])]));
    result_.residual = std::max(result_.residual, worst / largest);
    for (std::size_t s = 0; s < n; ++s) {
        const std::int64_t i = walk_[s];
        cur.clear(i);
        index_[static_cast<std::size_t>(i)] = -1;
        send(i + lo_, rhs_[s], m, cur, next, false);
    }
}

}  // namespace

LiveResult solve_live(const LiveSettings& settings, Progress& progress) {
    Solver solver(settings, progress);
    try {
        return solver.run();
    } catch (const Failure& failure) {
        LiveResult result;
        result.outcome = failure.outcome;
        result.detail = failure.detail;
        result.states = solver.states();
        return result;
    }
}

}  // namespace sorvane::chain
