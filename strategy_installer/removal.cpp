/*
 * Removes marked blocks from a text file by scanning it line by line and counting how often an
 * opening and a closing text occur. The two public functions differ only in that pair of texts;
 * both hand their arguments to delete_blocks, which asks starts_block where a block begins and
 * depth_change how far each line moves the nesting. Lines outside the blocks are collected in a
 * new list, and the file is written only after the whole scan has succeeded, so an error on the
 * way leaves it as it was.
 */
#include "removal.hpp"

#include "capi/values.hpp"
#include "text_file.hpp"

namespace plenvik {

const char delete_blocks_from_html_file_doc[] =
    "\n"
    "    Removes all blocks of code in an HTML file starting with any marker in start_markers\n"
    "    until the corresponding closing tag.\n"
    "    \n"
    "    :param file_path: Path to the HTML file.\n"
    "    :param start_markers: List of start markers that signify the beginning of a block to "
    "remove.\n"
    "    ";

const char delete_blocks_from_js_file_doc[] =
    "\n"
    "    Removes all blocks of code in a file starting with any marker in start_markers until the "
    "next closing brace.\n"
    "    \n"
    "    :param file_path: Path to the JavaScript file.\n"
    "    :param start_markers: List of start markers that signify the beginning of a block to "
    "remove.\n"
    "    ";

namespace {

// The texts whose occurrences open and close one level of nesting.
struct Nesting {
    const char* opening;
    const char* closing;
};

// The opening text stops before the `>` so that a tag with attributes, such as `<div
// class="row">`, is counted too.
constexpr Nesting div_elements{"<div", "</div>"};
constexpr Nesting braces{"{", "}"};

// `any(marker in line for marker in markers)`: a fresh iteration of `markers`
// that stops at the first marker found in the line.
bool starts_block(PyObject* markers, PyObject* line) {
    // Iteration starts anew for each line of the file, so `markers` must be something that can be
    // iterated repeatedly, such as a list; a generator would be used up early in the scan.
    capi::Ref iterator = capi::check(PyObject_GetIter(markers));
    while (capi::Ref marker = capi::Ref::steal(PyIter_Next(iterator.get()))) {
        if (capi::check_status(PySequence_Contains(line, marker.get())) != 0) return true;
    }
    // PyIter_Next returns null both at the end and on failure; only the pending exception tells
    // the two apart.
    if (PyErr_Occurred()) throw capi::PyError{};
    return false;
}

// Occurrences of `opening` minus those of `closing` in the line, as the
// string method `count` counts them.
Py_ssize_t depth_change(PyObject* line, PyObject* opening, PyObject* closing) {
    // The count is -1 with an exception set on failure, so each result is tested before the
    // subtraction. A line such as `</div><div>` gives 1 - 1 = 0.
    const Py_ssize_t opened = PyUnicode_Count(line, opening, 0, PY_SSIZE_T_MAX);
    if (opened < 0) throw capi::PyError{};
    const Py_ssize_t closed = PyUnicode_Count(line, closing, 0, PY_SSIZE_T_MAX);
    if (closed < 0) throw capi::PyError{};
    return opened - closed;
}

capi::Ref delete_blocks(const Nesting& nesting, PyObject* given_path, PyObject* markers) {
    capi::Ref resolved = resolve_path(given_path);
    PyObject* path = resolved.get();
    capi::Ref lines = read_lines(path);
    capi::Ref opening = capi::str(nesting.opening);
    capi::Ref closing = capi::str(nesting.closing);
    capi::Ref out = capi::new_list();
    bool in_block = false;
    // The sum over a file of per-line counts stays far inside 64 bits.
    Py_ssize_t depth = 0;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(lines.get()); ++i) {
        capi::Ref line = capi::Ref::borrow(PyList_GET_ITEM(lines.get(), i));
        // The markers are tested inside an open block as well, and a hit restarts the count at
        // this line, so depth covers the nesting since the latest marked line.
        if (starts_block(markers, line.get())) {
            in_block = true;
            depth = 0;
        }
        if (in_block) {
            depth += depth_change(line.get(), opening.get(), closing.get());
            // The closing line is dropped with its block. Depths for `<div id="a">`, `<p>x</p>`,
            // `</div>` run 1, 1, 0, and all three lines go. A marked line that opens nothing stays
            // at 0 and is removed alone.
            if (depth <= 0) in_block = false;
            continue;
        }
        capi::append(out.get(), line.get());
    }
    replace_lines(path, out.get());
    return capi::none();
}

}  // namespace

const capi::Signature delete_blocks_from_html_file_signature{
    .qualname = "Plenvik.delete_blocks_from_html_file", .doc = delete_blocks_from_html_file_doc};

capi::Ref delete_blocks_from_html_file(PyObject*, const RemovalArgs& args) {
    return delete_blocks(div_elements, args.file_path, args.start_markers);
}

const capi::Signature delete_blocks_from_js_file_signature{
    .qualname = "Plenvik.delete_blocks_from_js_file", .doc = delete_blocks_from_js_file_doc};

// A line like `} else {` nets 0, so a block that stands at depth 2 there continues through it.
capi::Ref delete_blocks_from_js_file(PyObject*, const RemovalArgs& args) {
    return delete_blocks(braces, args.file_path, args.start_markers);
}

}  // namespace plenvik
