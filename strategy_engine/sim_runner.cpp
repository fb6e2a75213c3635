#include "sim_runner.hpp"

#include "capi/values.hpp"
#include "mt_state.hpp"
#include "sim_python.hpp"

namespace sorvane {

namespace {

// Draws between two points where signals are served: about a millisecond
// of native drawing.
constexpr std::int64_t kDrawsPerPause = std::int64_t{1} << 17;

// Every so many pauses the interpreter lock is offered to other threads. A
// waiting thread asks for the lock only after holding out for the switch
// interval (5 ms by default); offering it more often than that would only
// wake it to find the lock taken again.
constexpr unsigned kPausesPerSwitch = 16;

capi::Ref python_balance(const Num& balance) {
    return balance.is_int ? capi::integer(balance.i) : capi::floating(balance.d);
}

}  // namespace

Runner::Runner(PyObject* module, const SimArgs& args)
    : module_(module), args_(args), plan_(NativePlan::make(args)), budget_(kDrawsPerPause) {}

bool Runner::play() {
    if (!plan_) return run_python(module_, args_, capi::Ref::borrow(args_.initial_balance), 0);
    RunState state = plan_->start();
    if (!generator_) {
        if (const auto answer = plan_->stops_before_draw(state)) return *answer;
    }
    for (;;) {
        if (!generator_ && !acquire()) return play_python(state);
        switch (plan_->run(state, stream_, budget_)) {
            case Outcome::yes:
                return true;
            case Outcome::no:
                return false;
            case Outcome::handoff:
                release();
                return play_python(state);
            case Outcome::checkpoint:
                pause();
                break;
        }
    }
}

// Takes the standard generator's state when `random` is the standard one.
// The name is read without raising: when it is missing, the Python path
// raises the NameError at the draw, as the plain algorithm would.
bool Runner::acquire() {
    PyObject* found = PyDict_GetItemString(PyModule_GetDict(module_), "random");
    if (found == nullptr) return false;
    capi::Ref random = capi::Ref::borrow(found);
    capi::Ref generator = standard_generator(random.get());
    if (!generator) return false;
    MtState loaded;
    load_state(generator.get(), loaded);
    stream_.load(loaded);
    generator_ = generator;
    return true;
}

void Runner::pause() {
    release();
    if (++pauses_ % kPausesPerSwitch == 0) {
        Py_BEGIN_ALLOW_THREADS
        Py_END_ALLOW_THREADS
    }
    capi::check_status(PyErr_CheckSignals());
    budget_ = kDrawsPerPause;
}

bool Runner::play_python(const RunState& state) {
    capi::Ref balance = state.played ? python_balance(state.balance)
                                     : capi::Ref::borrow(args_.initial_balance);
    return run_python(module_, args_, balance, static_cast<Py_ssize_t>(state.index));
}

void Runner::release() {
    if (!generator_) return;
    capi::Ref generator = generator_;
    generator_ = capi::Ref{};
    store_state(generator.get(), stream_.state());
}

void Runner::release_keeping_error() noexcept {
    capi::keeping_error([this] { release(); });
}

}  // namespace sorvane
