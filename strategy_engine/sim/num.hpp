// A Python number that is an exact `int` within 64 bits or an exact `float`,
// with Python's arithmetic and comparisons on it: int op int stays an int
// (an overflow is reported, never wrapped), int op float converts the int to
// the nearest double, and comparisons between an int and a float are exact.
#pragma once

#include "capi/portability.hpp"
#include "capi/round2.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace sorvane {

struct Num {
    bool is_int = true;
    std::int64_t i = 0;
    double d = 0.0;

    static Num integer(std::int64_t v) noexcept { return {true, v, 0.0}; }
    static Num floating(double v) noexcept { return {false, 0, v}; }
    double as_double() const noexcept { return is_int ? static_cast<double>(i) : d; }
};

enum class Op { add, sub, mul };

// a op b with Python's types; false when an int result leaves 64 bits.
inline bool apply(Op op, Num a, Num b, Num& out) noexcept {
    if (a.is_int && b.is_int) {
        std::int64_t result = 0;
        const bool fits = op == Op::add   ? capi::checked_add(a.i, b.i, result)
                          : op == Op::sub ? capi::checked_sub(a.i, b.i, result)
                                          : capi::checked_mul(a.i, b.i, result);
        out = Num::integer(result);
        return fits;
    }
    const double x = a.as_double(), y = b.as_double();
    out = Num::floating(op == Op::add ? x + y : op == Op::sub ? x - y : x * y);
    return true;
}

// round(x, 2): an int is returned unchanged, a float rounded as Python does.
inline Num round2_num(Num x) noexcept {
    return x.is_int ? x : Num::floating(capi::round2_double(x.d));
}

constexpr double two_to_63 = 9223372036854775808.0;

// Exact three-way comparison of an int and a float: -1, 0, 1, or 2 when the
// float is a NaN (every ordering is then false).
inline int compare_exact(std::int64_t i, double d) noexcept {
    if (std::isnan(d)) return 2;
    if (d >= two_to_63) return -1;
    if (d < -two_to_63) return 1;
    const double whole = std::floor(d);
    const auto w = static_cast<std::int64_t>(whole);
    if (i != w) return i < w ? -1 : 1;
    return d > whole ? -1 : 0;
}

// The smallest double that is >= x: for any double b, b >= x exactly when
// b >= it, and b < x exactly when b < it. NaN stays NaN.
inline double double_threshold(Num x) noexcept {
    if (!x.is_int) return x.d;
    double d = static_cast<double>(x.i);
    if (compare_exact(x.i, d) > 0) d = std::nextafter(d, std::numeric_limits<double>::infinity());
    return d;
}

// Balances kept as native ints stay within +-2**62, so that every threshold,
// whatever its size, has an int64 stand-in that compares the same way.
constexpr std::int64_t int_limit = std::int64_t{1} << 62;

inline bool int_in_range(std::int64_t v) noexcept { return v >= -int_limit && v <= int_limit; }

// An int64 t with (b >= t) == (b >= x) for every int b within the limit.
inline std::int64_t int_threshold_ge(Num x) noexcept {
    if (x.is_int) return x.i;
    if (std::isnan(x.d) || x.d > static_cast<double>(int_limit))
        return std::numeric_limits<std::int64_t>::max();
    if (x.d <= -static_cast<double>(int_limit)) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::ceil(x.d));
}

// An int64 t with (b < t) == (b < x) for every int b within the limit.
inline std::int64_t int_threshold_lt(Num x) noexcept {
    if (x.is_int) return x.i;
    if (std::isnan(x.d) || x.d <= -static_cast<double>(int_limit))
        return std::numeric_limits<std::int64_t>::min();
    if (x.d > static_cast<double>(int_limit)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::ceil(x.d));
}

}  // namespace sorvane
