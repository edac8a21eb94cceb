#pragma once
// Countries by ISO 3166-1 alpha-2 code: the list of codes and their English
// names (as "en_US" names the region), built once per process so searches
// never ask ICU per keystroke.

#include <string>
#include <string_view>
#include <vector>

namespace Countries {

// Every two-letter code ICU knows, lower-case, in ICU's order.
const std::vector<std::string>& codes();

// The English name of a code in any case ("de" → "Germany"); the upper-cased
// code when there is no name for it.
std::string name(std::string_view code);

// Search rule of the country pickers: `query` (already lower-cased and
// trimmed) is empty, equals the code, or is part of the lower-cased name.
bool matches(std::string_view code, std::string_view query);

}  // namespace Countries
