// The types that hold the table's busiest state in C structs: the base
// classes of the table's VirtualClock, Table and Ledger. Each holds some of
// its class's attributes as object slots, which the Python code reads and
// writes as it would instance attributes and the quick chip path reads
// without a lookup. Without this module the same classes derive from plain
// Python bases instead and keep those attributes in their instance dict.
#pragma once

#include "capi/ref.hpp"

#include <array>
#include <cstddef>

namespace table_core {

// An object with N object slots after its header.
template <std::size_t N>
struct Slots {
    PyObject_HEAD std::array<PyObject*, N> slot;
};

// The slots of each base, and the attribute name of each, in the same order.
enum ClockSlot : std::size_t { now, clock_slots };
inline constexpr std::array<const char*, clock_slots> clock_names = {"now"};

enum TableSlot : std::size_t {
    clock,
    ledger,
    chips,
    selected,
    spin,
    in_hand,
    takes_until,
    closes,
    table_slots
};
inline constexpr std::array<const char*, table_slots> table_names = {
    "clock", "ledger", "chips", "selected", "_spin", "_in_hand", "_takes_until", "_closes"};

enum LedgerSlot : std::size_t { balance, on_table, limits, ledger_slots };
inline constexpr std::array<const char*, ledger_slots> ledger_names = {"balance", "on_table",
                                                                       "_limits"};

template <std::size_t N>
Slots<N>& slots_of(PyObject* o) noexcept {
    return *reinterpret_cast<Slots<N>*>(o);
}

// Borrowed from its slot as a strong reference; empty while it is unset.
template <std::size_t N>
capi::Ref held(PyObject* o, std::size_t i) noexcept {
    return capi::Ref::borrow(slots_of<N>(o).slot[i]);
}

// Puts `value` in the slot, letting go of what was there.
template <std::size_t N>
void store(PyObject* o, std::size_t i, const capi::Ref& value) noexcept {
    Py_XSETREF(slots_of<N>(o).slot[i], Py_XNewRef(value.get()));
}

// The three base types, made for `module` and bound on it as ClockCore,
// TableCore and LedgerCore; kept in the module state by the caller.
struct StateTypes {
    capi::Ref clock, table, ledger;
};
StateTypes make_state_types(PyObject* module);

}  // namespace table_core
