#include "module_frame.hpp"

#include "boundary.hpp"
#include "error_scope.hpp"
#include "lookup.hpp"
#include "values.hpp"

#include <string>

namespace capi {

namespace {

// The names that this layer itself looks up: the attributes of the import's
// ModuleSpec, the module attributes they are copied to, and the built-ins it
// calls.
constexpr const char* frame_names[] = {
    "name",       "loader",   "origin",      "parent",   "submodule_search_locations",
    "__loader__", "__file__", "__package__", "__path__", "builtins",
    "print",      "round",
};

std::int64_t current_interpreter() { return PyInterpreterState_GetID(PyInterpreterState_Get()); }

// Copies the ModuleSpec's `<from>` to `module.<to>`; a missing one is skipped.
void copy_spec_attr(PyObject* spec, PyObject* module, const char* from, const char* to,
                    bool skip_none) {
    const Ref value = optional_attr(spec, name(from).get());
    if (!value || (skip_none && value.get() == Py_None)) return;
    setattr(module, to, value.get());
}

Ref new_module_from_spec(PyObject* spec) {
    Ref module_name = getattr(spec, "name");
    Ref module = check(PyModule_NewObject(module_name.get()));
    copy_spec_attr(spec, module.get(), "loader", "__loader__", false);
    copy_spec_attr(spec, module.get(), "origin", "__file__", false);
    copy_spec_attr(spec, module.get(), "parent", "__package__", false);
    copy_spec_attr(spec, module.get(), "submodule_search_locations", "__path__", true);
    return module;
}

// Sets __builtins__ and registers the module in sys.modules unless an entry
// is there already; tells whether it registered it.
bool prepare_namespace(const char* module_name, PyObject* module) {
    PyObject* dict = PyModule_GetDict(module);
    check_status(PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins()));
    PyObject* modules = PyImport_GetModuleDict();
    Ref key = str(module_name);
    if (optional_item(modules, key.get())) return false;
    check_status(PyDict_SetItem(modules, key.get(), module));
    return true;
}

// Drops a partly built module from sys.modules, keeping the error that is set
// (the import's own error is the one to report).
void forget_module(const char* module_name, PyObject* module) {
    keeping_error([&] {
        PyObject* modules = PyImport_GetModuleDict();
        Ref key = str(module_name);
        if (optional_item(modules, key.get()).get() == module)
            check_status(PyDict_DelItem(modules, key.get()));
    });
}

// A live state in `memory` with the frame's names interned. If interning
// fails the state stays live, partly filled: the module's memory owns it, and
// the module's free slot ends it as any other.
ModuleState* new_state(ModuleFrame& frame, void* memory, ModuleState* (*make_state)(void*)) {
    ModuleState* state = make_state(memory);
    state->live = true;
    state->names.intern(frame_names);
    state->names.intern(frame.names);
    return state;
}

// A repeated import of the module object in use. The interpreter gives a
// module that the create slot returned again a new, zeroed state and lets go
// of the old one: the state in use is made again there, and the old one is
// released and freed as the module's own deallocation would.
int renew_state(ModuleFrame& frame, PyObject* module, ModuleState* (*make_state)(void*),
                void (*drop_state)(ModuleState*)) noexcept {
    void* memory = PyModule_GetState(module);
    if (memory == frame.state) return 0;
    ModuleState* old = frame.state;
    try {
        frame.state = new_state(frame, memory, make_state);
    } catch (...) {
        frame.state = old;
        set_error_from_exception();
        return -1;
    }
    use_names(&frame.state->names);
    if (old != nullptr) {
        drop_state(old);
        PyMem_Free(old);
    }
    return 0;
}

}  // namespace

PyObject* frame_create(ModuleFrame& frame, PyObject* spec) noexcept {
    return boundary([&] {
        const std::int64_t here = current_interpreter();
        if (frame.interpreter >= 0 && frame.interpreter != here)
            raise(PyExc_ImportError,
                  "Interpreter change detected - this module can only be loaded into one "
                  "interpreter per process.");
        frame.interpreter = here;
        if (frame.module != nullptr) return Ref::borrow(frame.module);
        return new_module_from_spec(spec);
    });
}

int frame_exec(ModuleFrame& frame, PyObject* module, ModuleState* (*make_state)(void*),
               void (*drop_state)(ModuleState*)) noexcept {
    // A repeated import runs nothing of the module's own.
    if (frame.module == module) return renew_state(frame, module, make_state, drop_state);
    if (frame.module != nullptr) {
        const std::string message = std::string("Module '") + frame.name +
                                    "' has already been imported. Re-initialisation is not "
                                    "supported.";
        PyErr_SetString(PyExc_RuntimeError, message.c_str());
        return -1;
    }
    bool registered = false;
    try {
        ModuleState* state = new_state(frame, PyModule_GetState(module), make_state);
        frame.state = state;
        use_names(&state->names);
        registered = prepare_namespace(frame.name, module);
        frame.body(module);
    } catch (...) {
        set_error_from_exception();
        if (registered) forget_module(frame.name, module);
        return -1;
    }
    frame.module = Py_NewRef(module);
    return 0;
}

void frame_free(ModuleFrame& frame, ModuleState* state, void (*drop_state)(ModuleState*)) noexcept {
    if (state == nullptr || !state->live) return;
    if (frame.state == state) {
        use_names(nullptr);
        frame.state = nullptr;
    }
    drop_state(state);
}

void import_and_bind(PyObject* module, const char* module_name) {
    Ref imported = import_module(module_name);
    check_status(PyModule_AddObjectRef(module, module_name, imported.get()));
}

void bind_functions(PyObject* module, PyMethodDef* table) {
    Ref module_name = check(PyModule_GetNameObject(module));
    for (PyMethodDef* def = table; def->ml_name != nullptr; ++def) {
        Ref function = check(PyCFunction_NewEx(def, module, module_name.get()));
        check_status(PyModule_AddObjectRef(module, def->ml_name, function.get()));
    }
}

}  // namespace capi
