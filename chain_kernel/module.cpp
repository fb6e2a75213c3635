// _chain_kernel: the exact odds' chains solved natively. The arguments are
// read into plain numbers, the chain is solved on a thread of its own with
// the interpreter's lock released, and the caller's thread waits in short
// slices: it serves Ctrl-C (the solve is told to stop and is joined) and
// tells an optional progress callable how many states are done.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "capi/boundary.hpp"
#include "capi/ref.hpp"
#include "live_chain.hpp"
#include "scheme_chain.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using sorvane::chain::LiveResult;
using sorvane::chain::Outcome;
using sorvane::chain::Progress;

constexpr auto slice = std::chrono::milliseconds(100);  // how often the caller looks up

const char* outcome_name(Outcome outcome) {
    switch (outcome) {
        case Outcome::solved: return "solved";
        case Outcome::too_many_states: return "too many states";
        case Outcome::too_many_steps: return "too many steps";
        case Outcome::never_ends: return "never ends";
        case Outcome::negative_stake: return "negative stake";
        case Outcome::too_wide: return "too wide";
        case Outcome::unsupported: return "unsupported";
        case Outcome::walks_too_wide: return "walks too wide";
        case Outcome::cancelled: return "cancelled";
    }
    return "unknown";
}

// Runs `work` on a thread of its own while the caller's thread, with the
// lock released, waits for it a slice at a time. Returns false with an
// exception set when Ctrl-C or the progress callable stopped it; a C++
// exception of `work` (memory run out) is thrown again on the caller's
// thread once the worker is joined.
template <typename Work>
bool run_released(Work work, Progress& progress, PyObject* report) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failed;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    });
    const auto wait = [&](bool until_done) {
        Py_BEGIN_ALLOW_THREADS
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (until_done)
                finished.wait(lock, [&] { return done; });
            else
                finished.wait_for(lock, slice, [&] { return done; });
        }
        Py_END_ALLOW_THREADS
    };
    long long told = -1;
    for (;;) {
        wait(false);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (done) break;
        }
        bool stop = PyErr_CheckSignals() < 0;
        const long long states = progress.states.load(std::memory_order_relaxed);
        if (!stop && report != Py_None && states != told) {
            told = states;
            capi::Ref count = capi::Ref::steal(PyLong_FromLongLong(states));
            capi::Ref answer;
            if (count) answer = capi::Ref::steal(PyObject_CallOneArg(report, count.get()));
            stop = !answer;
        }
        if (stop) {
            progress.cancel.store(true);
            wait(true);
            worker.join();
            return false;
        }
    }
    worker.join();
    if (failed) std::rethrow_exception(failed);
    return true;
}

bool read_progression(PyObject* sequence, std::vector<double>& out) {
    capi::Ref fast = capi::Ref::steal(PySequence_Fast(sequence, "the progression is a sequence"));
    if (!fast) return false;
    // A list is read from a tuple of its items: an item's __float__ may
    // change the list while it is read, and the tuple keeps every item alive.
    capi::Ref items =
        PyList_Check(fast.get()) ? capi::Ref::steal(PyList_AsTuple(fast.get())) : std::move(fast);
    if (!items) return false;
    const Py_ssize_t size = PySequence_Fast_GET_SIZE(items.get());
    for (Py_ssize_t i = 0; i < size; ++i) {
        const double v = PyFloat_AsDouble(PySequence_Fast_GET_ITEM(items.get(), i));
        if (v == -1.0 && PyErr_Occurred()) return false;
        out.push_back(v);
    }
    if (out.empty()) {
        PyErr_SetString(PyExc_ValueError, "the progression is empty");
        return false;
    }
    return true;
}

// The collector paused while a result's many small tuples are built: they
// hold only numbers, and a pass over the heap every few hundred of them
// would cost more than the chain.
class CollectorPaused {
public:
    CollectorPaused() : was_(PyGC_Disable()) {}
    ~CollectorPaused() {
        if (was_) PyGC_Enable();
    }
    CollectorPaused(const CollectorPaused&) = delete;
    CollectorPaused& operator=(const CollectorPaused&) = delete;

private:
    int was_;
};

// The result as a dict of plain numbers; endings as a tuple of (cents,
// stop index, chance), ascending.
PyObject* live_result(const LiveResult& r) {
    const CollectorPaused paused;
    capi::Ref endings = capi::Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(r.endings.size())));
    if (!endings) return nullptr;
    for (std::size_t i = 0; i < r.endings.size(); ++i) {
        const auto& e = r.endings[i];
        PyObject* item = Py_BuildValue("(Lid)", static_cast<long long>(e.cents), e.stop, e.chance);
        if (!item) return nullptr;
        PyTuple_SET_ITEM(endings.get(), static_cast<Py_ssize_t>(i), item);
    }
    return Py_BuildValue("{s:s,s:s,s:L,s:d,s:d,s:d,s:d,s:O,s:L,s:L,s:d,s:d}", "outcome",
                         outcome_name(r.outcome), "detail", r.detail.c_str(), "states", r.states,
                         "expected_spins", r.expected_spins, "staked_numbers_c", r.staked_numbers_c,
                         "staked_chance_c", r.staked_chance_c, "residual", r.residual, "endings",
                         endings.get(), "largest_bet_c", static_cast<long long>(r.largest_bet_c),
                         "largest_step", r.largest_step, "largest_bet", r.largest_bet, "hit_chance",
                         r.hit_chance);
}

