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

// The slots of each base, in the order of their attribute names below.
enum ClockSlot : std::size_t { now, clock_slots };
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
enum LedgerSlot : std::size_t { balance, on_table, limits, ledger_slots };

using ClockObject = Slots<clock_slots>;
using TableObject = Slots<table_slots>;
using LedgerObject = Slots<ledger_slots>;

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
