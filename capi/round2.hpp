// Python's round(x, 2) on a double, natively: no Python object is involved,
// so the purely native simulator can use it.
#pragma once

#include <charconv>
#include <cmath>
#include <system_error>

namespace capi {

// round(x, 2) for a double, bit for bit as the interpreter computes it: the
// decimal value nearest to the exact binary value, exact ties to the even
// digit, read back as the nearest double. Locale independent.
inline double round2_double(double x) noexcept {
    if (!std::isfinite(x)) return x;
    char text[400];  // a double has at most 309 integral digits
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, 2);
    double result = x;
    std::from_chars(text, written.ptr, result);
    return result;
}

}  // namespace capi
