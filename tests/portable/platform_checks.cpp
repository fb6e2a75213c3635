// The modules' arithmetic, generator, rounding and snippet texts, run without
// an interpreter, so that the same program can run natively and on Windows
// (under wine for the cross build): one line per result on stdout, the same
// on every platform, and a closing count of the checks that hold.
//
// What it checks itself: the checked arithmetic and Python's int/float
// comparisons against their exact answers, the generator against the value
// the C++ standard fixes for mt19937 and against std::mt19937, and that the
// snippets are plain line-feed text. The rounding and the draws are printed
// for the suite to compare with the interpreter's own round() and random
// (tests/portable/test_platform_checks.py), and the outputs of two platforms
// are compared with each other.
#include "capi/portability.hpp"
#include "capi/round2.hpp"
#include "strategy_engine/sim/mt19937.hpp"
#include "strategy_engine/sim/num.hpp"
#include "strategy_installer/snippet_text.hpp"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

int passed = 0, failed = 0;

void expect(bool holds, const char* what) {
    if (holds) {
        ++passed;
    } else {
        ++failed;
        std::fprintf(stderr, "FAIL %s\n", what);
    }
}

constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();

struct ArithmeticCase {
    char op;
    std::int64_t a, b;
    bool fits;
    std::int64_t result;
};

// Edges of 64 bits, and products past 32 bits (where a 32-bit `long` ends).
constexpr ArithmeticCase arithmetic_cases[] = {
    {'+', max64, 1, false, 0},
    {'+', max64 - 1, 1, true, max64},
    {'+', min64, -1, false, 0},
    {'+', 2147483647, 1, true, 2147483648},
    {'-', min64, 1, false, 0},
    {'-', 0, min64, false, 0},
    {'-', -1, max64, true, min64},
    {'*', 4294967296, 4294967296, false, 0},
    {'*', 3037000499, 3037000499, true, 9223372030926249001},
    {'*', 3037000500, 3037000500, false, 0},
    {'*', min64, -1, false, 0},
    {'*', min64, 1, true, min64},
    {'*', -4294967296, 2147483648, true, min64},
    {'*', 65536, 65536, true, 4294967296},
};

void check_arithmetic() {
    for (const ArithmeticCase& c : arithmetic_cases) {
        std::int64_t out = 0;
        const bool fits = c.op == '+'   ? capi::checked_add(c.a, c.b, out)
                          : c.op == '-' ? capi::checked_sub(c.a, c.b, out)
                                        : capi::checked_mul(c.a, c.b, out);
        if (fits)
            std::printf("checked %" PRId64 " %c %" PRId64 " = %" PRId64 "\n", c.a, c.op, c.b, out);
        else
            std::printf("checked %" PRId64 " %c %" PRId64 " overflows\n", c.a, c.op, c.b);
        expect(fits == c.fits && (!fits || out == c.result), "checked arithmetic");
    }
}

// Python's comparisons of an int with a float are exact: 2**53 + 1 > 2.0**53.
void check_comparisons() {
    struct Case {
        std::int64_t i;
        double d;
        int order;
    };
    constexpr Case cases[] = {
        {9007199254740993, 9007199254740992.0, 1},
        {9007199254740992, 9007199254740992.0, 0},
        {max64, 9223372036854775808.0, -1},
        {min64, -9223372036854775808.0, 0},
        {-1, -0.5, -1},
        {0, std::numeric_limits<double>::quiet_NaN(), 2},
    };
    for (const Case& c : cases) {
        const int order = sorvane::compare_exact(c.i, c.d);
        std::printf("compare %" PRId64 " %.17g %d\n", c.i, c.d, order);
        expect(order == c.order, "int/float comparison");
    }
    sorvane::Num out;
    const bool fits = sorvane::apply(sorvane::Op::mul, sorvane::Num::integer(3037000500),
                                     sorvane::Num::integer(3037000500), out);
    expect(!fits, "int * int past 64 bits is reported");
    expect(sorvane::apply(sorvane::Op::add, sorvane::Num::integer(1), sorvane::Num::floating(0.5),
                          out) &&
               !out.is_int && out.d == 1.5,
           "int + float is a float");
}

// The inputs whose round(x, 2) the suite compares with the interpreter's.
constexpr double rounding_inputs[] = {
    2.675,
    0.125,
    0.375,
    1.005,
    -0.005,
    0.0025,
    2.5,
    -2.5,
    0.285,
    1234567.125,
    0.1 + 0.2,
    1e-300,
    1e300,
    5e-324,
    4.35,
    8.345,
    -0.0,
    12345678901234.565,
    1.7976931348623157e308,
};

void print_rounding() {
    for (double x : rounding_inputs) std::printf("round2 %.17g %.17g\n", x, capi::round2_double(x));
}

// The generator: the reference seeding of MT19937 with 5489 (the seed of a
// default std::mt19937), then the outputs and the draws of randint(0, 36).
sorvane::MtState seeded_5489() {
    sorvane::MtState mt;
    mt.words[0] = 5489U;
    for (std::size_t k = 1; k < mt.words.size(); ++k)
        mt.words[k] = 1812433253U * (mt.words[k - 1] ^ (mt.words[k - 1] >> 30)) +
                      static_cast<std::uint32_t>(k);
    mt.index = sorvane::MtState::word_count;
    return mt;
}

void check_generator() {
    sorvane::MtState mt = seeded_5489();
    std::mt19937 standard;
    std::uint32_t output = 0;
    bool same = true;
    for (int n = 0; n < 10000; ++n) {
        if (mt.index == sorvane::MtState::word_count) {
            mt.twist();
            mt.index = 0;
        }
        output = sorvane::MtState::temper(mt.words[static_cast<std::size_t>(mt.index++)]);
        same = same && output == standard();
    }
    std::printf("mt19937 output 10000 %" PRIu32 "\n", output);
    expect(output == 4123659995U, "mt19937: the 10000th output the C++ standard fixes");
    expect(same, "mt19937: the outputs of std::mt19937");

    sorvane::PocketStream pockets;
    pockets.load(seeded_5489());
    std::string drawn;
    for (int n = 0; n < 40; ++n) {
        drawn.push_back(' ');
        drawn.append(std::to_string(pockets.next()));
    }
    std::printf("pockets 5489%s\n", drawn.c_str());
    std::printf("pockets state index %d\n", pockets.state().index);
}

// FNV-1a, 64 bits: a fingerprint of a text that is the same everywhere.
std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return hash;
}

void check_snippets() {
    for (std::size_t n = 1; n <= 4; ++n) {
        const std::string snippet = plenvik::snippet_text(n), anchor = plenvik::anchor_text(n);
        std::size_t lines = 0;
        for (char c : snippet) lines += c == '\n' ? std::size_t{1} : std::size_t{0};
        std::printf("snippet %zu: %zu bytes, %zu lines, fnv1a %016" PRIx64 "\n", n, snippet.size(),
                    lines, fnv1a(snippet));
        std::printf("anchor %zu: %zu bytes, fnv1a %016" PRIx64 "\n", n, anchor.size(),
                    fnv1a(anchor));
        expect(snippet.find('\r') == std::string::npos && anchor.find('\r') == std::string::npos,
               "snippets and anchors hold no carriage return");
        expect(!snippet.empty() && snippet.back() == '\n', "a snippet ends in a line feed");
    }
}

}  // namespace

int main() {
    check_arithmetic();
    check_comparisons();
    print_rounding();
    check_generator();
    check_snippets();
    std::printf("platform checks: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
