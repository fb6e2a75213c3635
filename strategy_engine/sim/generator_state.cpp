/*
 * Decides whether a `random` namespace still draws the way the standard library does, and copies
 * Mersenne Twister state between a generator object and an MtState. standard_generator goes from
 * the module's randint to the instance it is bound to, then checks the function, the class, the
 * instance and the index helper; a failed check gives an empty Ref. load_state and store_state
 * throw instead. Draws made natively on the loaded state reach the Python object only through
 * store_state.
 */
#include "generator_state.hpp"

#include "capi/call.hpp"
#include "capi/lookup.hpp"
#include "capi/names.hpp"
#include "capi/values.hpp"

namespace sorvane {

namespace {

using capi::peek_item;

// A module from sys.modules, strong, or empty (absent, or the lookup failed);
// never raises.
capi::Ref peek_module(const char* name) {
    PyObject* m = PyImport_GetModule(capi::str(name).get());
    if (m == nullptr) PyErr_Clear();
    return capi::Ref::steal(m);
}

// Reads the name from the code object, not from the function's own __qualname__, which can be
// assigned freely. A code object without co_qualname counts as no match. The argument must already
// be known to be a function.
bool has_qualname(PyObject* function, const char* qualname) {
    PyObject* code = PyFunction_GetCode(function);
    PyObject* name = PyObject_GetAttr(code, capi::name("co_qualname").get());
    if (name == nullptr) {
        PyErr_Clear();
        return false;
    }
    const bool same =
        PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, qualname) == 0;
    Py_DECREF(name);
    return same;
}

// `f` is the function that random.py defines under `qualname`: a plain
// function whose globals are the random module's own namespace.
bool is_standard_function(PyObject* f, PyObject* random_dict, const char* qualname) {
    return f != nullptr && PyFunction_Check(f) && PyFunction_GetGlobals(f) == random_dict &&
           has_qualname(f, qualname);
}

// randrange(start, stop=None, step=1): the defaults that randint relies on.
bool has_standard_defaults(PyObject* randrange) {
    // randint(0, 36) calls randrange(0, 37) and leaves step to its default, so a changed default
    // would change the draws. The tuple has to be (None, 1), with an exact int as the step.
    PyObject* defaults = PyFunction_GetDefaults(randrange);
    if (defaults == nullptr || !PyTuple_Check(defaults) || PyTuple_GET_SIZE(defaults) != 2)
        return false;
    PyObject* step = PyTuple_GET_ITEM(defaults, 1);
    int overflow = 0;
    return PyTuple_GET_ITEM(defaults, 0) == Py_None && PyLong_CheckExact(step) &&
           PyLong_AsLongAndOverflow(step, &overflow) == 1 && overflow == 0;
}

// The class dict and the instance dict hold none of the names that the
// standard randint looks up on `self`, other than the standard ones.
bool class_is_standard(PyTypeObject* cls, PyObject* c_random, PyObject* random_dict) {
    // With an MRO of exactly this class, the C base and object, no further class can supply a
    // method; a plain `type` metaclass and the generic attribute lookup leave no hook to redirect
    // one.
    PyObject* mro = cls->tp_mro;
    if (Py_TYPE(cls) != &PyType_Type || mro == nullptr || PyTuple_GET_SIZE(mro) != 3 ||
        PyTuple_GET_ITEM(mro, 1) != c_random ||
        PyTuple_GET_ITEM(mro, 2) != reinterpret_cast<PyObject*>(&PyBaseObject_Type))
        return false;
    PyObject* dict = cls->tp_dict;
    if (dict == nullptr || cls->tp_getattro != PyObject_GenericGetAttr) return false;
    PyObject* randrange = peek_item(dict, "randrange");
    // getrandbits must be missing from this dict, so that the lookup on `self` falls through to
    // the C base.
    return is_standard_function(randrange, random_dict, "Random.randrange") &&
           has_standard_defaults(randrange) &&
           is_standard_function(peek_item(dict, "_randbelow"), random_dict,
                                "Random._randbelow_with_getrandbits") &&
           peek_item(dict, "getrandbits") == nullptr;
}

// Functions on a class are shadowed by instance attributes of the same name, so one entry here
// would be enough to change what randint calls. PyObject_GenericGetDict returns a new reference,
// hence the release on the way out.
bool instance_is_plain(PyObject* generator) {
    PyObject* dict = PyObject_GenericGetDict(generator, nullptr);
    if (dict == nullptr) {
        PyErr_Clear();
        return false;
    }
    const bool plain = PyDict_CheckExact(dict) && peek_item(dict, "randrange") == nullptr &&
                       peek_item(dict, "_randbelow") == nullptr &&
                       peek_item(dict, "getrandbits") == nullptr;
    Py_DECREF(dict);
    return plain;
}

bool index_is_standard(PyObject* random_dict) {
    capi::Ref op = peek_module("_operator");
    // The null test comes first because two missing entries would otherwise compare equal.
    return op && peek_item(random_dict, "_index") != nullptr &&
           peek_item(random_dict, "_index") == peek_item(PyModule_GetDict(op.get()), "index");
}

capi::Ref c_random_type() {
    capi::Ref c_module = peek_module("_random");
    if (!c_module) return {};
    return capi::Ref::borrow(peek_item(PyModule_GetDict(c_module.get()), "Random"));
}

}  // namespace

