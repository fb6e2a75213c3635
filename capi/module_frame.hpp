// The module lifecycle shared by the extension modules: two-phase
// initialisation that allows one interpreter per process and one module
// object, the module state that holds the names the module interns once,
// and the binding of the namespace.
#pragma once

#include "names.hpp"
#include "ref.hpp"

#include <cstdint>
#include <new>
#include <span>
#include <type_traits>

namespace capi {

// What the interpreter keeps for a module object (its module state): the
// names interned when the module executes. A module extends it with plain
// data of its own.
struct ModuleState {
    bool live = false;  // constructed; the interpreter hands out zeroed memory
    NameTable names;
    // References a module keeps beside its names, visited and dropped with
    // them by the garbage collector's slots; null when it keeps none.
    int (*traverse_own)(const ModuleState& state, visitproc visit, void* arg) = nullptr;
    void (*clear_own)(ModuleState& state) noexcept = nullptr;
};

// What a module remembers for the whole process: the interpreter it was first
// created in and, once its execution succeeded, the module object itself.
struct ModuleFrame {
    const char* name;
    void (*body)(PyObject* module);      // binds the namespace; throws PyError
    std::span<const char* const> names;  // the module's own, interned at exec
    std::int64_t interpreter = -1;
    PyObject* module = nullptr;    // strong, kept for the life of the process
    ModuleState* state = nullptr;  // the state in use
};

// The Py_mod_create and Py_mod_exec work of a module. `make_state` builds the
// module's state in the interpreter's memory for it; `drop_state` ends one.
PyObject* frame_create(ModuleFrame& frame, PyObject* spec) noexcept;
int frame_exec(ModuleFrame& frame, PyObject* module, ModuleState* (*make_state)(void*),
               void (*drop_state)(ModuleState*)) noexcept;
void frame_free(ModuleFrame& frame, ModuleState* state, void (*drop_state)(ModuleState*)) noexcept;

// Imports `name` absolutely and binds it on the module under the same name.
void import_and_bind(PyObject* module, const char* name);

// Binds a new built-in function for each entry of `table` (up to its
// sentinel) on the module, in order; the table must outlive the functions.
void bind_functions(PyObject* module, PyMethodDef* table);

// The state of a module whose definition came from module_definition<.., S>.
template <class S>
S& module_state(PyObject* module) noexcept {
    return *static_cast<S*>(PyModule_GetState(module));
}

// The module definition for `frame`: no docstring, the state S (a
// ModuleState), no methods in the definition itself (the frame binds them
// after the imports, in the namespace's order), and the create and exec slots
// of the frame.
template <ModuleFrame& frame, class S = ModuleState>
PyModuleDef* module_definition() {
    static_assert(std::is_base_of_v<ModuleState, S>);
    using Create = PyObject* (*)(PyObject*, PyModuleDef*);
    using Exec = int (*)(PyObject*);
    static constexpr auto make = [](void* memory) -> ModuleState* { return new (memory) S{}; };
    static constexpr auto drop = [](ModuleState* state) { static_cast<S*>(state)->~S(); };
    static const Create create = [](PyObject* spec, PyModuleDef*) {
        return frame_create(frame, spec);
    };
    static const Exec exec = [](PyObject* module) { return frame_exec(frame, module, make, drop); };
    static PyModuleDef_Slot slots[] = {
        {Py_mod_create, reinterpret_cast<void*>(create)},
        {Py_mod_exec, reinterpret_cast<void*>(exec)},
        {0, nullptr},
    };
    static PyModuleDef definition = {
        .m_base = PyModuleDef_HEAD_INIT,
        .m_name = frame.name,
        .m_doc = nullptr,
        .m_size = sizeof(S),
        .m_methods = nullptr,
        .m_slots = slots,
        .m_traverse =
            [](PyObject* module, visitproc visit, void* arg) {
                const auto* state = static_cast<const ModuleState*>(PyModule_GetState(module));
                if (state == nullptr || !state->live) return 0;
                if (const int rc = state->names.traverse(visit, arg)) return rc;
                return state->traverse_own != nullptr ? state->traverse_own(*state, visit, arg) : 0;
            },
        .m_clear =
            [](PyObject* module) {
                auto* state = static_cast<ModuleState*>(PyModule_GetState(module));
                if (state == nullptr || !state->live) return 0;
                if (state->clear_own != nullptr) state->clear_own(*state);
                state->names.clear();
                return 0;
            },
        .m_free =
            [](void* module) {
                auto* state =
                    static_cast<ModuleState*>(PyModule_GetState(static_cast<PyObject*>(module)));
                frame_free(frame, state, drop);
            },
    };
    return &definition;
}

}  // namespace capi
