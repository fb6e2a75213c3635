// Table rules and stake limits: la partage, reading the winning number, and
// the host's maximum stakes for straight-up and even-money bets.
#include "table_rules.hpp"

#include "capi/boundary.hpp"
#include "capi/error_scope.hpp"
#include "capi/operators.hpp"

namespace sorvane {

namespace {

// The table that always plays la partage, whatever the host's list says.
constexpr const char simulator_table[] = "Talvori Simulator";

// `round(float(stake), 2) <= max_bets(casino, table)[MAX_INDEX[kind]]`.
capi::Ref limit_ok(const RunContext& ctx, PyObject* stake, const char* kind) {
    // Going through float lets an int or a numeric string pass as a stake, while a value float()
    // rejects raises. Rounding comes before the comparison: 2.004 becomes 2.0 and is within a
    // limit of 2.
    capi::Ref as_float = capi::check(PyNumber_Float(stake));
    capi::Ref rounded = capi::py::round2(as_float.get());
    // The limits are requested from the host on every check and not kept between checks.
    capi::Ref limits = host(ctx, "max_bets", ctx.casino, ctx.table);
    capi::Ref position = capi::check(PyObject_GetItem(ctx.MAX_INDEX.get(), capi::str(kind).get()));
    capi::Ref limit = capi::check(PyObject_GetItem(limits.get(), position.get()));
    // Hands back the comparison's own result object, not a C++ bool, so the caller has to test its
    // truth.
    return capi::check(PyObject_RichCompare(rounded.get(), limit.get(), Py_LE));
}

// `name in names`, False when the test itself raises an ordinary exception.
bool listed(PyObject* names, PyObject* name) {
    const int found = PySequence_Contains(names, name);
    if (found >= 0) return found != 0;
    if (!capi::absorb_ordinary_exception()) throw capi::PyError{};
    return false;
}

}  // namespace

bool is_la_partage_table(const RunContext& ctx, PyObject* table_name) {
    return capi::traced("Sorvane.Sorvane_Strategy.is_la_partage_table", [&] {
        // None passes this check and goes on to the membership test; other non-string values raise
        // TypeError.
        if (table_name != Py_None && !PyUnicode_Check(table_name)) {
            PyErr_Format(PyExc_TypeError, "table_name must be a str or None, not %s",
                         Py_TYPE(table_name)->tp_name);
            throw capi::PyError{};
        }
        capi::Ref names = host(ctx, "la_partage_tables");
        capi::Ref simulator = capi::str(simulator_table);
        // An exact list can be appended to directly; a subclass or another type goes through its
        // own append method, so an override takes effect. Either way the name is added before the
        // lookup, so it is found even if the host's list is empty.
        if (PyList_CheckExact(names.get()))
            capi::append(names.get(), simulator.get());
        else
            capi::call_method(names.get(), "append", simulator);
        return listed(names.get(), table_name);
    });
}

// Turns a raw result into an int: 17.9 and "17" both give 17, and True gives 1 because a bool is
// not an exact int.
capi::Ref normalize_result(PyObject* x) {
    return capi::traced("Sorvane.Sorvane_Strategy.normalize_result", [&] {
        if (PyLong_CheckExact(x)) return capi::Ref::borrow(x);
        capi::Ref converted = capi::Ref::steal(PyNumber_Long(x));
        if (converted) return converted;
        if (!capi::absorb_ordinary_exception()) throw capi::PyError{};
        // -1 marks an unreadable result. It lies outside the ranges of all four even-money chances
        // and is not zero, so settle gives it neither an even-money win nor a la partage refund.
        return capi::integer(-1);
    });
}

capi::Ref per_number_limit_ok(const RunContext& ctx, PyObject* stake_per_number) {
    return capi::traced("Sorvane.Sorvane_Strategy.per_number_limit_ok",
                        [&] { return limit_ok(ctx, stake_per_number, "straight_up"); });
}

// Differs from per_number_limit_ok only in the MAX_INDEX key, which selects the limit, and in the
// traceback entry.
capi::Ref ec_limit_ok(const RunContext& ctx, PyObject* stake) {
    return capi::traced("Sorvane.Sorvane_Strategy.ec_limit_ok",
                        [&] { return limit_ok(ctx, stake, "even_chance"); });
}

}  // namespace sorvane
