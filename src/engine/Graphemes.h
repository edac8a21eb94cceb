#pragma once
// Cutting text at user-perceived characters (grapheme clusters), never
// inside one.

#include <cstddef>
#include <string>

namespace Engine {

// The first `count` user-perceived characters of the text.
std::string prefixGraphemes(const std::string& text, std::size_t count);

}  // namespace Engine
