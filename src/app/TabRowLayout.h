#pragma once
// The tab row's choices, without widgets: which of its five width variants
// fits, its padding, whether it carries the keyword controls and their date,
// and the items of the menu of all sections.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/Section.h"
#include "app/SectionTabs.h"

namespace TabRow {

// The variants, widest first; the last scrolls and never needs to fit.
enum class Variant { allTitles, selectedTitle, selectedCompact, iconsCompact, scrolling };

struct VariantShape {
    TabLabels labels;
    bool compactControls;
};

// The four fixed variants in the order they are tried.
const std::vector<Variant>& fixedVariants();
// Label mode and controls of a variant (the scrolling one: icons, compact).
VariantShape shape(Variant variant);
// The first fixed variant whose natural width (given in the order of
// fixedVariants()) fits into `available`; else the scrolling variant.
Variant choose(const std::vector<double>& naturalWidths, double available);

// Horizontal padding for a board width: 16 below 760, else 22.
double padding(double boardWidth);
// The keyword controls stand in the row only for Keywords with a bridge.
bool showsControls(Section section, bool hasBridge);
// The last-check date only in the full controls of a wide row.
bool showsDate(bool compactControls, double boardWidth);

// Spacing of the fixed variants and of the scrolling one, and the
// scrolling strip's trailing room and where its fade begins.
constexpr double kRowSpacing = 10;
constexpr double kScrollSpacing = 6;
constexpr double kScrollTrailing = 24;
constexpr double kFadeFrom = 0.86;
constexpr double kMinHeight = 48;

struct MenuItem {
    Section section;
    std::string text;  // "Reviews (3)"
    bool checked = false;
    bool operator==(const MenuItem&) const = default;
};

// One item per offered section, in order; a positive badge adds its count.
std::vector<MenuItem> menuItems(const std::vector<Section>& allowed, const std::map<Section, std::int64_t>& badges,
                                Section current);
// "All sections, <title> selected".
std::string menuAccessible(Section current);

}  // namespace TabRow
