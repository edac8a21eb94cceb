#pragma once
// Keyword candidates from listing texts (names, subtitles): words per
// segment, runs of one to three words, and word pairs. Pure functions.

#include <set>
#include <string>
#include <vector>

namespace Engine {

// Function words that may not begin or end a candidate.
const std::set<std::string>& stopWords();
// The lower-cased text cut at separators into segments, each a list of words;
// single letters are dropped, single digits kept. Empty segments stay.
std::vector<std::vector<std::string>> titleWords(const std::string& text);
// Distinct runs of one to three neighbouring words within a segment, without
// stop words at either end and without all-digit runs.
std::vector<std::string> grams(const std::string& text);
// The grams plus every ordered pair of the text's distinct content words, sorted.
std::vector<std::string> phrases(const std::string& text);
// True when the text is not empty and every scalar is a decimal digit.
bool digits(const std::string& text);

}  // namespace Engine
