// Binds vectorcall arguments to the parameters of a public function exactly as
// a plain Python `def` of the same shape would, with the interpreter's own
// TypeError wording.
#pragma once

#include "ref.hpp"

#include <array>
#include <cstddef>
#include <span>

namespace capi {

// The shape of a public function: its name and its positional-or-keyword
// parameters, none with a default. With `keywords` false the function takes
// its arguments by position only and rejects every keyword.
template <std::size_t N>
struct Signature {
    const char* name;
    std::array<const char*, N> params;
    bool keywords = true;
};

// Fills `out` (one slot per parameter) with borrowed references into `args`,
// which the caller keeps alive for the whole call; throws PyError on a
// binding error.
void bind_into(const char* name, std::span<const char* const> params, bool keywords,
               PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out);

template <std::size_t N>
std::array<PyObject*, N> bind(const Signature<N>& sig, PyObject* const* args, Py_ssize_t nargsf,
                              PyObject* kwnames) {
    std::array<PyObject*, N> out{};
    bind_into(sig.name, sig.params, sig.keywords, args, PyVectorcall_NARGS(nargsf), kwnames,
              out.data());
    return out;
}

}  // namespace capi
