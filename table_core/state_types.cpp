#include "state_types.hpp"

#include "capi/names.hpp"

namespace table_core {

namespace {

template <std::size_t N>
int traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(Py_TYPE(self));
    for (PyObject* p : slots_of<N>(self).slot) Py_VISIT(p);
    return 0;
}

template <std::size_t N>
int clear(PyObject* self) {
    for (PyObject*& p : slots_of<N>(self).slot) Py_CLEAR(p);
    return 0;
}

template <std::size_t N>
void dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject_GC_UnTrack(self);
    clear<N>(self);
    type->tp_free(self);
    Py_DECREF(type);
}

template <std::size_t N>
constexpr Py_ssize_t offset_of(std::size_t i) {
    return static_cast<Py_ssize_t>(offsetof(Slots<N>, slot) + i * sizeof(PyObject*));
}

template <std::size_t N>
struct TypeTable {
    std::array<PyMemberDef, N + 1> members;
    std::array<PyType_Slot, 6> slots;
    PyType_Spec spec;
};

template <std::size_t N>
TypeTable<N>& type_table(const char* qualname, const char* doc,
                         const std::array<const char*, N>& names) {
    static TypeTable<N> table = [&] {
        TypeTable<N> t{};
        for (std::size_t i = 0; i < N; ++i)
            t.members[i] = {names[i], Py_T_OBJECT_EX, offset_of<N>(i), 0, nullptr};
        t.members[N] = {nullptr, 0, 0, 0, nullptr};
        return t;
    }();
    table.slots = {{
        {Py_tp_doc, const_cast<char*>(doc)},
        {Py_tp_members, table.members.data()},
        {Py_tp_traverse, reinterpret_cast<void*>(&traverse<N>)},
        {Py_tp_clear, reinterpret_cast<void*>(&clear<N>)},
        {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc<N>)},
        {0, nullptr},
    }};
    table.spec = {qualname, static_cast<int>(sizeof(Slots<N>)), 0,
                  Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC,
                  table.slots.data()};
    return table;
}

template <std::size_t N>
capi::Ref make_type(PyObject* module, const char* name, const char* qualname, const char* doc,
                    const std::array<const char*, N>& names) {
    TypeTable<N>& table = type_table<N>(qualname, doc, names);
    capi::Ref type = capi::check(PyType_FromModuleAndSpec(module, &table.spec, nullptr));
    capi::check_status(PyModule_AddObjectRef(module, name, type.get()));
    return type;
}

}  // namespace

StateTypes make_state_types(PyObject* module) {
    StateTypes types;
    types.clock = make_type<clock_slots>(module, "ClockCore", "sorvane_table_core.ClockCore",
                                         "Base of the virtual clock: its time.", {"now"});
    types.table = make_type<table_slots>(
        module, "TableCore", "sorvane_table_core.TableCore",
        "Base of the table: its clock, ledger and chips, the chip in hand and the spin "
        "its clock is in.",
        {"clock", "ledger", "chips", "selected", "_spin", "_in_hand", "_takes_until", "_closes"});
    types.ledger = make_type<ledger_slots>(module, "LedgerCore", "sorvane_table_core.LedgerCore",
                                           "Base of the ledger: the balance and the bets.",
                                           {"balance", "on_table", "_limits"});
    return types;
}

}  // namespace table_core