capi::Ref standard_generator(PyObject* rnd) {
    if (!PyModule_CheckExact(rnd)) return {};
    // Held, not borrowed: looking a module up below can run Python code.
    const capi::Ref method = capi::Ref::borrow(peek_item(PyModule_GetDict(rnd), "randint"));
    if (!method || !PyMethod_Check(method.get())) return {};
    capi::Ref random_module = peek_module("random");
    capi::Ref c_random = c_random_type();
    if (!random_module || !PyModule_Check(random_module.get()) || !c_random) return {};
    PyObject* random_dict = PyModule_GetDict(random_module.get());
    const capi::Ref cls = capi::Ref::borrow(peek_item(random_dict, "Random"));
    capi::Ref generator = capi::Ref::borrow(PyMethod_GET_SELF(method.get()));
    // The exact type is required: a subclass such as SystemRandom may draw from another source.
    if (!cls || !PyType_Check(cls.get()) ||
        !Py_IS_TYPE(generator.get(), reinterpret_cast<PyTypeObject*>(cls.get())))
        return {};
    const bool standard =
        is_standard_function(PyMethod_GET_FUNCTION(method.get()), random_dict, "Random.randint") &&
        class_is_standard(reinterpret_cast<PyTypeObject*>(cls.get()), c_random.get(),
                          random_dict) &&
        instance_is_plain(generator.get()) && index_is_standard(random_dict);
    return standard ? generator : capi::Ref{};
}

namespace {

// Taken from the C type and called with the generator as argument, because Random.getstate in
// Python wraps the words in a tuple with a version and gauss_next, while the C method gives the
// flat tuple that load_state expects.
capi::Ref c_method(const char* name) {
    capi::Ref type = c_random_type();
    if (!type) capi::raise(PyExc_RuntimeError, "the _random module is not loaded");
    return capi::getattr(type.get(), name);
}

}  // namespace

void load_state(PyObject* generator, MtState& mt) {
    capi::Ref state = capi::call(c_method("getstate").get(), generator);
    // 624 words and the index make 625 entries.
    if (!PyTuple_Check(state.get()) || PyTuple_GET_SIZE(state.get()) != MtState::word_count + 1)
        capi::raise(PyExc_ValueError, "unexpected generator state");
    for (Py_ssize_t k = 0; k < MtState::word_count; ++k) {
        const unsigned long word = PyLong_AsUnsignedLong(PyTuple_GET_ITEM(state.get(), k));
        // Where unsigned long has 32 bits, 0xffffffff is also a valid word, so the value alone
        // does not prove an error. A throw from here on leaves `mt` partly overwritten.
        if (word == static_cast<unsigned long>(-1) && PyErr_Occurred()) throw capi::PyError{};
        mt.words[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(word);
    }
    const long index = PyLong_AsLong(PyTuple_GET_ITEM(state.get(), MtState::word_count));
    if (index == -1 && PyErr_Occurred()) throw capi::PyError{};
    // 624 is allowed and means that every word is used up, so a twist comes before the next draw.
    if (index < 0 || index > MtState::word_count) capi::raise(PyExc_ValueError, "invalid state");
    mt.index = static_cast<int>(index);
}

void store_state(PyObject* generator, const MtState& mt) {
    capi::Ref state = capi::check(PyTuple_New(MtState::word_count + 1));
    // PyTuple_SET_ITEM takes over the reference, hence release(). If a conversion throws midway,
    // the slots still null are harmless when the tuple is freed.
    for (Py_ssize_t k = 0; k < MtState::word_count; ++k)
        PyTuple_SET_ITEM(
            state.get(), k,
            capi::check(PyLong_FromUnsignedLong(mt.words[static_cast<std::size_t>(k)])).release());
    PyTuple_SET_ITEM(state.get(), MtState::word_count, capi::integer(mt.index).release());
    // The C setstate replaces the words and the index only; a gauss_next kept on the Python object
    // stays as it was.
    capi::call(c_method("setstate").get(), generator, state);
}

}  // namespace sorvane
