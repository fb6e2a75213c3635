#include "sim_python.hpp"

#include "capi/call.hpp"
#include "capi/module_frame.hpp"
#include "capi/rounding.hpp"
#include "capi/values.hpp"

#include <vector>

namespace sorvane {

namespace {

// `a <op> b` reduced to its truth as an `if` does: no identity shortcut.
bool test(PyObject* a, PyObject* b, int op) {
    capi::Ref r = capi::check(PyObject_RichCompare(a, b, op));
    return capi::truth(r.get());
}

using Binary = PyObject* (*)(PyObject*, PyObject*);

capi::Ref num(Binary f, PyObject* a, PyObject* b) { return capi::check(f(a, b)); }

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
        items_.push_back(num(PyNumber_Add, items_[n - 1].get(), items_[n - 2].get()));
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
    capi::Ref low = num(PyNumber_Subtract, a.initial_balance, a.max_loss);
    capi::Ref unit = num(PyNumber_Multiply, c.thirteen.get(), a.base_unit);
    capi::Ref scaled = num(PyNumber_Multiply, unit.get(), fib);
    capi::Ref floor = num(PyNumber_Add, low.get(), scaled.get());
    if (!test(balance, floor.get(), Py_GE)) return false;
    capi::Ref target = num(PyNumber_Add, a.initial_balance, a.goal);
    return test(balance, target.get(), Py_LT);
}

bool is_win(const Constants& c, PyObject* result) {
    return test(c.one.get(), result, Py_LE) && test(result, c.thirteen.get(), Py_LE);
}

}  // namespace

bool run_python(PyObject* module, const SimArgs& a, capi::Ref balance, Py_ssize_t index) {
    const Constants c;
    Progression fibonacci(index);
    while (keeps_playing(a, c, balance.get(), fibonacci.at(index))) {
        capi::Ref part = num(PyNumber_Multiply, fibonacci.at(index), a.base_unit);
        capi::Ref bet = num(PyNumber_Multiply, part.get(), c.thirteen.get());
        capi::Ref random = capi::global(module, "random");
        capi::Ref result = capi::call_method(random.get(), "randint", c.zero, c.thirty_six);
        capi::Ref previous = balance;
        balance = num(PyNumber_Subtract, balance.get(), bet.get());
        if (test(balance.get(), previous.get(), Py_EQ)) return false;  // would never end
        if (is_win(c, result.get())) {
            capi::Ref gross = num(PyNumber_Multiply, c.thirty_six.get(), fibonacci.at(index));
            capi::Ref raw = num(PyNumber_Multiply, gross.get(), a.base_unit);
            capi::Ref payout = capi::round2(raw.get());
            balance = num(PyNumber_Add, balance.get(), payout.get());
            fibonacci.reset();
            index = 0;
        } else {
            if (index + 1 >= fibonacci.size()) fibonacci.grow();
            index = index + 1;
        }
        capi::check_status(PyErr_CheckSignals());
    }
    capi::Ref target = num(PyNumber_Add, a.initial_balance, a.goal);
    return test(balance.get(), target.get(), Py_GE);
}

}  // namespace sorvane
