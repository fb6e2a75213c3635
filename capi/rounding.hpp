// Python's round(x, 2), natively for floats and through the interpreter's own
// round for every other number type.
#pragma once

#include "call.hpp"
#include "module_frame.hpp"
#include "ref.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace capi {

// round(x, 2) for a double, bit for bit as the interpreter computes it: the
// decimal value nearest to the exact binary value, exact ties to the even
// digit, read back as the nearest double. Locale independent.
inline double round2(double x) noexcept {
    if (!std::isfinite(x)) return x;
    char text[400];  // a double has at most 309 integral digits
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, 2);
    double result = x;
    std::from_chars(text, written.ptr, result);
    return result;
}

// round(x, 2) on any Python object: exact floats natively, exact ints
// unchanged (round leaves an int as it is), the rest by the built-in round.
inline Ref round2(PyObject* x) {
    if (PyFloat_CheckExact(x)) return check(PyFloat_FromDouble(round2(PyFloat_AS_DOUBLE(x))));
    if (PyLong_CheckExact(x)) return Ref::borrow(x);
    Ref round = builtin("round");
    Ref two = check(PyLong_FromLong(2));
    return call(round.get(), x, two);
}

}  // namespace capi
