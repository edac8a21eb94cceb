#pragma once
// The eleven boards the main window offers for an app. A section's identity
// is its title, which is also what stored choices and --section hold.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Section { decisions, keywords, discover, ratings, watch, reviews, aso, asa, shots, cpp, ppo };

namespace Sections {

// "Keywords", "Listing", "Apple Ads", …
std::string title(Section section);
// The symbol name of the section's icon ("text.magnifyingglass", …).
std::string icon(Section section);
// The section whose title is exactly `text` (case-sensitive); none otherwise.
std::optional<Section> from(std::string_view text);
// Declaration order.
const std::vector<Section>& all();
// The order of the window's tab groups, used wherever the window lists the
// sections (tab row, menus, stepping).
const std::vector<Section>& tabOrder();

}  // namespace Sections
