// Public functions: a signature and an implementation make the method-table
// entry of a function that binds its arguments exactly as a plain Python
// `def` of the same shape would (with the interpreter's own TypeError
// wording), hands them to the implementation, and adds the function's
// traceback entry to an exception that leaves it.
//
// The parameters are declared once, in the implementation's arguments
// struct: each name beside the member that receives it, in the order of the
// signature. Every member is bound to exactly one parameter and every name is
// used once, or the struct does not compile.
//
//     // f.hpp: the arguments, the signature and the implementation, declared
//     struct FArgs {
//         PyObject* a;
//         PyObject* b;
//         static consteval auto parameters() {
//             return capi::parameters<FArgs>({{"a", &FArgs::a}, {"b", &FArgs::b}});
//         }
//     };
//     extern const capi::Signature f_signature;
//     capi::Ref f(PyObject* module, const FArgs& args);
//     // f.cpp: the signature and the implementation defined, side by side
//     const capi::Signature f_signature{.qualname = "Mod.f"};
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
#include <string_view>
#include <type_traits>

namespace capi {

// One parameter of a public function whose arguments struct is A: its name
// and the member of A that receives its value.
template <class A>
struct Param {
    const char* name;
    PyObject* A::*member;
};

// The parameters of a function in the order of its signature: positional-or-
// keyword, none with a default.
template <class A, std::size_t N>
using Params = std::array<Param<A>, N>;

// The parameter list of the arguments struct A, checked when it is compiled:
// one PyObject* member of A per parameter, each member bound once, each name
// used once. Called from A's own `static consteval auto parameters()`, where
// A is complete.
template <class A, std::size_t N>
consteval Params<A, N> parameters(const Param<A> (&list)[N]) {
    static_assert(std::is_aggregate_v<A> && std::is_standard_layout_v<A>,
                  "an arguments struct holds its PyObject* members only");
    if (sizeof(A) != N * sizeof(PyObject*))
        throw "every member of the arguments struct must be a parameter";
    for (std::size_t i = 0; i < N; ++i) {
        if (list[i].name == nullptr || list[i].member == nullptr) throw "a parameter without name";
        for (std::size_t j = 0; j < i; ++j) {
            if (list[i].member == list[j].member) throw "a member bound to two parameters";
            if (std::string_view(list[i].name) == list[j].name) throw "a parameter named twice";
        }
    }
    Params<A, N> params{};
    for (std::size_t i = 0; i < N; ++i) params[i] = list[i];
    return params;
}

// The shape of a public function beside its parameters: its qualified name
// (the traceback entry; the part after the last dot is the function's name)
// and its documentation string. With `keywords` false it takes its arguments
// by position only and rejects every keyword. `where` is the file and line
// its traceback entry shows: the place where the signature is written.
struct Signature {
    const char* qualname;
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

namespace detail {

// The arguments type of an implementation `Ref f(PyObject* module, const A&)`.
template <class F>
struct arguments_of;
template <class A>
struct arguments_of<Ref (*)(PyObject*, const A&)> {
    using type = A;
};

// The parameters of the arguments struct A and their names, made once when
// the module is compiled.
template <class A>
inline constexpr auto params_of = A::parameters();

template <class A>
inline constexpr auto names_of = [] {
    std::array<const char*, params_of<A>.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = params_of<A>[i].name;
    return names;
}();

// The arguments of a call to a function of signature `sig`, bound as a
// `def` binds them.
template <class A>
A bind(const Signature& sig, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
    constexpr std::size_t n = params_of<A>.size();
    std::array<PyObject*, n> bound{};
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    if (kwnames == nullptr && nargs == static_cast<Py_ssize_t>(n)) {
        // Every argument by position, as most calls come: nothing to sort out.
        for (std::size_t i = 0; i < n; ++i) bound[i] = args[i];
    } else {
        bind_into(sig.name(), names_of<A>, sig.keywords, args, nargs, kwnames, bound.data());
    }
    A arguments{};
    for (std::size_t i = 0; i < n; ++i) arguments.*(params_of<A>[i].member) = bound[i];
    return arguments;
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
template <const Signature& sig, auto impl>
PyObject* fastcall(PyObject* module, PyObject* const* args, Py_ssize_t nargsf,
                   PyObject* kwnames) noexcept {
    using Arguments = typename detail::arguments_of<decltype(impl)>::type;
    return boundary([&] {
        const Arguments arguments = detail::bind<Arguments>(sig, args, nargsf, kwnames);
        return traced(
            sig.qualname, [&] { return impl(module, arguments); }, sig.where);
    });
}

// The method-table entry of that function (METH_FASTCALL with keywords).
// Its documentation is made once and lives as long as the process, as the
// entry must.
template <const Signature& sig, auto impl>
PyMethodDef def() {
    using Arguments = typename detail::arguments_of<decltype(impl)>::type;
    static const std::string doc =
        signed_doc(sig.name(), detail::names_of<Arguments>, sig.keywords, sig.doc);
    return {sig.name(),
            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fastcall<sig, impl>)),
            METH_FASTCALL | METH_KEYWORDS, doc.c_str()};
}

// The sentinel that ends a method table.
inline constexpr PyMethodDef end_of_functions{nullptr, nullptr, 0, nullptr};

}  // namespace capi
