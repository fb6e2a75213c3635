// The exact odds of one live run of the strategy `play` plays, on plain
// numbers: the run is an absorbing Markov chain over (balance in cents,
// progression step, peak), and this explores and solves it without any
// Python object, so that it can run with the interpreter's lock released.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvane::chain {

// The stops that end a run, in the order the tool names them.
enum Stop : int { goal = 0, loss_floor = 1, table_maximum = 2, nothing_to_stake = 3 };
constexpr int stop_kinds = 4;

struct LiveSettings {
    double base_unit = 0.1;
    std::vector<double> progression{2.0};  // positive factors, as the engine keeps them
    double start = 100.0;                  // the starting balance as the engine holds it
    double floor = 50.0;                   // start - loss limit
    double target = 110.0;                 // start + goal
    double straight_max = 0.0;
    double even_max = 0.0;
    bool la_partage = false;
    long long max_states = 100'000'000;
    // When positive: a chain whose walks are too wide to solve is counted on
    // to this many states, which its result then tells (states), so that a
    // caller knows whether a solver with that limit could have it at all.
    long long count_to = 0;
    // When at least 0: the states whose stake is this many cents end the
    // run at once (they are hit), and hit_chance tells the chance of that.
    std::int64_t hit_bet_c = -1;
};

// One final balance of a run and the stop that ended it, with its chance.
struct Ending {
    std::int64_t cents = 0;
    int stop = goal;
    double chance = 0.0;
};

enum class Outcome {
    solved,
    too_many_states,  // more transient states than max_states
    too_many_steps,   // a progression step past most_steps is reached
    never_ends,       // some runs never end (a singular block)
    negative_stake,   // the engine books stakes the table never receives
    too_wide,         // balances span more cents than the kernel holds
    unsupported,      // amounts the kernel does not follow (not finite, or too large)
    walks_too_wide,   // the walks at one step need more LU work than allowed
    cancelled,
};

struct LiveResult {
    Outcome outcome = Outcome::solved;
    std::string detail;              // why, when not solved
    long long states = 0;            // transient states
    double expected_spins = 0.0;     // settled bets per run
    double staked_numbers_c = 0.0;   // cents, mean total staked straight up
    double staked_chance_c = 0.0;    // cents, mean total staked on the chance
    double residual = 0.0;           // the largest relative error the checks found
    std::vector<Ending> endings;     // ascending by cents, then stop
    std::int64_t largest_bet_c = 0;  // the largest stake any state places, in cents
    long long largest_step = 0;      // the first step that stakes it
    double largest_bet = 0.0;        // that stake as the engine holds it
    double hit_chance = 0.0;         // the chance of a state staking hit_bet_c
};

// What the caller may watch and set while the chain is solved on another
// thread: the states done so far, and a request to stop.
struct Progress {
    std::atomic<long long> states{0};
    std::atomic<bool> cancel{false};
};

constexpr long long most_steps = 1 << 12;  // progression steps a run may reach

LiveResult solve_live(const LiveSettings& settings, Progress& progress);

}  // namespace sorvane::chain
