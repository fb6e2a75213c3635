/*
 * Loads a JSON settings file, turns one form field into a list of positive floats, and multiplies
 * such a list into the stake factor of a step. The field is first taken as a Python value; if that
 * raises an ordinary exception, its text is split by hand instead. Either path gives a list of raw
 * elements, which a filter then converts and thins out. An empty result is replaced by [2.0], so
 * the list handed out has the last element that factor_of_step repeats.
 */
#include "settings.hpp"

#include "capi/call.hpp"
#include "capi/error_scope.hpp"
#include "capi/names.hpp"
#include "capi/values.hpp"
#include "capi/with_file.hpp"

namespace sorvane {

const char process_sorvane_data_doc[] =
    "Turn the saved form field 'sorvane_progression' into the progression.\n"
    "\n"
    "The field holds the factors by which the stake is multiplied after each\n"
    "loss, as a list such as [37, 2] or as text such as \"37, 2\" (semicolons,\n"
    "and a trailing x or \u00d7 after a factor, are accepted too).\n"
    "The factors are cumulative: the first loss multiplies the stake by 37,\n"
    "the second by 37*2, the third by 37*2*2, and so on, the last factor\n"
    "repeating. Only positive factors are kept; when none is left, or the\n"
    "field is missing, the progression is [2.0].\n";

namespace {

// The field value itself when it is a list or tuple, else a one-element list.
capi::Ref elements_of_value(PyObject* prog_raw) {
    capi::Ref value = capi::Ref::borrow(prog_raw);
    // Text is parsed as a literal: "37, 2" gives a tuple and "37" an int, which is wrapped below,
    // while "37; 2x" raises and sends the caller to elements_of_text.
    if (PyUnicode_Check(prog_raw)) {
        capi::Ref ast = capi::import_module("ast");
        value = capi::call_method(ast.get(), "literal_eval", prog_raw);
    }
    // Copied even when already a list, so that Python code run by a later float conversion cannot
    // resize the list being walked.
    if (PyList_Check(value.get()) || PyTuple_Check(value.get()))
        return capi::check(PySequence_List(value.get()));
    capi::Ref single = capi::new_list();
    capi::append(single.get(), value.get());
    return single;
}

// The field read as text: "37; 2x" gives the pieces "37" and "2".
capi::Ref elements_of_text(PyObject* prog_raw) {
    using capi::call_method;
    using capi::str;
    capi::Ref s = capi::check(PyObject_Str(prog_raw));
    s = call_method(s.get(), "strip");
    // Both spellings are unified before the split, and lower() turns "X" into "x", the only letter
    // that rstrip removes below.
    s = call_method(s.get(), "replace", str(";"), str(","));
    s = call_method(s.get(), "replace", str("\u00d7"), str("x"));
    s = call_method(s.get(), "lower");
    // A list of our own: a str subclass may answer split with anything.
    capi::Ref pieces = capi::check(PySequence_List(call_method(s.get(), "split", str(",")).get()));
    capi::Ref tokens = capi::new_list();
    capi::Ref x = str("x");
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(pieces.get()); ++i) {
        capi::Ref piece = capi::Ref::borrow(PyList_GET_ITEM(pieces.get(), i));
        capi::Ref stripped = call_method(piece.get(), "strip");
        // Drops the empty pieces left by "37,,2" or a trailing comma.
        if (!capi::truth(stripped.get())) continue;
        // A lone "x" becomes an empty string here; float() rejects it later and the item is
        // skipped.
        capi::append(tokens.get(), call_method(stripped.get(), "rstrip", x).get());
    }
    return tokens;
}

// Appends float(item) to `out` when it converts and is above 0; an item whose
// conversion fails with an ordinary exception is skipped.
void keep_if_positive(PyObject* item, PyObject* out) {
    capi::Ref value = capi::Ref::steal(PyNumber_Float(item));
    // NaN fails this comparison just as 0 and negative numbers do.
    if (value && PyFloat_AS_DOUBLE(value.get()) > 0.0 && PyList_Append(out, value.get()) == 0)
        return;
    // Also reached with no error set, when the value was merely not above 0; that item is dropped
    // quietly.
    if (PyErr_Occurred() && !capi::absorb_ordinary_exception()) throw capi::PyError{};
}

}  // namespace

const capi::Signature read_data_from_file_signature{.qualname = "Sorvane.read_data_from_file",
                                                    .keywords = false};

capi::Ref read_data_from_file(PyObject* module, const ReadDataArgs& args) {
    PyObject* file_path = args.file_path;
    capi::Ref os = capi::global(module, "os");
    capi::Ref status = capi::call_method(os.get(), "stat", file_path);
    capi::Ref size = capi::getattr(status.get(), "st_size");
    capi::Ref zero = capi::integer(0);
    // An empty file holds no JSON document and json.load would raise on it, so the size is tested
    // before opening.
    if (capi::compare_identity_first(size.get(), zero.get(), Py_EQ)) return capi::none();
    capi::Ref open = capi::builtin("open");
    capi::Ref file = capi::call(open.get(), file_path, capi::str("r"));
    return capi::with_file(file.get(), [&] {
        capi::Ref json = capi::global(module, "json");
        return capi::call_method(json.get(), "load", file);
    });
}

const capi::Signature process_sorvane_data_signature{
    .qualname = "Sorvane.process_sorvane_data", .keywords = false, .doc = process_sorvane_data_doc};

capi::Ref process_sorvane_data(PyObject*, const ProcessDataArgs& args) {
    PyObject* data = args.data;
    // Stands in for an absent key only. A stored None goes through the filter, fails the float
    // conversion and ends at the [2.0] below.
    capi::Ref fallback_field = capi::check(Py_BuildValue("[i]", 2));
    capi::Ref prog_raw =
        capi::call_method(data, "get", capi::str("sorvane_progression"), fallback_field);
    capi::Ref elements;
    try {
        elements = elements_of_value(prog_raw.get());
    } catch (const capi::PyError&) {
        if (!capi::absorb_ordinary_exception()) throw;
        elements = elements_of_text(prog_raw.get());
    }
    capi::Ref out = capi::new_list();
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(elements.get()); ++i) {
        capi::Ref item = capi::Ref::borrow(PyList_GET_ITEM(elements.get(), i));
        keep_if_positive(item.get(), out.get());
    }
    if (PyList_GET_SIZE(out.get()) == 0) return capi::check(Py_BuildValue("[d]", 2.0));
    return out;
}

capi::Ref factor_of_step(PyObject* prog_list, PyObject* step_idx) {
    capi::Ref zero = capi::integer(0);
    // Tested before the integer conversion, so a step of 0.0 gives 1.0 while 2.5 goes on to raise
    // TypeError.
    if (capi::compare_identity_first(step_idx, zero.get(), Py_LE)) return capi::floating(1.0);
    capi::Ref count = capi::check(PyNumber_Index(step_idx));
    const Py_ssize_t steps = PyLong_AsSsize_t(count.get());
    if (steps == -1 && PyErr_Occurred()) throw capi::PyError{};
    capi::Ref factor = capi::floating(1.0);
    for (Py_ssize_t i = 0; i < steps; ++i) {
        // The list must not be empty, or the index would be -1. For [37.0, 2.0] and step 3 the
        // factor goes 37, 74, 148, the third round reusing the last element.
        const Py_ssize_t size = PyList_GET_SIZE(prog_list);
        capi::Ref mult = capi::Ref::borrow(PyList_GET_ITEM(prog_list, i < size ? i : size - 1));
        factor = capi::check(PyNumber_Multiply(factor.get(), mult.get()));
    }
    return factor;
}

}  // namespace sorvane