PyObject* live_odds(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* names[] = {"base_unit",  "progression",  "start",     "floor",
                                  "target",     "straight_max", "even_max",  "la_partage",
                                  "max_states", "progress",     "hit_bet_c", "count_to",
                                  nullptr};
    sorvane::chain::LiveSettings s;
    long long hit = -1;
    PyObject* progression = nullptr;
    PyObject* report = Py_None;
    int la_partage = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "dOddddd|pLOLL:live", const_cast<char**>(names),
                                     &s.base_unit, &progression, &s.start, &s.floor, &s.target,
                                     &s.straight_max, &s.even_max, &la_partage, &s.max_states,
                                     &report, &hit, &s.count_to))
        return nullptr;
    s.la_partage = la_partage != 0;
    s.hit_bet_c = hit;
    s.progression.clear();
    if (!read_progression(progression, s.progression)) return nullptr;
    if (report != Py_None && !PyCallable_Check(report)) {
        PyErr_SetString(PyExc_TypeError, "progress must be callable or None");
        return nullptr;
    }
    // The callable is held for the calls into it: a caller's own keyword
    // dict may drop it meanwhile.
    const capi::Ref callback = capi::Ref::borrow(report);
    Progress progress;
    LiveResult result;
    if (!run_released([&] { result = sorvane::chain::solve_live(s, progress); }, progress,
                      callback.get()))
        return nullptr;
    return live_result(result);
}

PyObject* scheme_odds(PyObject*, PyObject* args, PyObject* kwargs) {
    static const char* names[] = {"base_unit",  "start",    "lower", "target",
                                  "max_states", "progress", nullptr};
    sorvane::chain::SchemeSettings s;
    PyObject* report = Py_None;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "dddd|LO:scheme", const_cast<char**>(names),
                                     &s.base_unit, &s.start, &s.lower, &s.target, &s.max_states,
                                     &report))
        return nullptr;
    if (report != Py_None && !PyCallable_Check(report)) {
        PyErr_SetString(PyExc_TypeError, "progress must be callable or None");
        return nullptr;
    }
    const capi::Ref callback = capi::Ref::borrow(report);  // held for the calls into it
    Progress progress;
    sorvane::chain::SchemeResult result;
    if (!run_released([&] { result = sorvane::chain::solve_scheme(s, progress); }, progress,
                      callback.get()))
        return nullptr;
    const CollectorPaused paused;
    capi::Ref endings =
        capi::Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(result.endings.size())));
    if (!endings) return nullptr;
    for (std::size_t i = 0; i < result.endings.size(); ++i) {
        PyObject* item = Py_BuildValue("(dd)", result.endings[i].first, result.endings[i].second);
        if (!item) return nullptr;
        PyTuple_SET_ITEM(endings.get(), static_cast<Py_ssize_t>(i), item);
    }
    return Py_BuildValue("{s:s,s:s,s:L,s:d,s:d,s:d,s:O}", "outcome", outcome_name(result.outcome),
                         "detail", result.detail.c_str(), "states", result.states, "expected_spins",
                         result.expected_spins, "chance", result.chance, "residual",
                         result.residual, "endings", endings.get());
}

// A module function with a C++ exception that leaves it (memory run out)
// turned into the Python error it stands for.
template <PyObject* (*function)(PyObject*, PyObject*, PyObject*)>
PyObject* guarded(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
    try {
        return function(self, args, kwargs);
    } catch (...) {
        capi::set_error_from_exception();
    }
    return nullptr;
}

PyObject* live(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
    return guarded<live_odds>(self, args, kwargs);
}

PyObject* scheme(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
    return guarded<scheme_odds>(self, args, kwargs);
}

PyMethodDef methods[] = {
    {"live", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(live)),
     METH_VARARGS | METH_KEYWORDS,
     "live(base_unit, progression, start, floor, target, straight_max, even_max, "
     "la_partage=False, max_states=10**8, progress=None, hit_bet_c=-1, count_to=0) -> dict\n"
     "The exact odds of the strategy played, from plain numbers. With count_to, a chain\n"
     "whose walks are too wide to solve is counted on to that many states."},
    {"scheme", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(scheme)),
     METH_VARARGS | METH_KEYWORDS,
     "scheme(base_unit, start, lower, target, max_states=10**8, progress=None) -> dict\n"
     "The exact odds of the engine's estimate scheme, from plain numbers."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef_Slot slots[] = {
    {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
    {0, nullptr},
};

PyModuleDef definition = {
    .m_base = PyModuleDef_HEAD_INIT,
    .m_name = "_chain_kernel",
    .m_doc = "The exact odds' chains, solved natively without the interpreter's lock.",
    .m_size = 0,
    .m_methods = methods,
    .m_slots = slots,
    .m_traverse = nullptr,
    .m_clear = nullptr,
    .m_free = nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__chain_kernel() { return PyModuleDef_Init(&definition); }
