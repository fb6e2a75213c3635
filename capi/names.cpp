/*
 * Turns C strings into interned Python str keys and uses them to reach attributes, modules and
 * globals. name() asks the table last given to use_names() and interns on the spot when there is
 * no table or it lacks the text; the other lookups build on it. The table pointer is borrowed, so
 * it has to be replaced or set to null before that table is destroyed.
 */
#include "names.hpp"

#include "call.hpp"
#include "lookup.hpp"

namespace capi {

namespace {

const NameTable* active_table = nullptr;

}  // namespace

void NameTable::intern(std::span<const char* const> texts) {
    for (const char* text : texts) {
        // A repeated text is skipped before interning: emplace would refuse the duplicate key and
        // the new reference would leak.
        if (names_.contains(text)) continue;
        PyObject* interned = PyUnicode_InternFromString(text);
        if (interned == nullptr) throw PyError{};
        names_.emplace(text, interned);
    }
}

PyObject* NameTable::find(std::string_view text) const noexcept {
    const auto found = names_.find(text);
    return found == names_.end() ? nullptr : found->second;
}

int NameTable::traverse(visitproc visit, void* arg) const {
    // Py_VISIT returns from this function at the first nonzero result of `visit`.
    for (const auto& entry : names_) Py_VISIT(entry.second);
    return 0;
}

void NameTable::clear() noexcept {
    for (auto& entry : names_) Py_DECREF(entry.second);
    names_.clear();
}

void use_names(const NameTable* table) noexcept { active_table = table; }

Ref name(const char* text) {
    if (active_table != nullptr) {
        if (PyObject* found = active_table->find(text)) return Ref::borrow(found);
    }
    return check(PyUnicode_InternFromString(text));
}

Ref getattr(PyObject* o, const char* attribute) {
    return check(PyObject_GetAttr(o, name(attribute).get()));
}

void setattr(PyObject* o, const char* attribute, PyObject* value) {
    check_status(PyObject_SetAttr(o, name(attribute).get(), value));
}

Ref import_module(const char* module_name) {
    // With a null fromlist, a dotted name such as "os.path" yields the top package, os.
    return check(
        PyImport_ImportModuleLevelObject(name(module_name).get(), nullptr, nullptr, nullptr, 0));
}

Ref global(PyObject* module, const char* global_name) {
    const Ref key = name(global_name);
    if (Ref found = optional_item(PyModule_GetDict(module), key.get())) return found;
    const Ref builtins = import_module("builtins");
    if (Ref found = optional_item(PyModule_GetDict(builtins.get()), key.get())) return found;
    PyErr_Format(PyExc_NameError, "name '%s' is not defined", global_name);
    throw PyError{};
}

Ref builtin(const char* builtin_name) {
    const Ref builtins = import_module("builtins");
    return getattr(builtins.get(), builtin_name);
}

void print(PyObject* text) { call(builtin("print").get(), text); }

}  // namespace capi
