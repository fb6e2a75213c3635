/*
 * Answers the clicks of a simulated table by reading and writing the slots of its Python objects
 * directly, and hands whatever it can't settle to the plain Python calls given to configure.
 * prepare_state must run first, then configure; a click before that raises RuntimeError. Selecting
 * a chip puts its cents in the table's hand and sets the time until which chips are taken; a later
 * click on a number or an even-money spot reads both and books the cents on the ledger. A quick
 * step that answers false has stored nothing, so the Python call can start from the beginning.
 */
#include "quick_chips.hpp"

#include "capi/call.hpp"
#include "capi/lookup.hpp"
#include "capi/values.hpp"
#include "core_state.hpp"

#include <utility>

namespace table_core {

using capi::Ref;

namespace {

// Compares the type by identity, so an instance of a subclass fails. Callers make this test before
// they read or write an object's slots with `held` and `store`.
bool exactly(PyObject* o, const Ref& type) {
    return reinterpret_cast<PyObject*>(Py_TYPE(o)) == type.get();
}

// Each click function starts here. The flag also drops when the state is cleared, so a late click
// raises an error instead of working with empty references.
CoreState& configured_state(PyObject* module) {
    CoreState& state = core_state(module);
    if (!state.configured) capi::raise(PyExc_RuntimeError, "sorvane_table_core is not configured");
    return state;
}

// The open table of that name when it is of the table's own type, else an
// empty Ref. A name that is not an exact str is left to Python, whose lookup
// may run code of its own.
Ref open_table(const CoreState& state, PyObject* name) {
    if (!PyUnicode_CheckExact(name)) return {};
    Ref table = capi::optional_item(state.open_tables.get(), name);
    if (table && !exactly(table.get(), state.table_type)) return {};
    return table;
}

// `a < b` as the interpreter compares; two floats without a call.
bool less(PyObject* a, PyObject* b) {
    // A NaN on either side compares false, as in Python, which sends the click to the full way.
    if (PyFloat_CheckExact(a) && PyFloat_CheckExact(b))
        return PyFloat_AS_DOUBLE(a) < PyFloat_AS_DOUBLE(b);
    return capi::compare_identity_first(a, b, Py_LT);
}

// The time of the table's clock: from its slot for the virtual clock, else
// as Python reads it.
Ref time_of(const CoreState& state, PyObject* clock) {
    if (exactly(clock, state.clock_type)) {
        // An empty slot is no error yet: the attribute read below then answers or raises as usual.
        Ref now = held<clock_slots>(clock, ClockSlot::now);
        if (now) return now;
    }
    return capi::check(PyObject_GetAttr(clock, state.attr.now.get()));
}

// Ledger.place(spin, spot, cents) for a chip the ledger takes at once: within
// the balance and within the limit it already noted for the spot. Anything
// else (a refusal, a spot whose limit it has yet to ask, values of other
// types) is the method's own work.
void place_on_ledger(const CoreState& state, PyObject* ledger, PyObject* spin, PyObject* spot,
                     PyObject* cents) {
    // Used only before the first store, so the method finds the ledger unchanged. An exception it
    // raises passes through to the caller of the click.
    const auto by_python = [&] {
        capi::check(
            PyObject_CallMethodObjArgs(ledger, state.attr.place.get(), spin, spot, cents, nullptr));
    };
    if (!exactly(ledger, state.ledger_type)) return by_python();
    const Ref balance = held<ledger_slots>(ledger, LedgerSlot::balance);
    const Ref on_table = held<ledger_slots>(ledger, LedgerSlot::on_table);
    const Ref limits = held<ledger_slots>(ledger, LedgerSlot::limits);
    if (!balance || !on_table || !limits) return by_python();
    if (!PyLong_CheckExact(balance.get()) || !PyLong_CheckExact(cents)) return by_python();
    if (!PyDict_CheckExact(on_table.get()) || !PyDict_CheckExact(limits.get())) return by_python();
    // A chip that takes the whole balance is still accepted here; only a larger one goes to the
    // method.
    if (capi::compare_identity_first(cents, balance.get(), Py_GT)) return by_python();
    const Ref most = capi::optional_item(limits.get(), spot);
    if (!most) return by_python();
    const Ref before = capi::optional_item(on_table.get(), spot);
    // A spot without chips has no entry yet, so its new total is the chip itself.
    const Ref after = before ? capi::check(PyNumber_Add(before.get(), cents)) : Ref::borrow(cents);
    // The total may reach the limit but not pass it. With a limit of 5000 and 4500 on the spot, a
    // chip of 500 gives 5000 and is booked; one of 600 gives 5100 and goes to the method.
    if (capi::compare_identity_first(after.get(), most.get(), Py_GT)) return by_python();
    // Both new values are computed before the first write, so a failure in the arithmetic changes
    // neither balance nor spot.
    const Ref rest = capi::check(PyNumber_Subtract(balance.get(), cents));
    store<ledger_slots>(ledger, LedgerSlot::balance, rest);
    capi::check_status(PyDict_SetItem(on_table.get(), spot, after.get()));
}

// Table.place(spot) on its quick way: true when the chip went to the ledger,
// false (nothing changed) when the table's full way must answer.
bool quick_place(const CoreState& state, PyObject* table_name, PyObject* spot) {
    // The table, its clock and the time are settled before the ledger is touched, and each missing
    // piece gives false, since an empty slot is for the full way to explain.
    const Ref table = open_table(state, table_name);
    if (!table) return false;
    PyObject* t = table.get();
    const Ref clock = held<table_slots>(t, TableSlot::clock);
    const Ref takes_until = held<table_slots>(t, TableSlot::takes_until);
    if (!clock || !takes_until) return false;
    const Ref now = time_of(state, clock.get());
    // The end of the window is exclusive: with takes_until at 12.0, a click at 11.9 goes on and
    // one at 12.0 is left to the full way.
    if (!less(now.get(), takes_until.get())) return false;
    const Ref ledger = held<table_slots>(t, TableSlot::ledger);
    const Ref spin = held<table_slots>(t, TableSlot::spin);
    const Ref cents = held<table_slots>(t, TableSlot::in_hand);
    if (!ledger || !spin || !cents) return false;
    // The result is true even when the ledger's Python method did the booking. Answering false
    // then would make the slow click place the same chip a second time.
    place_on_ledger(state, ledger.get(), spin.get(), spot, cents.get());
    return true;
}

// One index serves both arrays, so the order of EvenClick, the spot names in prepare_state and the
// lookups in configure must stay the same. For first_half, index 2 gives the spot "low" and the
// call click_on_first_half.
Ref even_click(PyObject* module, const EvenClickArgs& args, EvenClick which) {
    const CoreState& state = configured_state(module);
    const auto i = static_cast<std::size_t>(which);
    if (quick_place(state, args.table, state.even_spots[i].get())) return capi::none();
    return capi::call(state.slow_even[i].get(), args.casino, args.table);
}

// The cents of a chip value as the money module converts it on its short
// way (an int times 100, a float it has converted before), else empty.
Ref known_cents(const CoreState& state, PyObject* chip) {
    // A chip of 5 becomes 500. The exact type test keeps out bool, which is a subclass of int, and
    // leaves it to the slow call.
    if (PyLong_CheckExact(chip)) return capi::check(PyNumber_Multiply(chip, state.hundred.get()));
    // A float is only looked up and never multiplied here; one missing from the memo gives an
    // empty Ref, and the slow call converts it.
    if (PyFloat_CheckExact(chip)) return capi::optional_item(state.float_cents.get(), chip);
    return {};
}

// Table.select_chip(chip) for a chip of the table's set: the chip goes in
// hand and chips go to the ledger until the window closes.
bool quick_select(const CoreState& state, PyObject* table_name, PyObject* chip) {
    const Ref table = open_table(state, table_name);
    if (!table) return false;
    PyObject* t = table.get();
    const Ref chips = held<table_slots>(t, TableSlot::chips);
    const Ref closes = held<table_slots>(t, TableSlot::closes);
    // The chip set has no slots read here, but its type is still checked because its `_by_cents`
    // attribute is taken as the list of valid chips.
    if (!chips || !closes || !exactly(chips.get(), state.chip_set_type)) return false;
    const Ref cents = known_cents(state, chip);
    if (!cents) return false;
    const Ref by_cents = capi::check(PyObject_GetAttr(chips.get(), state.attr.by_cents.get()));
    // Only the presence of the key counts, not its value: a chip of 5 needs an entry for 500.
    if (!PyDict_CheckExact(by_cents.get()) || !capi::optional_item(by_cents.get(), cents.get()))
        return false;
    // All tests are done by now, so the three slots change together or not at all. Copying closes
    // into takes_until is what lets quick_place accept chips until that time.
    store<table_slots>(t, TableSlot::selected, cents);
    store<table_slots>(t, TableSlot::in_hand, cents);
    store<table_slots>(t, TableSlot::takes_until, closes);
    return true;
}

// Interned names let attribute and dict lookups match by pointer before they compare text.
Ref interned(const char* text) { return capi::check(PyUnicode_InternFromString(text)); }

// Lists the references that can take part in a cycle, such as dicts, classes and functions. The
// attribute names, the spot names and the int 100 are left out because a str or int refers to no
// other object. A new container reference in CoreState belongs both here and in clear_core.
int traverse_core(const capi::ModuleState& base, visitproc visit, void* arg) {
    const auto& s = static_cast<const CoreState&>(base);
    for (const Ref* r : {&s.bases.clock, &s.bases.table, &s.bases.ledger, &s.open_tables,
                         &s.clock_type, &s.table_type, &s.ledger_type, &s.chip_set_type,
                         &s.number_spots, &s.float_cents, &s.slow_number, &s.slow_base_unit})
        Py_VISIT(r->get());
    for (const Ref& r : s.slow_even) Py_VISIT(r.get());
    return 0;
}

// The flag falls first because releasing an object can run Python code, and a click made from
// there must meet the RuntimeError, not a half-emptied state.
void clear_core(capi::ModuleState& base) noexcept {
    auto& s = static_cast<CoreState&>(base);
    s.configured = false;
    for (Ref* r : {&s.bases.clock, &s.bases.table, &s.bases.ledger, &s.open_tables, &s.clock_type,
                   &s.table_type, &s.ledger_type, &s.chip_set_type, &s.number_spots, &s.float_cents,
                   &s.slow_number, &s.slow_base_unit})
        *r = Ref{};
    for (Ref& r : s.slow_even) r = Ref{};
}

}  // namespace

// The base types must exist before configure, which checks the table's classes against them. The
// state stays unconfigured here.
void prepare_state(PyObject* module, CoreState& state) {
    state.bases = make_state_types(module);
    state.attr.now = interned("now");
    state.attr.place = interned("place");
    state.attr.by_cents = interned("_by_cents");
    state.hundred = capi::integer(100);
    // In the order of EvenClick; the two halves are booked under the names "low" and "high".
    const char* spots[even_clicks] = {"even", "odd", "low", "high"};
    for (std::size_t i = 0; i < even_clicks; ++i) state.even_spots[i] = interned(spots[i]);
    state.traverse_own = traverse_core;
    state.clear_own = clear_core;
}

const capi::Signature configure_signature{
    .qualname = "sorvane_table_core.configure",
    .doc =
        "Hand over the table's objects: the dict of open tables, the VirtualClock,\n"
        "Table, Ledger and ChipSet classes (the first three derived from ClockCore,\n"
        "TableCore and LedgerCore), the 37 number spots, the money module's float memo\n"
        "and a dict of the plain Python host calls by name.",
};

// Works in two phases: everything that can be refused is checked or looked up first, then the
// state is assigned. Nothing prevents a second call, which replaces the objects of the first.
Ref configure(PyObject* module, const ConfigureArgs& args) {
    CoreState& state = core_state(module);
    if (!PyDict_Check(args.open_tables) || !PyDict_Check(args.float_cents) ||
        !PyDict_Check(args.slow_calls))
        capi::raise(PyExc_TypeError, "open_tables, float_cents and slow_calls must be dicts");
    // The exact type and length allow click_on_number to index the tuple without a check, and a
    // tuple can't shrink afterwards.
    if (!PyTuple_CheckExact(args.number_spots) || PyTuple_GET_SIZE(args.number_spots) != 37)
        capi::raise(PyExc_ValueError, "number_spots must be a tuple of 37 spots");
    const std::pair<PyObject*, const Ref*> derived[] = {{args.clock_type, &state.bases.clock},
                                                        {args.table_type, &state.bases.table},
                                                        {args.ledger_type, &state.bases.ledger}};
    // PyType_Check comes first because the subtype test casts its argument to a type. Deriving
    // from the base types is what gives the objects the slots that the quick path uses.
    for (const auto& [type, base] : derived)
        if (!PyType_Check(type) || !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(type),
                                                     reinterpret_cast<PyTypeObject*>(base->get())))
            capi::raise(PyExc_TypeError,
                        "the clock, table and ledger types must derive from "
                        "ClockCore, TableCore and LedgerCore");
    // Any class will do for the chip set, since it is read through an attribute and not through
    // slots.
    if (!PyType_Check(args.chip_set_type)) capi::raise(PyExc_TypeError, "expected a type");
    // Finds a fallback by name and insists that it is callable, so a missing one is reported at
    // configuration and not at the first click that needs it.
    const auto slow = [&](const char* name) {
        Ref found = capi::optional_item(args.slow_calls, capi::str(name).get());
        if (!found || !PyCallable_Check(found.get())) {
            PyErr_Format(PyExc_ValueError, "slow_calls has no callable %s", name);
            throw capi::PyError{};
        }
        return found;
    };
    // Every lookup first, so that a refused configuration changes nothing.
    Ref number = slow("click_on_number");
    Ref base_unit = slow("click_at_base_unit");
    std::array<Ref, even_clicks> even = {slow("click_on_even"), slow("click_on_odd"),
                                         slow("click_on_first_half"), slow("click_on_second_half")};
    // The dicts are kept as the shared objects, not copied, so a table opened later is found by
    // the next click.
    state.open_tables = Ref::borrow(args.open_tables);
    state.clock_type = Ref::borrow(args.clock_type);
    state.table_type = Ref::borrow(args.table_type);
    state.ledger_type = Ref::borrow(args.ledger_type);
    state.chip_set_type = Ref::borrow(args.chip_set_type);
    state.number_spots = Ref::borrow(args.number_spots);
    state.float_cents = Ref::borrow(args.float_cents);
    state.slow_number = std::move(number);
    state.slow_base_unit = std::move(base_unit);
    state.slow_even = std::move(even);
    // Set last, once each reference that a click may use is in place.
    state.configured = true;
    return capi::none();
}

