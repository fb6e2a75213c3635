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

// The loop test at the top of a pass:
// balance >= initial_balance - max_loss + 13 * base_unit * fibonacci[index]
// and balance < initial_balance + goal.
bool keeps_playing(const SimArgs& a, const Constants& c, PyObject* balance, PyObject* fib) {
    capi::Ref low = py::sub(a.initial_balance, a.max_loss);
    capi::Ref unit = py::mul(c.thirteen.get(), a.base_unit);
    capi::Ref scaled = py::mul(unit.get(), fib);
    capi::Ref floor = py::add(low.get(), scaled.get());
    if (!py::test(balance, floor.get(), Py_GE)) return false;
    capi::Ref target = py::add(a.initial_balance, a.goal);
    return py::test(balance, target.get(), Py_LT);
}

bool is_win(const Constants& c, PyObject* result) {
    return py::test(c.one.get(), result, Py_LE) && py::test(result, c.thirteen.get(), Py_LE);
}

}  // namespace

bool run_python(PyObject* module, const SimArgs& a, capi::Ref balance, Py_ssize_t index) {
    const Constants c;
    Progression fibonacci(index);
    while (keeps_playing(a, c, balance.get(), fibonacci.at(index))) {
        capi::Ref part = py::mul(fibonacci.at(index), a.base_unit);
        capi::Ref bet = py::mul(part.get(), c.thirteen.get());
        capi::Ref random = capi::global(module, "random");
        capi::Ref result = capi::call_method(random.get(), "randint", c.zero, c.thirty_six);
        capi::Ref previous = balance;
        balance = py::sub(balance.get(), bet.get());
        if (py::test(balance.get(), previous.get(), Py_EQ)) return false;  // would never end
        if (is_win(c, result.get())) {
            capi::Ref gross = py::mul(c.thirty_six.get(), fibonacci.at(index));
            capi::Ref raw = py::mul(gross.get(), a.base_unit);
            capi::Ref payout = capi::round2(raw.get());
            balance = py::add(balance.get(), payout.get());
            fibonacci.reset();
            index = 0;
        } else {
            if (index + 1 >= fibonacci.size()) fibonacci.grow();
            index = index + 1;
        }
        capi::check_status(PyErr_CheckSignals());
    }
    capi::Ref target = py::add(a.initial_balance, a.goal);
    return py::test(balance.get(), target.get(), Py_GE);
}

}  // namespace sorvane
