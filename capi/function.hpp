// Public functions: a signature and an implementation make the method-table
// entry of a function that binds its arguments exactly as a plain Python
// `def` of the same shape would (with the interpreter's own TypeError
// wording), hands them to the implementation, and adds the function's
// traceback entry to an exception that leaves it.
//
//     // f.hpp: its signature and implementation, declared
//     struct FArgs { PyObject* a; PyObject* b; };
//     extern const capi::Signature<2> f_signature;
//     capi::Ref f(PyObject* module, const FArgs& args);
//     // f.cpp: both defined, side by side
//     const capi::Signature<2> f_signature{.qualname = "Mod.f", .params = {"a", "b"}};
//     capi::Ref f(PyObject* module, const FArgs& args) { ... }
//     // module.cpp: one row of the method table
//     PyMethodDef functions[] = {capi::def<f_signature, f>(), ..., capi::end_of_functions};
#pragma once

#include "boundary.hpp"
#include "portability.hpp"
#include "ref.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>

namespace capi {

// The shape of a public function: its qualified name (the traceback entry;
// the part after the last dot is the function's name), its positional-or-
// keyword parameters, none with a default, and its documentation string.
// With `keywords` false it takes its arguments by position only and rejects
// every keyword. `where` is the file and line its traceback entry shows: the
// place where the signature is written.
template <std::size_t N>
struct Signature {
    const char* qualname;
    std::array<const char*, N> params;
    bool keywords = true;
    const char* doc = nullptr;
    SourceLocation where = SourceLocation::current();

    constexpr const char* name() const noexcept {
        const char* last = qualname;
        for (const char* c = qualname; *c != '\0'; ++c)
            if (*c == '.') last = c + 1;
        return last;
    }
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
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    if (kwnames == nullptr && nargs == static_cast<Py_ssize_t>(N)) {
        // Every argument by position, as most calls come: nothing to sort out.
        for (std::size_t i = 0; i < N; ++i) out[i] = args[i];
        return out;
    }
    bind_into(sig.name(), sig.params, sig.keywords, args, nargs, kwnames, out.data());
    return out;
}

namespace detail {

// The arguments type of an implementation `Ref f(PyObject* module, const A&)`.
template <class F>
struct arguments_of;
template <class A>
struct arguments_of<Ref (*)(PyObject*, const A&)> {
    using type = A;
};

// The bound arguments as the implementation takes them: the array itself, or
// a struct with one PyObject* field per parameter, in the signature's order.
template <class A, std::size_t N>
A as_arguments(const std::array<PyObject*, N>& bound) {
    if constexpr (std::is_same_v<A, std::array<PyObject*, N>>) {
        return bound;
    } else {
        static_assert(std::is_aggregate_v<A> && sizeof(A) == N * sizeof(PyObject*),
                      "one PyObject* field per parameter");
        return std::apply([](auto... p) { return A{p...}; }, bound);
    }
}

}  // namespace detail

// The documentation a method-table entry carries: the function's text
// signature, "name($module, /, a, b)\n--\n\n" (or "name($module, a, b, /)"
// for one that takes no keywords), then the documentation string. The
// interpreter reads the signature from it for inspect.signature() and help(),
// and strips it again from __doc__, which stays the documentation string
// alone (None when there is none).
std::string signed_doc(const char* name, std::span<const char* const> params, bool keywords,
                       const char* doc);

// The C entry point of the public function `sig` implemented by `impl`.
template <const auto& sig, auto impl>
PyObject* fastcall(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                   PyObject* kwnames) noexcept {
    using Arguments = typename detail::arguments_of<decltype(impl)>::type;
    return boundary([&] {
        const Arguments arguments =
            detail::as_arguments<Arguments>(bind(sig, args, nargsf, kwnames));
        return traced(
            sig.qualname, [&] { return impl(module, arguments); }, sig.where);
    });
}

// The method-table entry of that function (METH_FASTCALL with keywords).
// Its documentation is made once and lives as long as the process, as the
// entry must.
template <const auto& sig, auto impl>
PyMethodDef def() {
    static const std::string doc = signed_doc(sig.name(), sig.params, sig.keywords, sig.doc);
    return {sig.name(),
            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall<sig, impl>)),
            METH_FASTCALL | METH_KEYWORDS, doc.c_str()};
}

// The sentinel that ends a method table.
inline constexpr PyMethodDef end_of_functions{nullptr, nullptr, 0, nullptr};

}  // namespace capi
