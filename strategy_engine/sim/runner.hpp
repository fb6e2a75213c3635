// Plays simulated runs for one set of arguments: natively when the arguments
// are plain ints and floats and `random` is the standard generator, with
// Python objects otherwise, and hands a run over to Python objects mid-way
// when a value leaves the native range or `random` changes under it. Whether
// the runs can rise at all (can_rise) is worked out once, at the first run
// that would draw.
//
// While runs are played natively the generator's state lives in a native
// Mersenne Twister and nothing else can run Python code. The state is written
// back before any point where Python code can run: every millisecond or so of
// drawing (where signals are handled, so that Ctrl-C ends a long call quickly
// and finds the state consistent with the draws made, and now and then other
// threads get the interpreter), before a hand-over, and when the caller
// releases the runner.
#pragma once

#include "mt19937.hpp"
#include "native_plan.hpp"
#include "python_path.hpp"
#include "sim_args.hpp"

#include <cstdint>
#include <optional>

namespace sorvane {

class Runner {
public:
    Runner(PyObject* module, const SimArgs& args);

    // One simulated run; true for "yes".
    bool play();

    // Writes a natively held generator state back to its generator.
    void release();

    // release() while an exception is set, keeping that exception.
    void release_keeping_error() noexcept;

private:
    bool acquire();
    void pause();
    bool play_python(const RunState& state);

    PyObject* module_;
    SimArgs args_;
    std::optional<NativePlan> plan_;
    RiseTest rise_;
    capi::Ref generator_;  // set while its state is held in stream_
    PocketStream stream_;
    std::int64_t budget_;
};

// Runs `f` with the runner released on every way out.
template <class F>
auto released_after(Runner& runner, F&& f) -> decltype(f()) {
    try {
        auto result = f();
        runner.release();
        return result;
    } catch (...) {
        runner.release_keeping_error();
        throw;
    }
}

}  // namespace sorvane
