/*
 * Decides how the tab row looks from plain numbers and values, with no widget involved. The widths
 * measured for the fixed variants go through choose, and shape turns its answer into a label mode
 * and a controls size.
 */
#include "app/TabRowLayout.h"

namespace TabRow {

const std::vector<Variant>& fixedVariants() {
    // The order is a contract: choose pairs each width with the entry at the same index.
    static const std::vector<Variant> list{Variant::allTitles, Variant::selectedTitle, Variant::selectedCompact,
                                           Variant::iconsCompact};
    return list;
}

VariantShape shape(Variant variant) {
    switch (variant) {
        case Variant::allTitles: return {TabLabels::all, false};
        case Variant::selectedTitle: return {TabLabels::selected, false};
        case Variant::selectedCompact: return {TabLabels::selected, true};
        case Variant::iconsCompact:
        case Variant::scrolling: return {TabLabels::none, true};
    }
    return {TabLabels::none, true};
}

Variant choose(const std::vector<double>& naturalWidths, double available) {
    const auto& fixed = fixedVariants();
    // With widths 900, 700, 500, 300 and 600 available, index 2 fits first and gives
    // selectedCompact. An exact fit counts, and an empty list gives scrolling.
    for (std::size_t i = 0; i < naturalWidths.size() && i < fixed.size(); ++i)
        if (naturalWidths[i] <= available) return fixed[i];
    return Variant::scrolling;
}

double padding(double boardWidth) { return boardWidth < 760 ? 16 : 22; }

bool showsControls(Section section, bool hasBridge) { return section == Section::keywords && hasBridge; }

bool showsDate(bool compactControls, double boardWidth) { return !compactControls && boardWidth >= 760; }

std::vector<MenuItem> menuItems(const std::vector<Section>& allowed, const std::map<Section, std::int64_t>& badges,
                                Section current) {
    std::vector<MenuItem> out;
    for (Section section : allowed) {
        MenuItem item{section, Sections::title(section), section == current};
        auto found = badges.find(section);
        // A missing, zero or negative badge leaves the bare title.
        if (found != badges.end() && found->second > 0) item.text += " (" + std::to_string(found->second) + ")";
        out.push_back(std::move(item));
    }
    return out;
}

std::string menuAccessible(Section current) { return "All sections, " + Sections::title(current) + " selected"; }

}  // namespace TabRow
