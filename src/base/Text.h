#pragma once
// Unicode-aware text helpers shared by the engine: UTF-8 repair, case
// mapping and white space, never byte-wise.

#include <string>
#include <string_view>
#include <vector>

namespace Text {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);
// Unicode default (root locale) full case mapping.
std::string lower(const std::string& text);
std::string upper(const std::string& text);
// Pieces between runs of Unicode white space; no empty pieces.
std::vector<std::string> splitWhitespace(const std::string& text);
// Without Unicode white space and line breaks at both ends.
std::string trim(const std::string& text);
// NFC form, for comparing texts by canonical equivalence.
std::string canonical(const std::string& text);
std::string join(const std::vector<std::string>& pieces, const std::string& separator);
// "16 MiB" for whole mebibytes, else "8000 bytes": a size limit in a message.
std::string sizeText(std::size_t bytes);
// User-perceived characters (grapheme clusters), after UTF-8 repair.
std::size_t graphemes(const std::string& text);
// The first `count` grapheme clusters, as valid UTF-8.
std::string prefixGraphemes(const std::string& text, std::size_t count);

}  // namespace Text
