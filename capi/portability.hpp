// The one place where the code meets compiler differences: checked integer
// arithmetic and the source location of a call. Everything else in the tree
// is standard C++20, so that GCC, Clang and MSVC all build it.
//
// Checked arithmetic uses the GCC/Clang built-ins where the compiler has
// them (one instruction and a flag test) and plain C++ otherwise. Defining
// CAPI_PORTABLE_ARITHMETIC (the CMake option SORVANE_PORTABLE_ARITHMETIC)
// forces the plain C++ branch, so that it can be tested on any compiler.
#pragma once

#include <cstdint>
#include <limits>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#if !defined(CAPI_PORTABLE_ARITHMETIC) && defined(__has_builtin)
#if __has_builtin(__builtin_add_overflow) && __has_builtin(__builtin_sub_overflow) && \
    __has_builtin(__builtin_mul_overflow)
#define CAPI_BUILTIN_ARITHMETIC 1
#endif
#endif

namespace capi {

// a + b, a - b and a * b into `out`; each tells whether the exact result
// fits in 64 bits. `out` is unspecified when it does not.
inline bool checked_add(std::int64_t a, std::int64_t b, std::int64_t& out) noexcept {
#if defined(CAPI_BUILTIN_ARITHMETIC)
    return !__builtin_add_overflow(a, b, &out);
#else
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    if ((b > 0 && a > max - b) || (b < 0 && a < min - b)) return false;
    out = a + b;
    return true;
#endif
}

inline bool checked_sub(std::int64_t a, std::int64_t b, std::int64_t& out) noexcept {
#if defined(CAPI_BUILTIN_ARITHMETIC)
    return !__builtin_sub_overflow(a, b, &out);
#else
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    if ((b < 0 && a > max + b) || (b > 0 && a < min + b)) return false;
    out = a - b;
    return true;
#endif
}

inline bool checked_mul(std::int64_t a, std::int64_t b, std::int64_t& out) noexcept {
#if defined(CAPI_BUILTIN_ARITHMETIC)
    return !__builtin_mul_overflow(a, b, &out);
#else
    // The product of the magnitudes, in unsigned arithmetic where it cannot
    // overflow undetected, then the sign.
    const bool negative = (a < 0) != (b < 0);
    const std::uint64_t ua =
        a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
    const std::uint64_t ub =
        b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (ua != 0 && ub > limit / ua) return false;
    const std::uint64_t magnitude = ua * ub;
    out =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
#endif
}

// The file and line of a call, taken as a defaulted argument:
// std::source_location where the standard library has it (GCC 12, MSVC),
// otherwise the built-ins it is made of (Clang 14 with libstdc++ 12).
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE()) noexcept {
        SourceLocation here;
        here.file_ = file;
        here.line_ = line;
        return here;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }

private:
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

// A hint that the memory at `address` will be read soon; nothing where the
// compiler has no such hint.
inline void prefetch(const void* address) noexcept {
#if defined(__has_builtin)
#if __has_builtin(__builtin_prefetch)
    __builtin_prefetch(address);
    return;
#endif
#endif
    (void)address;
}

}  // namespace capi
