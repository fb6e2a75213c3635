/*
 * Unpacks a value into exactly two references and rounds a number to two decimals. Both take a
 * direct path for exact built-in types and the general Python protocol for the rest, because a
 * subclass may override the iteration or rounding that the direct path bypasses.
 */
#include "operators.hpp"

#include "call.hpp"
#include "names.hpp"
#include "round2.hpp"

namespace capi::py {

std::pair<Ref, Ref> unpack2(PyObject* value) {
    if (PyTuple_CheckExact(value) && PyTuple_GET_SIZE(value) == 2)
        return {Ref::borrow(PyTuple_GET_ITEM(value, 0)), Ref::borrow(PyTuple_GET_ITEM(value, 1))};
    Ref iterator = Ref::steal(PyObject_GetIter(value));
    if (!iterator) {
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %s object",
                         Py_TYPE(value)->tp_name);
        }
        throw PyError{};
    }
    Ref items[2];
    for (int got = 0; got < 2; ++got) {
        items[got] = Ref::steal(PyIter_Next(iterator.get()));
        if (items[got]) continue;
        // PyIter_Next returns null both at the end and on failure; the error indicator tells them
        // apart. For [5] the loop ends here with got == 1.
        if (PyErr_Occurred()) throw PyError{};
        PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 2, got %d)", got);
        throw PyError{};
    }
    Ref extra = Ref::steal(PyIter_Next(iterator.get()));
    if (extra) raise(PyExc_ValueError, "too many values to unpack (expected 2)");
    if (PyErr_Occurred()) throw PyError{};
    return {std::move(items[0]), std::move(items[1])};
}

Ref round2(PyObject* x) {
    if (PyFloat_CheckExact(x))
        return check(PyFloat_FromDouble(capi::round2_double(PyFloat_AS_DOUBLE(x))));
    // A bool is not an exact int, so True goes to the built-in and comes back as 1.
    if (PyLong_CheckExact(x)) return Ref::borrow(x);
    Ref round = builtin("round");
    Ref two = check(PyLong_FromLong(2));
    return call(round.get(), x, two);
}

}  // namespace capi::py
