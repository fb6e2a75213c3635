// The bet selection rule: from the last winning number, one even-money chance
// and seventeen straight-up numbers (zero and sixteen of the opposite group).
#pragma once

#include "capi/ref.hpp"

namespace sorvane {

// The even-money chance a bet decision backs.
enum class Chance { even, odd, high, low };

// What rule_from_last decides: the chance and a new list of straight-up
// numbers that the caller owns.
struct BetDecision {
    Chance chance;
    capi::Ref numbers;
};

// The bet for the spin after last winning number `last`, looked up as a dict
// keyed by the ints 0 to 36 would look it up; other keys take the row of 0.
// An exception gains the entry "Sorvane.Sorvane_Strategy.rule_from_last".
BetDecision rule_from_last(PyObject* last);

}  // namespace sorvane
