/*
 * Sorts a call's positional and keyword arguments into one slot per parameter, and builds the
 * docstring text that carries a function's signature. Positional values go in first, then keywords
 * by name, then the surplus and missing checks run over the same slot array, where null means not
 * yet bound. Each binding failure sets a TypeError and throws PyError, so the slots are complete
 * only on normal return.
 */
#include "function.hpp"

#include <string>

namespace capi {

namespace {

// The Python exception is set before the throw because PyError carries no message of its own; the
// boundary's catch relies on finding it set.
[[noreturn]] void type_error(const std::string& message) {
    PyErr_SetString(PyExc_TypeError, message.c_str());
    throw PyError{};
}

std::string quoted(const char* s) { return std::string("'") + s + "'"; }

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'", as the interpreter lists names.
std::string name_list(std::span<const char* const> names) {
    std::string text;
    const std::size_t n = names.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) text += (n == 2) ? " and " : (i + 1 == n ? ", and " : ", ");
        text += quoted(names[i]);
    }
    return text;
}

std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Index of the parameter named `key`, or -1.
Py_ssize_t find_param(std::span<const char* const> params, PyObject* key) {
    // The comparison needs a str key, which bind_keywords checks first. No match returns -1
    // without setting an exception.
    for (std::size_t i = 0; i < params.size(); ++i)
        if (PyUnicode_CompareWithASCIIString(key, params[i]) == 0)
            return static_cast<Py_ssize_t>(i);
    return -1;
}

void bind_keywords(const char* name, std::span<const char* const> params, PyObject* const* values,
                   PyObject* kwnames, PyObject** out) {
    const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, k);
        if (!PyUnicode_Check(key)) type_error(std::string(name) + "() keywords must be strings");
        const Py_ssize_t i = find_param(params, key);
        if (i < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%S'", name,
                         key);
            throw PyError{};
        }
        // A filled slot means a positional argument or an earlier keyword got there first: for
        // parameters a and b, f(1, a=2) puts 1 in slot 0, then finds slot 0 again for "a".
        if (out[i] != nullptr)
            type_error(std::string(name) + "() got multiple values for argument " +
                       quoted(params[static_cast<std::size_t>(i)]));
        out[i] = values[k];
    }
}

void check_missing(const char* name, std::span<const char* const> params, PyObject** out) {
    // The loop stops once the array is full, which keeps the write in bounds.
    std::array<const char*, 32> missing{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < params.size() && count < missing.size(); ++i)
        if (out[i] == nullptr) missing[count++] = params[i];
    if (count == 0) return;
    type_error(std::string(name) + "() missing " + plural(count, "required positional argument") +
               ": " + name_list(std::span(missing.data(), count)));
}

}  // namespace

void bind_into(const char* name, std::span<const char* const> params, bool keywords,
               PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out) {
    // An empty keyword tuple counts as no keywords, so a position-only function accepts it.
    const bool has_keywords = kwnames != nullptr && PyTuple_GET_SIZE(kwnames) > 0;
    if (!keywords && has_keywords) type_error(std::string(name) + "() takes no keyword arguments");
    const std::size_t npos = static_cast<std::size_t>(nargs);
    // The interpreter fills the positional slots, then the keywords, and only
    // then complains about surplus positional arguments.
    for (std::size_t i = 0; i < params.size(); ++i) out[i] = i < npos ? args[i] : nullptr;
    // Keyword values follow the positional ones in args, so they start at args + nargs.
    if (has_keywords) bind_keywords(name, params, args + nargs, kwnames, out);
    // The verb follows the number given, the noun the number accepted: "takes 0 positional
    // arguments but 1 was given".
    if (npos > params.size())
        type_error(std::string(name) + "() takes " + plural(params.size(), "positional argument") +
                   " but " + std::to_string(npos) + (npos == 1 ? " was" : " were") + " given");
    check_missing(name, params, out);
}

std::string signed_doc(const char* name, std::span<const char* const> params, bool keywords,
                       const char* doc) {
    // The module comes first and by position only, as the interpreter passes
    // it; the parameters after the "/" take keywords, those before it do not.
    std::string text = std::string(name) + "($module";
    if (keywords) text += ", /";
    for (const char* param : params) text += std::string(", ") + param;
    if (!keywords) text += ", /";
    text += ")\n--\n\n";
    if (doc != nullptr) text += doc;
    return text;
}

}  // namespace capi
