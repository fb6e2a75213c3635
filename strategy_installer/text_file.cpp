#include "text_file.hpp"

#include "capi/call.hpp"
#include "capi/error_scope.hpp"
#include "capi/names.hpp"
#include "capi/values.hpp"
#include "capi/with_file.hpp"

namespace plenvik {

namespace {

capi::Ref open_file(PyObject* path, const char* mode) {
    capi::Ref open = capi::builtin("open");
    return capi::call(open.get(), path, capi::str(mode));
}

// Fails exactly where opening `path` for writing in place would, for a file
// we may not write or a path that is not a file, and changes nothing.
void check_writable(PyObject* path) {
    capi::Ref file = open_file(path, "r+b");
    capi::with_file(file.get(), [] { return capi::none(); });
}

// Writes `lines` into `temp` as open(temp, "w").writelines(lines) does, gives
// it the permission bits of `target`, and moves it over `target`.
void write_and_move(PyObject* os, PyObject* temp, PyObject* target, PyObject* lines) {
    capi::Ref file = open_file(temp, "w");
    capi::with_file(file.get(), [&] { return capi::call_method(file.get(), "writelines", lines); });
    capi::Ref shutil = capi::import_module("shutil");
    capi::call_method(shutil.get(), "copymode", target, temp);
    capi::call_method(os, "replace", temp, target);
}

}  // namespace

capi::Ref read_lines(PyObject* path) {
    capi::Ref file = open_file(path, "r");
    capi::Ref lines = capi::with_file(file.get(), [&] { return capi::call_method(file.get(), "readlines"); });
    return capi::check(PySequence_List(lines.get()));
}

capi::Ref read_text(PyObject* path) {
    capi::Ref file = open_file(path, "r");
    return capi::with_file(file.get(), [&] { return capi::call_method(file.get(), "read"); });
}

void replace_lines(PyObject* path, PyObject* lines) {
    check_writable(path);
    capi::Ref os = capi::import_module("os");
    capi::Ref os_path = capi::getattr(os.get(), "path");
    // The file a link points to is the one to replace, as writing through the
    // link would have changed it; the temporary file goes beside it so that
    // the move stays within one file system.
    capi::Ref target = capi::call_method(os_path.get(), "realpath", path);
    capi::Ref folder = capi::call_method(os_path.get(), "dirname", target);
    capi::Ref tempfile = capi::import_module("tempfile");
    capi::Ref made = capi::call_method(tempfile.get(), "mkstemp", Py_None, Py_None, folder);
    capi::Ref fd = capi::check(PySequence_GetItem(made.get(), 0));
    capi::Ref temp = capi::check(PySequence_GetItem(made.get(), 1));
    try {
        capi::call_method(os.get(), "close", fd);
        write_and_move(os.get(), temp.get(), target.get(), lines);
    } catch (const capi::PyError&) {
        capi::keeping_error([&] { capi::call_method(os.get(), "remove", temp); });
        throw;
    }
}

}  // namespace plenvik
