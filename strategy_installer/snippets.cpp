/*
 * Turns the interpreter-free installer texts into Python strings.
 */
#include "snippets.hpp"

#include "capi/values.hpp"
#include "snippet_text.hpp"

namespace plenvik {

capi::Ref snippet(std::size_t n) { return capi::str(snippet_text(n)); }

// Any `n` outside 1 to 3 yields anchor 4.
capi::Ref anchor(std::size_t n) { return capi::str(anchor_text(n)); }

}  // namespace plenvik
