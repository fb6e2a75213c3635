#include "text_file.hpp"

#include "capi/call.hpp"
#include "capi/error_scope.hpp"
#include "capi/lookup.hpp"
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

// open(path, "w").writelines(lines), closing the file again.
void write_in_place(PyObject* path, PyObject* lines) {
    capi::Ref file = open_file(path, "w");
    capi::with_file(file.get(), [&] { return capi::call_method(file.get(), "writelines", lines); });
}

// os.chown(path, uid, gid); false when the system refuses it to this
// process (PermissionError), which is no error here.
bool chown_if_allowed(PyObject* os, PyObject* path, PyObject* uid, PyObject* gid) {
    try {
        capi::call_method(os, "chown", path, uid, gid);
        return true;
    } catch (const capi::PyError&) {
        if (!PyErr_ExceptionMatches(PyExc_PermissionError)) throw;
        PyErr_Clear();
        return false;
    }
}

// Gives `temp` the owner and group of `target` where the process may: both,
// else the group alone (a user may hand a file to a group of their own),
// else neither. Systems without owners (no os.chown) have nothing to keep.
void copy_owner(PyObject* os, PyObject* target, PyObject* temp) {
    if (!capi::optional_attr(os, capi::name("chown").get())) return;
    capi::Ref wanted = capi::call_method(os, "stat", target);
    capi::Ref made = capi::call_method(os, "stat", temp);
    capi::Ref uid = capi::getattr(wanted.get(), "st_uid"),
              gid = capi::getattr(wanted.get(), "st_gid");
    const bool same_uid =
        capi::compare_identity_first(uid.get(), capi::getattr(made.get(), "st_uid").get(), Py_EQ);
    const bool same_gid =
        capi::compare_identity_first(gid.get(), capi::getattr(made.get(), "st_gid").get(), Py_EQ);
    if (same_uid && same_gid) return;
    if (chown_if_allowed(os, temp, uid.get(), gid.get()) || same_gid) return;
    chown_if_allowed(os, temp, capi::integer(-1).get(), gid.get());
}

// Writes `lines` into `temp` as open(temp, "w").writelines(lines) does, gives
// it the owner, group and permission bits of `target` (the bits last, as a
// change of owner may clear some), and moves it over `target`.
void write_and_move(PyObject* os, PyObject* temp, PyObject* target, PyObject* lines) {
    write_in_place(temp, lines);
    copy_owner(os, target, temp);
    capi::Ref shutil = capi::import_module("shutil");
    capi::call_method(shutil.get(), "copymode", target, temp);
    capi::call_method(os, "replace", temp, target);
}

}  // namespace

capi::Ref resolve_path(PyObject* path) {
    if (PyUnicode_Check(path) || PyBytes_Check(path)) return capi::Ref::borrow(path);
    // The type held while its attributes are looked up: a lookup can run
    // Python code, which may give the object another class.
    capi::Ref type = capi::Ref::borrow(reinterpret_cast<PyObject*>(Py_TYPE(path)));
    if (!capi::optional_attr(type.get(), capi::name("__fspath__").get()))
        return capi::Ref::borrow(path);
    return capi::check(PyOS_FSPath(path));
}

capi::Ref read_lines(PyObject* path) {
    capi::Ref file = open_file(path, "r");
    capi::Ref lines =
        capi::with_file(file.get(), [&] { return capi::call_method(file.get(), "readlines"); });
    return capi::check(PySequence_List(lines.get()));
}

capi::Ref read_text(PyObject* path) {
    capi::Ref file = open_file(path, "r");
    return capi::with_file(file.get(), [&] { return capi::call_method(file.get(), "read"); });
}

void replace_lines(PyObject* path, PyObject* lines) {
    capi::Ref os = capi::import_module("os");
    capi::Ref os_path = capi::getattr(os.get(), "path");
    // A device, a pipe or a socket is never replaced by a regular file: it
    // is written in place, as the plain write does.
    if (!capi::truth(capi::call_method(os_path.get(), "isfile", path).get())) {
        write_in_place(path, lines);
        return;
    }
    check_writable(path);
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