const capi::Signature click_on_number_signature{
    .qualname = "sorvane_table_core.click_on_number",
};

// Takes an exact int from 0 to 36 as an index into the spots, so 17 picks entry 17. Other input,
// such as 37, -1, True or "5", goes unchanged to the Python call, which decides how to answer it.
Ref click_on_number(PyObject* module, const NumberClickArgs& args) {
    const CoreState& state = configured_state(module);
    if (PyLong_CheckExact(args.number)) {
        int overflow = 0;
        // An int too large for a long sets `overflow` and raises no exception, so there is no
        // error to clear before the slow call.
        const long n = PyLong_AsLongAndOverflow(args.number, &overflow);
        if (overflow == 0 && n >= 0 && n <= 36) {
            PyObject* spot = PyTuple_GET_ITEM(state.number_spots.get(), n);
            if (quick_place(state, args.table, spot)) return capi::none();
        }
    }
    return capi::call(state.slow_number.get(), args.casino, args.table, args.number);
}

const capi::Signature click_on_even_signature{.qualname = "sorvane_table_core.click_on_even"};
const capi::Signature click_on_odd_signature{.qualname = "sorvane_table_core.click_on_odd"};
const capi::Signature click_on_first_half_signature{.qualname =
                                                        "sorvane_table_core.click_on_first_half"};
