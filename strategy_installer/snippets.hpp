// The texts that the installer adds to the host's page and script, and the
// anchors after which it adds them. Their blanks and line breaks are a file
// format: the host's page and script must come out exactly so.
#pragma once

#include "capi/ref.hpp"

#include <cstddef>

namespace plenvik {

constexpr std::size_t snippet_count = 4;

// Snippet `n` (1 to 4), bound on the module as code1 to code4.
capi::Ref snippet(std::size_t n);

// The anchor text of the insertion of snippet `n` (1 to 4).
capi::Ref anchor(std::size_t n);

}  // namespace plenvik
