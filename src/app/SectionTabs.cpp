/*
 * Decides the tab bar's content from one fixed table of groups. The offered sections are filtered
 * through that table into the groups to draw, and each section then becomes a tab under the label
 * mode that fits the width. Apart from the constant tables nothing is kept between calls, so the
 * same inputs give the same bar.
 */
#include "app/SectionTabs.h"

#include <algorithm>
#include <array>

namespace TabGroups {
namespace {

struct Entry {
    TabGroup group;
    const char* title;
    std::vector<Section> members;
};

// Built on first use and kept until the program ends, which is why members() can hand out
// references into it.
const std::array<Entry, 3>& entries() {
    static const std::array<Entry, 3> list{{
        {TabGroup::search, "Keywords", {Section::keywords, Section::discover, Section::watch, Section::ratings}},
        {TabGroup::page, "Store page", {Section::aso, Section::shots, Section::cpp, Section::ppo}},
        {TabGroup::act, "Act", {Section::asa, Section::decisions, Section::reviews}},
    }};
    return list;
}

// The enum value is the index, so the rows above must stay in the order of TabGroup.
const Entry& entry(TabGroup group) { return entries()[std::size_t(group)]; }

}  // namespace

std::string title(TabGroup group) { return entry(group).title; }

std::optional<TabGroup> from(std::string_view text) {
    for (const Entry& e : entries())
        if (text == e.title) return e.group;
    return std::nullopt;
}

const std::vector<TabGroup>& all() {
    static const std::vector<TabGroup> list{TabGroup::search, TabGroup::page, TabGroup::act};
    return list;
}

const std::vector<Section>& members(TabGroup group) { return entry(group).members; }

}  // namespace TabGroups

namespace SectionTabs {

std::vector<Group> groupsShown(const std::vector<Section>& allowed) {
    std::vector<Group> out;
    for (TabGroup group : TabGroups::all()) {
        Group shown{group, {}};
        // Walking the group's members rather than the offered list fixes the tab order and ignores
        // duplicates. Offered reviews, keywords, the result is search with keywords, then act with
        // reviews; page is dropped.
        for (Section member : TabGroups::members(group))
            if (std::find(allowed.begin(), allowed.end(), member) != allowed.end()) shown.sections.push_back(member);
        if (!shown.sections.empty()) out.push_back(std::move(shown));
    }
    return out;
}

bool showsHeaders(const std::vector<Group>& groups) { return groups.size() >= 2; }

double groupSpacing(TabLabels labels) { return labels == TabLabels::all ? 14 : 8; }

Tab tab(Section section, std::optional<Section> current, TabLabels labels,
        const std::map<Section, std::int64_t>& badges) {
    Tab out{section, Sections::title(section)};
    // An empty current compares unequal to every section, so no tab is selected.
    out.selected = current == section;
    out.showsTitle = labels == TabLabels::all || (labels == TabLabels::selected && out.selected);
    auto found = badges.find(section);
    // Zero and negative counts end as 0, which also keeps the waiting text out of the help and
    // spoken label.
    out.badge = found != badges.end() && found->second > 0 ? found->second : 0;
    out.badgeRole = section == Section::reviews ? BadgeRole::review : BadgeRole::bad;
    if (out.badge > 0) {
        std::string count = std::to_string(out.badge);
        out.help = out.title + " · " + count + " waiting";
        out.accessible = out.title + ", " + count + " waiting";
    } else {
        out.help = out.accessible = out.title;
    }
    return out;
}

std::size_t firstFitting(const std::vector<double>& naturalWidths, double available) {
    for (std::size_t i = 0; i < naturalWidths.size(); ++i)
        if (naturalWidths[i] <= available) return i;
    return naturalWidths.empty() ? 0 : naturalWidths.size() - 1;
}

// Both lists must keep the same order, as the index found in the widths picks the mode. Widths
// 900, 500 and 300 with 600 available give index 1, selected; with 200 nothing fits and the last,
// none, is used.
TabLabels labelsFor(double allWidth, double selectedWidth, double noneWidth, double available) {
    static const TabLabels order[] = {TabLabels::all, TabLabels::selected, TabLabels::none};
    return order[firstFitting({allWidth, selectedWidth, noneWidth}, available)];
}

}  // namespace SectionTabs
