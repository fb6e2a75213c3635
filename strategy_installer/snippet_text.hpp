// The texts of the installer's snippets and of their anchors, as plain
// strings: their blanks and line feeds are a file format (snippets.hpp), and
// they need no interpreter, so a native program can check them too.
#pragma once

#include <cstddef>
#include <string>

namespace plenvik {

// Snippet `n` (1 to 4): lines that each end in a single line feed.
std::string snippet_text(std::size_t n);

// The anchor text of the insertion of snippet `n` (1 to 4).
std::string anchor_text(std::size_t n);

}  // namespace plenvik
