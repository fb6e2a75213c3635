#include "python_path.hpp"

#include "capi/call.hpp"
#include "capi/names.hpp"
#include "capi/operators.hpp"
#include "capi/values.hpp"

#include <utility>
#include <vector>

namespace sorvane {

namespace {

// The Fibonacci multipliers [1, 1, 2, ...] as Python ints, grown on demand.
class FibonacciMultipliers {
public:
    explicit FibonacciMultipliers(Py_ssize_t index) {
        reset();
        while (size() <= index) grow();
    }
    PyObject* at(Py_ssize_t k) const { return items_[static_cast<std::size_t>(k)].get(); }
    Py_ssize_t size() const { return static_cast<Py_ssize_t>(items_.size()); }
    void reset() { items_.assign(2, capi::integer(1)); }
    void grow() {
        const std::size_t n = items_.size();
        items_.push_back(capi::py::add(items_[n - 1].get(), items_[n - 2].get()));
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
bool within_loss_limit(const SimArgs& args, const Constants& constants, PyObject* balance,
                       PyObject* fib) {
    capi::Ref low = capi::py::sub(args.initial_balance, args.max_loss);
    capi::Ref unit = capi::py::mul(constants.thirteen.get(), args.base_unit);
    capi::Ref scaled = capi::py::mul(unit.get(), fib);
    capi::Ref floor = capi::py::add(low.get(), scaled.get());
    return capi::py::holds(balance, floor.get(), Py_GE);
}

// The loop test at the top of a pass: within the loss limit at
// fibonacci[index], and balance < initial_balance + goal.
bool keeps_playing(const SimArgs& args, const Constants& constants, PyObject* balance,
                   PyObject* fib) {
    if (!within_loss_limit(args, constants, balance, fib)) return false;
    capi::Ref target = capi::py::add(args.initial_balance, args.goal);
    return capi::py::holds(balance, target.get(), Py_LT);
}

// fib * base_unit * 13, the whole stake of a spin.
capi::Ref stake(const SimArgs& args, const Constants& constants, PyObject* fib) {
    capi::Ref part = capi::py::mul(fib, args.base_unit);
    return capi::py::mul(part.get(), constants.thirteen.get());
}

// round(36 * fib * base_unit, 2), what a won spin pays back.
capi::Ref payout(const SimArgs& args, const Constants& constants, PyObject* fib) {
    capi::Ref gross = capi::py::mul(constants.thirty_six.get(), fib);
    capi::Ref raw = capi::py::mul(gross.get(), args.base_unit);
    return capi::py::round2(raw.get());
}

// The arithmetic a balance runs in: plain ints and floats count as one (an
// int meeting a float stake is exact below 2**53, as the native plan has it);
// any other type is its own. A strong reference: the balance that showed the
// type may be gone by the time it is compared again.
capi::Ref arithmetic_of(PyObject* balance) {
    if (PyLong_CheckExact(balance) || PyFloat_CheckExact(balance))
        return capi::Ref::borrow(reinterpret_cast<PyObject*>(&PyFloat_Type));
    return capi::Ref::borrow(reinterpret_cast<PyObject*>(Py_TYPE(balance)));
}

bool is_win(const Constants& constants, PyObject* result) {
    return capi::py::holds(constants.one.get(), result, Py_LE) &&
           capi::py::holds(result, constants.thirteen.get(), Py_LE);
}

}  // namespace

bool can_rise(const SimArgs& args, PyObject* balance) {
    const Constants constants;
    const FibonacciMultipliers fibonacci(rise_losses);
    for (Py_ssize_t k = 0; k <= rise_losses; ++k) {
        PyObject* fib = fibonacci.at(k);
        if (!within_loss_limit(args, constants, balance, fib)) break;
        capi::Ref lost = capi::py::sub(balance, stake(args, constants, fib).get());
        if (capi::py::holds(lost.get(), balance, Py_GT)) return true;
        capi::Ref won = capi::py::add(lost.get(), payout(args, constants, fib).get());
        if (capi::py::holds(won.get(), balance, Py_GT)) return true;
    }
    return false;
}

bool RiseTest::can_rise() {
    if (!known_) known_ = sorvane::can_rise(args_, args_.initial_balance);
    return *known_;
}

bool run_python(PyObject* module, const SimArgs& args, capi::Ref balance, Py_ssize_t index,
                RiseTest* rise) {
    const Constants constants;
    FibonacciMultipliers fibonacci(index);
    // The arithmetic the rise test last judged the balance in: a balance that
    // the run turns into another type (a Fraction meeting a float stake) is
    // judged again, in the arithmetic it then runs in.
    capi::Ref judged;
    while (keeps_playing(args, constants, balance.get(), fibonacci.at(index))) {
        if (rise != nullptr && !judged) {
            if (!rise->can_rise()) return false;
            judged = arithmetic_of(args.initial_balance);
        } else if (judged) {
            capi::Ref now = arithmetic_of(balance.get());
            if (now.get() != judged.get()) {
                if (!can_rise(args, balance.get())) return false;
                judged = std::move(now);
            }
        }
        capi::Ref bet = stake(args, constants, fibonacci.at(index));
        capi::Ref random = capi::global(module, "random");
        capi::Ref result =
            capi::call_method(random.get(), "randint", constants.zero, constants.thirty_six);
        balance = capi::py::sub(balance.get(), bet.get());
        if (is_win(constants, result.get())) {
            balance =
                capi::py::add(balance.get(), payout(args, constants, fibonacci.at(index)).get());
            fibonacci.reset();
            index = 0;
        } else {
            if (index + 1 >= fibonacci.size()) fibonacci.grow();
            index = index + 1;
        }
        capi::check_status(PyErr_CheckSignals());
    }
    capi::Ref target = capi::py::add(args.initial_balance, args.goal);
    return capi::py::holds(balance.get(), target.get(), Py_GE);
}

}  // namespace sorvane