const capi::Signature click_on_second_half_signature{.qualname =
                                                         "sorvane_table_core.click_on_second_half"};

Ref click_on_even(PyObject* module, const EvenClickArgs& args) {
    return even_click(module, args, EvenClick::even);
}
Ref click_on_odd(PyObject* module, const EvenClickArgs& args) {
    return even_click(module, args, EvenClick::odd);
}
Ref click_on_first_half(PyObject* module, const EvenClickArgs& args) {
    return even_click(module, args, EvenClick::first_half);
}
Ref click_on_second_half(PyObject* module, const EvenClickArgs& args) {
    return even_click(module, args, EvenClick::second_half);
}

const capi::Signature click_at_base_unit_signature{
    .qualname = "sorvane_table_core.click_at_base_unit",
};

// The quick way needs just the table and the base unit. The currency, the balances and the version
// matter only to the Python call, which gets all the arguments in this order.
Ref click_at_base_unit(PyObject* module, const BaseUnitClickArgs& args) {
    const CoreState& state = configured_state(module);
    if (quick_select(state, args.table, args.base_unit)) return capi::none();
    return capi::call(state.slow_base_unit.get(), args.casino, args.table, args.currency,
                      args.base_unit, args.balance, args.initial_balance, args.version);
}

}  // namespace table_core
