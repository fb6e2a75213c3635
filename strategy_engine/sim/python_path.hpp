// One simulated run with Python objects: every operation is the interpreter's
// own (PyNumber_*, rich comparisons, the built-in round), in the order of the
// plain Python algorithm, and every draw is `random.randint(0, 36)` on the
// module-level name `random` looked up at that draw. Works for any argument
// types and any `random`, and raises what Python would raise.
#pragma once

#include "capi/ref.hpp"
#include "sim_args.hpp"

namespace sorvane {

// Plays the run from the top of a pass with `balance` and multiplier
// position `index`; true for "yes".
bool run_python(PyObject* module, const SimArgs& args, capi::Ref balance, Py_ssize_t index);

}  // namespace sorvane
