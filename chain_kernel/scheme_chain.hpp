// The exact chance of the engine's own estimate scheme (13 numbers and a
// Fibonacci progression): the chain over (balance, step) in the doubles the
// scheme computes, solved forward without any Python object.
#pragma once

#include "live_chain.hpp"

#include <vector>

namespace sorvane::chain {

struct SchemeSettings {
    double base_unit = 0.1;
    double start = 100.0;
    double lower = 50.0;    // start - max loss: the balance a spin must keep above its stake
    double target = 110.0;  // start + goal
    long long max_states = 100'000'000;
};

struct SchemeResult {
    Outcome outcome = Outcome::solved;
    std::string detail;
    long long states = 0;
    double expected_spins = 0.0;
    double chance = 0.0;  // of a final balance at or above the target: "yes"
    double residual = 0.0;
    // Every final balance with its chance, ascending.
    std::vector<std::pair<double, double>> endings;
};

SchemeResult solve_scheme(const SchemeSettings& settings, Progress& progress);

}  // namespace sorvane::chain
