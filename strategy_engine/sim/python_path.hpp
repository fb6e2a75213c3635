// One simulated run with Python objects: every operation is the interpreter's
// own (PyNumber_*, rich comparisons, the built-in round), in the order of the
// plain Python algorithm, and every draw is `random.randint(0, 36)` on the
// module-level name `random` looked up at that draw. Works for any argument
// types and any `random`, and raises what Python would raise.
#pragma once

#include "capi/ref.hpp"
#include "sim_args.hpp"

#include <optional>

namespace sorvane {

// Losses in a row within which some spin must be able to raise the balance.
constexpr Py_ssize_t rise_losses = 40;

// Whether some spin within rise_losses losses in a row from the start of the
// progression could leave the balance above initial_balance, in the run's own
// arithmetic at the initial balance: for k = 0, 1, ... rise_losses, up to the
// first whose stake fails the loss-limit test, the loss
// initial_balance - fibonacci[k] * base_unit * 13 or the win, that plus
// round(36 * fibonacci[k] * base_unit, 2). A run that cannot rise can never
// reach its goal in any time one waits (a base unit of 0 never at all; one so
// small that every payout rounds to nothing, or whose stakes a huge balance
// absorbs, only after some 10**8 spins on average), so it is "no" at once.
// `balance` stands for the initial balance: the run's start, or the balance
// of a run whose arithmetic has just turned it into another type.
bool can_rise(const SimArgs& args, PyObject* balance);

// can_rise for one set of arguments, worked out at the first asking and kept
// for every later run of an estimate.
class RiseTest {
public:
    explicit RiseTest(const SimArgs& args) : args_(args) {}
    bool can_rise();

private:
    SimArgs args_;
    std::optional<bool> known_;
};

// Plays the run from the top of a pass with `balance` and multiplier
// position `index`; true for "yes". `rise`, given for a run from its start,
// is asked once the loop test has passed, before the first draw: a run that
// cannot rise is "no" without drawing. Such a run is asked again whenever a
// spin leaves its balance of another type than the one last asked about.
bool run_python(PyObject* module, const SimArgs& args, capi::Ref balance, Py_ssize_t index,
                RiseTest* rise = nullptr);

}  // namespace sorvane
