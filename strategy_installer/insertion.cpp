#include "insertion.hpp"

#include "capi/call.hpp"
#include "capi/error_scope.hpp"
#include "capi/names.hpp"
#include "capi/values.hpp"
#include "text_file.hpp"

namespace plenvik {

namespace {

// How many lines after the anchor are copied before the text, and whether the
// anchor line loses its line break.
struct Placement {
    Py_ssize_t copied_lines;
    bool strip_anchor_break;
};

constexpr Placement after_line{0, true};
constexpr Placement after_two_lines{1, false};
constexpr Placement after_three_lines{3, false};

bool contains(PyObject* line, PyObject* text) {
    return capi::check_status(PySequence_Contains(line, text)) != 0;
}

// `line.rstrip("\n")` when the line ends with a line break, else the line.
capi::Ref without_break(PyObject* line) {
    capi::Ref newline = capi::str("\n");
    capi::Ref ends = capi::call_method(line, "endswith", newline);
    if (!capi::truth(ends.get())) return capi::Ref::borrow(line);
    return capi::call_method(line, "rstrip", newline);
}

// The anchor line at index `i` has just been appended to `out`: applies the
// placement and appends `code`.
void insert_at_anchor(const Placement& how, PyObject* lines, Py_ssize_t i, PyObject* out,
                      PyObject* code) {
    if (how.strip_anchor_break) {
        const Py_ssize_t last = PyList_GET_SIZE(out) - 1;
        capi::Ref anchor = capi::Ref::borrow(PyList_GET_ITEM(out, last));
        capi::Ref stripped = without_break(anchor.get());
        capi::check_status(PyList_SetItem(out, last, stripped.release()));
    }
    // Fewer following lines than the placement copies: none are copied.
    if (i + how.copied_lines < PyList_GET_SIZE(lines)) {
        for (Py_ssize_t k = 1; k <= how.copied_lines; ++k)
            capi::append(out, PyList_GET_ITEM(lines, i + k));
    }
    capi::append(out, code);
}

// "Target line '" + target + "' not found in file. Code not added.", with
// Python's `+`, so a non-string anchor fails as it would there.
void report_not_found(PyObject* target) {
    capi::Ref head = capi::check(PyNumber_Add(capi::str("Target line '").get(), target));
    capi::Ref message = capi::check(
        PyNumber_Add(head.get(), capi::str("' not found in file. Code not added.").get()));
    capi::print(message.get());
}

void insert_code(const Placement& how, PyObject* given_path, PyObject* code, PyObject* target) {
    capi::Ref resolved = resolve_path(given_path);
    PyObject* path = resolved.get();
    capi::Ref lines = read_lines(path);
    capi::Ref out = capi::new_list();
    bool found = false;
    // The list is ours and its size is re-read on every round.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(lines.get()); ++i) {
        capi::Ref line = capi::Ref::borrow(PyList_GET_ITEM(lines.get(), i));
        capi::append(out.get(), line.get());
        if (contains(line.get(), target) && !found) {
            insert_at_anchor(how, lines.get(), i, out.get(), code);
            found = true;
        }
    }
    if (!found) return report_not_found(target);
    replace_lines(path, out.get());
}

// Prints "An error occurred: " and the text of the set exception, which must
// be of the Exception family; clears it. An error while reporting propagates
// with the reported exception as its context, as in an `except` block.
void report_error() {
    const capi::Ref error = capi::Ref::steal(PyErr_GetRaisedException());
    try {
        capi::Ref text = capi::check(PyObject_Str(error.get()));
        capi::Ref prefix = capi::str("An error occurred: ");
        capi::print(capi::check(PyUnicode_Concat(prefix.get(), text.get())).get());
    } catch (const capi::PyError&) {
        capi::chain_context(Py_XNewRef(error.get()));
        throw;
    }
}

capi::Ref guarded_insert(const Placement& how, const InsertionArgs& args) {
    try {
        insert_code(how, args.file_path, args.code_to_add, args.target_line);
    } catch (const capi::PyError&) {
        if (!PyErr_ExceptionMatches(PyExc_Exception)) throw;
        report_error();
    }
    return capi::none();
}

}  // namespace

const capi::Signature add_code_after_line_signature{.qualname = "Plenvik.add_code_after_line"};

capi::Ref add_code_after_line(PyObject*, const InsertionArgs& args) {
    return guarded_insert(after_line, args);
}

const capi::Signature add_code_after_two_lines_signature{.qualname =
                                                             "Plenvik.add_code_after_two_lines"};

capi::Ref add_code_after_two_lines(PyObject*, const InsertionArgs& args) {
    return guarded_insert(after_two_lines, args);
}

const capi::Signature add_code_after_three_lines_signature{
    .qualname = "Plenvik.add_code_after_three_lines"};

capi::Ref add_code_after_three_lines(PyObject*, const InsertionArgs& args) {
    return guarded_insert(after_three_lines, args);
}

}  // namespace plenvik
