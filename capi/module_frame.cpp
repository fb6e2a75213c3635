#include "module_frame.hpp"

#include "call.hpp"
#include "values.hpp"

#include <string>

namespace capi {

namespace {

std::int64_t current_interpreter() { return PyInterpreterState_GetID(PyInterpreterState_Get()); }

// Copies `spec.<from>` to `module.<to>`; a missing spec attribute is skipped.
void copy_spec_attr(PyObject* spec, PyObject* module, const char* from, const char* to,
                    bool skip_none) {
    Ref owned = Ref::steal(PyObject_GetAttrString(spec, from));
    if (!owned) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PyError{};
        PyErr_Clear();
        return;
    }
    if (skip_none && owned.get() == Py_None) return;
    setattr(module, to, owned.get());
}

Ref new_module_from_spec(PyObject* spec) {
    Ref name = getattr(spec, "name");
    Ref module = check(PyModule_NewObject(name.get()));
    copy_spec_attr(spec, module.get(), "loader", "__loader__", false);
    copy_spec_attr(spec, module.get(), "origin", "__file__", false);
    copy_spec_attr(spec, module.get(), "parent", "__package__", false);
    copy_spec_attr(spec, module.get(), "submodule_search_locations", "__path__", true);
    return module;
}

// Sets __builtins__ and registers the module in sys.modules unless an entry
// is there already; tells whether it registered it.
bool prepare_namespace(const char* name, PyObject* module) {
    PyObject* dict = PyModule_GetDict(module);
    check_status(PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins()));
    PyObject* modules = PyImport_GetModuleDict();
    Ref key = str(name);
    if (PyDict_GetItemWithError(modules, key.get()) != nullptr) return false;
    if (PyErr_Occurred()) throw PyError{};
    check_status(PyDict_SetItem(modules, key.get(), module));
    return true;
}

// Drops a partly built module from sys.modules, keeping the error that is set.
void forget_module(const char* name, PyObject* module) {
    PyObject* exc = PyErr_GetRaisedException();
    PyObject* modules = PyImport_GetModuleDict();
    PyObject* key = PyUnicode_FromString(name);
    if (key != nullptr && PyDict_GetItemWithError(modules, key) == module)
        (void)PyDict_DelItem(modules, key);
    Py_XDECREF(key);
    PyErr_Clear();  // the import's own error is the one to report
    PyErr_SetRaisedException(exc);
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

int frame_exec(ModuleFrame& frame, PyObject* module) noexcept {
    if (frame.module == module) return 0;  // a repeated import runs nothing
    if (frame.module != nullptr) {
        const std::string message = std::string("Module '") + frame.name +
                                    "' has already been imported. Re-initialisation is not "
                                    "supported.";
        PyErr_SetString(PyExc_RuntimeError, message.c_str());
        return -1;
    }
    bool registered = false;
    try {
        registered = prepare_namespace(frame.name, module);
        frame.body(module);
    } catch (const PyError&) {
        if (registered) forget_module(frame.name, module);
        return -1;
    }
    frame.module = Py_NewRef(module);
    return 0;
}

Ref import_module(const char* name) {
    return check(PyImport_ImportModuleLevel(name, nullptr, nullptr, nullptr, 0));
}

void import_and_bind(PyObject* module, const char* name) {
    Ref imported = import_module(name);
    check_status(PyModule_AddObjectRef(module, name, imported.get()));
}

void bind_function(PyObject* module, PyMethodDef* def) {
    Ref module_name = check(PyModule_GetNameObject(module));
    Ref function = check(PyCFunction_NewEx(def, module, module_name.get()));
    check_status(PyModule_AddObjectRef(module, def->ml_name, function.get()));
}

Ref global(PyObject* module, const char* name) {
    Ref key = str(name);
    PyObject* found = PyDict_GetItemWithError(PyModule_GetDict(module), key.get());
    if (found != nullptr) return Ref::borrow(found);
    if (PyErr_Occurred()) throw PyError{};
    Ref builtins = import_module("builtins");
    found = PyDict_GetItemWithError(PyModule_GetDict(builtins.get()), key.get());
    if (found != nullptr) return Ref::borrow(found);
    if (PyErr_Occurred()) throw PyError{};
    PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
    throw PyError{};
}

Ref builtin(const char* name) {
    Ref builtins = import_module("builtins");
    return getattr(builtins.get(), name);
}

void print(PyObject* text) { call(builtin("print").get(), text); }

}  // namespace capi
