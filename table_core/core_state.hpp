// The module state of sorvane_table_core: what configure() handed over (the
// table's own objects, which the quick path reads and falls back to) and the
// attribute names it reads, interned once.
#pragma once

#include "capi/module_frame.hpp"
#include "capi/ref.hpp"
#include "state_types.hpp"

#include <array>

namespace table_core {

// The attributes the quick path looks up: the time of a clock of another
// kind, the ledger's place(), the chip set's chips by cents.
struct AttributeNames {
    capi::Ref now, place, by_cents;
};

// The even-money clicks, in the order of their functions: the spot each puts
// a chip on.
enum class EvenClick { even, odd, first_half, second_half };
inline constexpr std::size_t even_clicks = 4;

struct CoreState : capi::ModuleState {
    bool configured = false;
    AttributeNames attr;
    StateTypes bases;       // ClockCore, TableCore, LedgerCore
    capi::Ref hundred;      // the int 100: cents in a whole unit
    capi::Ref open_tables;  // dict: name -> the open Table
    // The table's own classes: the quick path takes only objects of exactly
    // these types (a subclass may answer otherwise).
    capi::Ref clock_type, table_type, ledger_type, chip_set_type;
    capi::Ref number_spots;  // tuple: the spot name of each number 0..36
    capi::Ref float_cents;   // dict: float amount -> its cents, the money module's memo
    std::array<capi::Ref, even_clicks> even_spots;
    // The host calls in plain Python, for every case the quick path leaves.
    capi::Ref slow_number, slow_base_unit;
    std::array<capi::Ref, even_clicks> slow_even;
};

inline CoreState& core_state(PyObject* module) { return capi::module_state<CoreState>(module); }

// Makes the base types, interns the attribute names and lets the collector
// see what the state holds.
void prepare_state(PyObject* module, CoreState& state);

}  // namespace table_core
