// The bet selection rule: from the last winning number, one even-money chance
// and seventeen straight-up numbers (zero and sixteen of the opposite group).
#include "bet_rule.hpp"

#include "capi/boundary.hpp"
#include "capi/values.hpp"

#include <array>

namespace sorvane {

namespace {

enum class Group { odd, even, low, high };

struct Row {
    Chance chance;
    Group domain;
    std::array<int, 2> exclude;  // two neighbouring pockets of the domain
};

using C = Chance;
using G = Group;

// One row per last winning number 0 to 36. The numbers sharing a row form a
// run of neighbouring pockets on the wheel; the two excluded numbers are
// neighbours inside that run.
constexpr std::array<Row, 37> mapping{{
    {C::even, G::odd, {15, 19}},  // 0
    {C::even, G::odd, {1, 33}},   // 1
    {C::even, G::odd, {17, 25}},  // 2
    {C::even, G::odd, {3, 35}},   // 3
    {C::even, G::odd, {15, 19}},  // 4
    {C::high, G::low, {5, 10}},   // 5
    {C::odd, G::even, {6, 34}},   // 6
    {C::even, G::odd, {7, 29}},   // 7
    {C::odd, G::even, {8, 30}},   // 8
    {C::even, G::odd, {9, 31}},   // 9
    {C::high, G::low, {5, 10}},   // 10
    {C::odd, G::even, {8, 30}},   // 11
    {C::odd, G::even, {12, 28}},  // 12
    {C::even, G::odd, {13, 27}},  // 13
    {C::odd, G::even, {14, 20}},  // 14
    {C::even, G::odd, {15, 19}},  // 15
    {C::odd, G::even, {16, 24}},  // 16
    {C::even, G::odd, {17, 25}},  // 17
    {C::odd, G::even, {18, 22}},  // 18
    {C::even, G::odd, {15, 19}},  // 19
    {C::odd, G::even, {14, 20}},  // 20
    {C::even, G::odd, {15, 19}},  // 21
    {C::odd, G::even, {18, 22}},  // 22
    {C::high, G::low, {5, 10}},   // 23
    {C::odd, G::even, {16, 24}},  // 24
    {C::even, G::odd, {17, 25}},  // 25
    {C::even, G::odd, {3, 35}},   // 26
    {C::even, G::odd, {13, 27}},  // 27
    {C::odd, G::even, {12, 28}},  // 28
    {C::even, G::odd, {7, 29}},   // 29
    {C::odd, G::even, {8, 30}},   // 30
    {C::even, G::odd, {9, 31}},   // 31
    {C::even, G::odd, {15, 19}},  // 32
    {C::even, G::odd, {1, 33}},   // 33
    {C::odd, G::even, {6, 34}},   // 34
    {C::even, G::odd, {3, 35}},   // 35
    {C::odd, G::even, {8, 30}},   // 36
}};

constexpr Row default_row = mapping[0];

bool in_group(Group g, int n) {
    switch (g) {
        case Group::odd: return n % 2 == 1;
        case Group::even: return n % 2 == 0;
        case Group::low: return n <= 18;
        case Group::high: return n >= 19;
    }
    return false;
}

// Zero unless excluded, then the group's members 1 to 36 that are not
// excluded, ascending.
capi::Ref build(Group domain, const std::array<int, 2>& exclude) {
    auto excluded = [&](int n) { return n == exclude[0] || n == exclude[1]; };
    capi::Ref nums = capi::new_list();
    for (int n = 0; n <= 36; ++n) {
        if (excluded(n) || (n != 0 && !in_group(domain, n))) continue;
        capi::append(nums.get(), capi::integer(n).get());
    }
    return nums;
}

// The row a dict keyed by the ints 0 to 36 finds for `last`: only the key
// equal to hash(last) can match, and then only if it is `last` or equal to it
// (a big int may share the hash of a small one).
const Row& row_for(PyObject* last) {
    const Py_hash_t hash = PyObject_Hash(last);
    if (hash == -1 && PyErr_Occurred()) throw capi::PyError{};
    if (hash < 0 || hash > 36) return default_row;
    capi::Ref key = capi::integer(hash);
    const int equal = capi::check_status(PyObject_RichCompareBool(key.get(), last, Py_EQ));
    return equal ? mapping[static_cast<std::size_t>(hash)] : default_row;
}

}  // namespace

BetDecision rule_from_last(PyObject* last) {
    return capi::traced("Sorvane.Sorvane_Strategy.rule_from_last", [&] {
        const Row& row = row_for(last);
        capi::Ref nums = capi::traced("Sorvane.Sorvane_Strategy.rule_from_last.build",
                                      [&] { return build(row.domain, row.exclude); });
        return BetDecision{row.chance, std::move(nums)};
    });
}

}  // namespace sorvane
