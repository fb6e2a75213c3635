// The chip clicks of the stand-in host, answered natively on the quick way:
// the open table named, a chip in hand and the window open (the clock before
// the table's `_takes_until`), and a chip its ledger takes at once (within the
// balance and a limit the ledger already knows). The table, its ledger and
// virtual clock keep the state this reads in the slots of their base types. Every other case, and
// every table, ledger or chip set of another type, goes to the plain Python call handed to
// configure(), which gives the same answer: each check is made before anything changes, so the
// fallback starts from the untouched table.
#pragma once

#include "capi/function.hpp"

namespace table_core {

struct ConfigureArgs {
    PyObject* open_tables;
    PyObject* clock_type;
    PyObject* table_type;
    PyObject* ledger_type;
    PyObject* chip_set_type;
    PyObject* number_spots;
    PyObject* float_cents;
    PyObject* slow_calls;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<ConfigureArgs>({
            {"open_tables", &ConfigureArgs::open_tables},
            {"clock_type", &ConfigureArgs::clock_type},
            {"table_type", &ConfigureArgs::table_type},
            {"ledger_type", &ConfigureArgs::ledger_type},
            {"chip_set_type", &ConfigureArgs::chip_set_type},
            {"number_spots", &ConfigureArgs::number_spots},
            {"float_cents", &ConfigureArgs::float_cents},
            {"slow_calls", &ConfigureArgs::slow_calls},
        });
    }
};
extern const capi::Signature configure_signature;
capi::Ref configure(PyObject* module, const ConfigureArgs& args);

struct NumberClickArgs {
    PyObject* casino;
    PyObject* table;
    PyObject* number;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<NumberClickArgs>({
            {"casino", &NumberClickArgs::casino},
            {"table", &NumberClickArgs::table},
            {"number", &NumberClickArgs::number},
        });
    }
};
extern const capi::Signature click_on_number_signature;
capi::Ref click_on_number(PyObject* module, const NumberClickArgs& args);

struct EvenClickArgs {
    PyObject* casino;
    PyObject* table;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<EvenClickArgs>({
            {"casino", &EvenClickArgs::casino},
            {"table", &EvenClickArgs::table},
        });
    }
};
extern const capi::Signature click_on_even_signature;
extern const capi::Signature click_on_odd_signature;
extern const capi::Signature click_on_first_half_signature;
extern const capi::Signature click_on_second_half_signature;
capi::Ref click_on_even(PyObject* module, const EvenClickArgs& args);
capi::Ref click_on_odd(PyObject* module, const EvenClickArgs& args);
capi::Ref click_on_first_half(PyObject* module, const EvenClickArgs& args);
capi::Ref click_on_second_half(PyObject* module, const EvenClickArgs& args);

struct BaseUnitClickArgs {
    PyObject* casino;
    PyObject* table;
    PyObject* currency;
    PyObject* base_unit;
    PyObject* balance;
    PyObject* initial_balance;
    PyObject* version;

    // The parameters, in the order of the signature.
    static consteval auto parameters() {
        return capi::parameters<BaseUnitClickArgs>({
            {"casino", &BaseUnitClickArgs::casino},
            {"table", &BaseUnitClickArgs::table},
            {"currency", &BaseUnitClickArgs::currency},
            {"base_unit", &BaseUnitClickArgs::base_unit},
            {"balance", &BaseUnitClickArgs::balance},
            {"initial_balance", &BaseUnitClickArgs::initial_balance},
            {"version", &BaseUnitClickArgs::version},
        });
    }
};
extern const capi::Signature click_at_base_unit_signature;
capi::Ref click_at_base_unit(PyObject* module, const BaseUnitClickArgs& args);

}  // namespace table_core
