/*
 * Plays one run of the betting progression on Python objects, so that sums, products and
 * comparisons follow the arguments' own types. run_python tests the balance at the current
 * multiplier, draws a pocket, then moves the balance and the index into Progression by the result.
 * Both are passed in, so it can also take over a run already under way. can_rise tries the same
 * stake and payout sums without drawing.
 */
#include "sim_python.hpp"

#include "capi/call.hpp"
#include "capi/module_frame.hpp"
#include "capi/rounding.hpp"
#include "capi/values.hpp"
#include "python_ops.hpp"

#include <vector>

namespace sorvane {

namespace {

// The Fibonacci multipliers [1, 1, 2, ...] as Python ints, grown on demand.
class Progression {
public:
    explicit Progression(Py_ssize_t index) {
        // grow() adds the last two entries, so reset() must supply them first. Index 5 then gives
        // 1, 1, 2, 3, 5, 8.
        reset();
        while (size() <= index) grow();
    }
    PyObject* at(Py_ssize_t k) const { return items_[static_cast<std::size_t>(k)].get(); }
    Py_ssize_t size() const { return static_cast<Py_ssize_t>(items_.size()); }
    void reset() { items_.assign(2, capi::integer(1)); }
    void grow() {
        const std::size_t n = items_.size();
        items_.push_back(py::add(items_[n - 1].get(), items_[n - 2].get()));
    }

private:
    std::vector<capi::Ref> items_;
};

struct Constants {
    capi::Ref zero = capi::integer(0), one = capi::integer(1), thirteen = capi::integer(13),
              thirty_six = capi::integer(36);
};

// balance >= initial_balance - max_loss + 13 * base_unit * fib: the spin's
// whole stake can be paid without going below the loss limit.
bool within_loss_limit(const SimArgs& a, const Constants& c, PyObject* balance, PyObject* fib) {
    // From a balance of 100 with a max_loss of 50 and a base unit of 1, multiplier 2 needs 50 + 26
    // = 76. The grouping of the products differs from stake(), which can matter for floats.
    capi::Ref low = py::sub(a.initial_balance, a.max_loss);
    capi::Ref unit = py::mul(c.thirteen.get(), a.base_unit);
    capi::Ref scaled = py::mul(unit.get(), fib);
    capi::Ref floor = py::add(low.get(), scaled.get());
    return py::test(balance, floor.get(), Py_GE);
}

// The loop test at the top of a pass: within the loss limit at
// fibonacci[index], and balance < initial_balance + goal.
bool keeps_playing(const SimArgs& a, const Constants& c, PyObject* balance, PyObject* fib) {
    if (!within_loss_limit(a, c, balance, fib)) return false;
    capi::Ref target = py::add(a.initial_balance, a.goal);
    return py::test(balance, target.get(), Py_LT);
}

// fib * base_unit * 13, the whole stake of a spin.
capi::Ref stake(const SimArgs& a, const Constants& c, PyObject* fib) {
    capi::Ref part = py::mul(fib, a.base_unit);
    return py::mul(part.get(), c.thirteen.get());
}

// round(36 * fib * base_unit, 2), what a won spin pays back.
capi::Ref payout(const SimArgs& a, const Constants& c, PyObject* fib) {
    // At base unit 0.5 and multiplier 2 the stake is 13 and this is 36, a net gain of 23.
    capi::Ref gross = py::mul(c.thirty_six.get(), fib);
    capi::Ref raw = py::mul(gross.get(), a.base_unit);
    return capi::round2(raw.get());
}

bool is_win(const Constants& c, PyObject* result) {
    return py::test(c.one.get(), result, Py_LE) && py::test(result, c.thirteen.get(), Py_LE);
}

}  // namespace

bool can_rise(const SimArgs& a) {
    const Constants c;
    const Progression fibonacci(kRiseLosses);
    // Every step starts from the initial balance, not from one lowered by earlier losses. From 100
    // with base unit 1, step 0 gives 87 after a loss and 123 after a win.
    for (Py_ssize_t k = 0; k <= kRiseLosses; ++k) {
        PyObject* fib = fibonacci.at(k);
        if (!within_loss_limit(a, c, a.initial_balance, fib)) break;
        capi::Ref lost = py::sub(a.initial_balance, stake(a, c, fib).get());
        if (py::test(lost.get(), a.initial_balance, Py_GT)) return true;
        capi::Ref won = py::add(lost.get(), payout(a, c, fib).get());
        if (py::test(won.get(), a.initial_balance, Py_GT)) return true;
    }
    return false;
}

bool RiseTest::can_rise() {
    // The qualifier is needed: the bare name would find this member.
    if (!known_) known_ = sorvane::can_rise(args_);
    return *known_;
}

bool run_python(PyObject* module, const SimArgs& a, capi::Ref balance, Py_ssize_t index,
                RiseTest* rise) {
    const Constants c;
    Progression fibonacci(index);
    while (keeps_playing(a, c, balance.get(), fibonacci.at(index))) {
        if (rise != nullptr) {
            // Asked once at most, after the first loop test and before any draw, so a "no" here
            // consumes no random numbers.
            if (!rise->can_rise()) return false;
            rise = nullptr;
        }
        capi::Ref bet = stake(a, c, fibonacci.at(index));
        capi::Ref random = capi::global(module, "random");
        capi::Ref result = capi::call_method(random.get(), "randint", c.zero, c.thirty_six);
        balance = py::sub(balance.get(), bet.get());
        if (is_win(c, result.get())) {
            // The payout belongs to the multiplier just played, so it is added before the
            // progression and the index go back to the start.
            balance = py::add(balance.get(), payout(a, c, fibonacci.at(index)).get());
            fibonacci.reset();
            index = 0;
        } else {
            // The loop test reads the multiplier at the new index, so it must exist before the
            // index moves.
            if (index + 1 >= fibonacci.size()) fibonacci.grow();
            index = index + 1;
        }
        capi::check_status(PyErr_CheckSignals());
    }
    capi::Ref target = py::add(a.initial_balance, a.goal);
    return py::test(balance.get(), target.get(), Py_GE);
}

}  // namespace sorvane
