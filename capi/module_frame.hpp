// The frame shared by both extension modules: two-phase initialisation that
// allows one interpreter per process and one module object, names looked up
// in the module namespace at the moment of use, and public functions that
// bind their arguments like a plain `def`.
#pragma once

#include "binder.hpp"
#include "boundary.hpp"
#include "ref.hpp"

#include <cstdint>

namespace capi {

// What a module remembers for the whole process: the interpreter it was first
// created in and, once its execution succeeded, the module object itself.
struct ModuleFrame {
    const char* name;
    void (*body)(PyObject* module);  // binds the namespace; throws PyError
    std::int64_t interpreter = -1;
    PyObject* module = nullptr;  // strong, kept for the life of the process
};

// The Py_mod_create and Py_mod_exec work of a module.
PyObject* frame_create(ModuleFrame& frame, PyObject* spec) noexcept;
int frame_exec(ModuleFrame& frame, PyObject* module) noexcept;

// `import name` (absolute): the module, a new reference.
Ref import_module(const char* name);

// Imports `name` absolutely and binds it on the module under the same name.
void import_and_bind(PyObject* module, const char* name);

// Binds a new built-in function for `def` on the module; `def` must outlive it.
void bind_function(PyObject* module, PyMethodDef* def);

// A module-level name at the moment of use: the module namespace first, then
// the built-ins; NameError in the interpreter's wording when neither has it.
Ref global(PyObject* module, const char* name);

// One of the interpreter's own built-ins (open, print, round, ...), whatever
// the module namespace holds.
Ref builtin(const char* name);

// `print(text)` through the interpreter's own print.
void print(PyObject* text);

// The method-table entry of a public function of ours (METH_FASTCALL with
// keywords; `F` binds its own arguments through `entry`).
template <auto F>
PyMethodDef fastcall_function(const char* name, const char* doc = nullptr) {
    return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(F)),
            METH_FASTCALL | METH_KEYWORDS, doc};
}

// The module definition for `frame`: no docstring, no per-module state, an
// empty methods table, and the create and exec slots of the frame.
template <ModuleFrame& frame>
PyModuleDef* module_definition() {
    using Create = PyObject* (*)(PyObject*, PyModuleDef*);
    using Exec = int (*)(PyObject*);
    static const Create create = [](PyObject* spec, PyModuleDef*) {
        return frame_create(frame, spec);
    };
    static const Exec exec = [](PyObject* module) { return frame_exec(frame, module); };
    static PyModuleDef_Slot slots[] = {
        {Py_mod_create, reinterpret_cast<void*>(create)},
        {Py_mod_exec, reinterpret_cast<void*>(exec)},
        {0, nullptr},
    };
    static PyMethodDef no_methods[] = {{nullptr, nullptr, 0, nullptr}};
    static PyModuleDef definition = {
        .m_base = PyModuleDef_HEAD_INIT,
        .m_name = frame.name,
        .m_doc = nullptr,
        .m_size = 0,
        .m_methods = no_methods,
        .m_slots = slots,
        .m_traverse = nullptr,
        .m_clear = nullptr,
        .m_free = nullptr,
    };
    return &definition;
}

// The body of a public function: binds the arguments, then runs `impl` with
// the module and the bound arguments; an exception leaving `impl` gains the
// traceback entry `qualname`.
template <std::size_t N, class Impl>
PyObject* entry(const Signature<N>& sig, const char* qualname, PyObject* module,
                PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames, Impl&& impl,
                const Where where = Where::here()) noexcept {
    return boundary([&] {
        const std::array<PyObject*, N> bound = bind(sig, args, nargsf, kwnames);
        return traced(qualname, [&] { return impl(module, bound); }, where);
    });
}

}  // namespace capi
