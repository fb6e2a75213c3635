/*
 * Builds the three Python base types at run time from one set of templates, parameterized by slot
 * count. The member table exposes each C slot as a Python attribute at a computed offset, while
 * the traverse, clear and dealloc hooks walk the same array so that the cycle collector sees what
 * it holds.
 */
#include "state_types.hpp"

namespace table_core {

namespace {

template <std::size_t N>
int traverse(PyObject* self, visitproc visit, void* arg) {
    // Instances of a heap type own a reference to it, so the type is visited too.
    Py_VISIT(Py_TYPE(self));
    for (PyObject* p : slots_of<N>(self).slot) Py_VISIT(p);
    return 0;
}

template <std::size_t N>
int clear(PyObject* self) {
    // Py_CLEAR nulls the slot before releasing, so reentrant code finds it empty and a second pass
    // from dealloc does nothing.
    for (PyObject*& p : slots_of<N>(self).slot) Py_CLEAR(p);
    return 0;
}

template <std::size_t N>
void dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    // Untracked first, so a collection set off by the releases below cannot traverse a
    // half-cleared object.
    PyObject_GC_UnTrack(self);
    clear<N>(self);
    type->tp_free(self);
    // Comes last: tp_free still needs the type, which this may destroy.
    Py_DECREF(type);
}

template <std::size_t N>
constexpr Py_ssize_t offset_of(std::size_t i) {
    // With a 16-byte header and 8-byte pointers, slot 4 (_spin) lies at 16 + 4 * 8 = 48.
    return static_cast<Py_ssize_t>(offsetof(Slots<N>, slot) + i * sizeof(PyObject*));
}

// A base type with N object slots named `names`, bound on the module. The
// interpreter copies the spec, its slots, the member table and the
// documentation into the type; only the names (literals) must outlive it.
template <std::size_t N>
capi::Ref make_type(PyObject* module, const char* name, const char* qualname, const char* doc,
                    const std::array<const char*, N>& names) {
    // The extra zeroed entry ends the table.
    std::array<PyMemberDef, N + 1> members{};
    for (std::size_t i = 0; i < N; ++i)
        members[i] = {names[i], Py_T_OBJECT_EX, offset_of<N>(i), 0, nullptr};
    std::array<PyType_Slot, 6> slots = {{
        {Py_tp_doc, const_cast<char*>(doc)},
        {Py_tp_members, members.data()},
        {Py_tp_traverse, reinterpret_cast<void*>(&traverse<N>)},
        {Py_tp_clear, reinterpret_cast<void*>(&clear<N>)},
        {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<N>)},
        {0, nullptr},
    }};
    PyType_Spec spec = {qualname, static_cast<int>(sizeof(Slots<N>)), 0,
                        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC,
                        slots.data()};
    capi::Ref type = capi::check(PyType_FromModuleAndSpec(module, &spec, nullptr));
    // The module takes its own reference; the caller keeps the returned one.
    capi::check_status(PyModule_AddObjectRef(module, name, type.get()));
    return type;
}

}  // namespace

StateTypes make_state_types(PyObject* module) {
    StateTypes types;
    types.clock = make_type<clock_slots>(module, "ClockCore", "sorvane_table_core.ClockCore",
                                         "Base of the virtual clock: its time.", clock_names);
    types.table = make_type<table_slots>(
        module, "TableCore", "sorvane_table_core.TableCore",
        "Base of the table: its clock, ledger and chips, the chip in hand and the spin "
        "its clock is in.",
        table_names);
    types.ledger =
        make_type<ledger_slots>(module, "LedgerCore", "sorvane_table_core.LedgerCore",
                                "Base of the ledger: the balance and the bets.", ledger_names);
    return types;
}

}  // namespace table_core
