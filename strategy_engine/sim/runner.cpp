#include "runner.hpp"

#include "capi/call.hpp"
#include "capi/error_scope.hpp"
#include "capi/lookup.hpp"
#include "capi/names.hpp"
#include "capi/values.hpp"
#include "generator_state.hpp"
#include "python_path.hpp"
#include "strategy_engine/engine_state.hpp"

namespace sorvane {

namespace {

// Draws between two points where signals are served: about a millisecond
// of native drawing.
constexpr std::int64_t draws_per_pause = std::int64_t{1} << 17;

double seconds(PyObject* value) {
    const double s = PyFloat_AsDouble(value);
    if (s == -1.0 && PyErr_Occurred()) throw capi::PyError{};
    return s;
}

double monotonic(PyObject* time) { return seconds(capi::call_method(time, "monotonic").get()); }

// Offers the interpreter lock to other threads when it is due (lock_offers.hpp).
void offer_lock_when_due(LockOffers& lock_offers) {
    capi::Ref time = capi::import_module("time");
    const double now = monotonic(time.get());
    if (now - lock_offers.last < lock_offers.gap && now >= lock_offers.last) return;
    Py_BEGIN_ALLOW_THREADS
    Py_END_ALLOW_THREADS
    capi::Ref sys = capi::import_module("sys");
    lock_offers.gap = 2 * seconds(capi::call_method(sys.get(), "getswitchinterval").get());
    lock_offers.last = monotonic(time.get());
}

capi::Ref python_balance(const Num& balance) {
    return balance.is_int ? capi::integer(balance.i) : capi::floating(balance.d);
}

}  // namespace

Runner::Runner(PyObject* module, const SimArgs& args)
    : module_(module),
      args_(args),
      plan_(NativePlan::make(args)),
      rise_(args),
      budget_(draws_per_pause) {}

bool Runner::play() {
    if (!plan_)
        return run_python(module_, args_, capi::Ref::borrow(args_.initial_balance), 0, &rise_);
    RunState state = plan_->start();
    if (const auto answer = plan_->stops_before_draw(state)) return *answer;
    // The arithmetic of plain ints and floats runs no Python code, so the
    // generator's state may stay held meanwhile.
    if (!rise_.can_rise()) return false;
    for (;;) {
        if (!generator_ && !acquire()) return play_python(state);
        switch (plan_->run(state, stream_, budget_)) {
            case Outcome::yes: return true;
            case Outcome::no: return false;
            case Outcome::handoff: release(); return play_python(state);
            case Outcome::checkpoint: pause(); break;
        }
    }
}

// Takes the standard generator's state when `random` is the standard one.
// The name is read without raising: when it is missing, the Python path
// raises the NameError at the draw, as the plain algorithm would.
bool Runner::acquire() {
    const capi::Ref random =
        capi::Ref::borrow(capi::peek_item(PyModule_GetDict(module_), "random"));
    if (!random) return false;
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
    offer_lock_when_due(capi::module_state<EngineState>(module_).lock_offers);
    capi::check_status(PyErr_CheckSignals());
    budget_ = draws_per_pause;
}

bool Runner::play_python(const RunState& state) {
    capi::Ref balance =
        state.played ? python_balance(state.balance) : capi::Ref::borrow(args_.initial_balance);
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
