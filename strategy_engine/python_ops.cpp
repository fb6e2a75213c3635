/*
 * Unpacks a Python value into two owned references, reading an exact 2-tuple directly and driving
 * the iterator protocol for anything else.
 */
#include "python_ops.hpp"

namespace sorvane::py {

std::pair<capi::Ref, capi::Ref> unpack2(PyObject* value) {
    if (PyTuple_CheckExact(value) && PyTuple_GET_SIZE(value) == 2)
        return {capi::Ref::borrow(PyTuple_GET_ITEM(value, 0)),
                capi::Ref::borrow(PyTuple_GET_ITEM(value, 1))};
    capi::Ref iterator = capi::Ref::steal(PyObject_GetIter(value));
    if (!iterator) {
        // Only a TypeError is reworded; whatever else __iter__ raised travels on unchanged.
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %s object",
                         Py_TYPE(value)->tp_name);
        }
        throw capi::PyError{};
    }
    capi::Ref items[2];
    for (int got = 0; got < 2; ++got) {
        items[got] = capi::Ref::steal(PyIter_Next(iterator.get()));
        if (items[got]) continue;
        // PyIter_Next returns null both at exhaustion and on failure, so the error indicator
        // decides; [7] runs out with got == 1.
        if (PyErr_Occurred()) throw capi::PyError{};
        PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 2, got %d)", got);
        throw capi::PyError{};
    }
    // A third fetch has to come back empty: (1, 2, 3) ends here.
    capi::Ref extra = capi::Ref::steal(PyIter_Next(iterator.get()));
    if (extra) capi::raise(PyExc_ValueError, "too many values to unpack (expected 2)");
    if (PyErr_Occurred()) throw capi::PyError{};
    return {std::move(items[0]), std::move(items[1])};
}

}  // namespace sorvane::py
