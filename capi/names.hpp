// Names and lookups: the attribute and global names a module uses, interned
// once when it executes and kept in its state; module-level names looked up
// at the moment of use; the interpreter's own built-ins and modules.
#pragma once

#include "ref.hpp"

#include <span>
#include <string_view>
#include <unordered_map>

namespace capi {

// The interned names of one module. Owns a reference to each.
class NameTable {
public:
    NameTable() = default;
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;
    ~NameTable() { clear(); }

    // Interns every text of `texts`, which must outlive the table.
    void intern(std::span<const char* const> texts);

    // The interned name for `text`, borrowed; null when it is not listed.
    PyObject* find(std::string_view text) const noexcept;

    int traverse(visitproc visit, void* arg) const;
    void clear() noexcept;

private:
    std::unordered_map<std::string_view, PyObject*> names_;
};

// Makes `table` the one that name() consults (null: none). The module frame
// sets it to the table in the state of its one module object.
void use_names(const NameTable* table) noexcept;

// `text` as an interned str, as the interpreter's own names are: the
// module's interned name, or one interned now for a text it does not list.
// (The interpreter's attribute cache keeps a reference to each name it
// looked up; a fresh string made for every lookup would stay alive there.)
Ref name(const char* text);

Ref getattr(PyObject* o, const char* attribute);
void setattr(PyObject* o, const char* attribute, PyObject* value);

// `import name` (absolute): the module, a new reference.
Ref import_module(const char* module_name);

// A module-level name at the moment of use: the module namespace first, then
// the built-ins; NameError in the interpreter's wording when neither has it.
Ref global(PyObject* module, const char* global_name);

// One of the interpreter's own built-ins (open, print, round, ...), whatever
// the module namespace holds.
Ref builtin(const char* builtin_name);

// `print(text)` through the interpreter's own print.
void print(PyObject* text);

}  // namespace capi
