#pragma once
// What the section tab bar shows, decided without widgets: the tab groups and
// which of them a list of offered sections fills, the facts of one tab (title
// shown, selected, badge, help and spoken texts) and the label mode that fits
// a width.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Section.h"

// The three labelled groups of tabs, in the bar's order.
enum class TabGroup { search, page, act };

namespace TabGroups {

// "Keywords", "Store page", "Act".
std::string title(TabGroup group);
// The group whose title is exactly `text`; none otherwise.
std::optional<TabGroup> from(std::string_view text);
const std::vector<TabGroup>& all();
// The group's sections in tab order.
const std::vector<Section>& members(TabGroup group);

}  // namespace TabGroups

// How much text the tabs carry: every title, the current tab's only, none.
enum class TabLabels { all, selected, none };

namespace SectionTabs {

struct Group {
    TabGroup group;
    std::vector<Section> sections;
    bool operator==(const Group&) const = default;
};

// Colour of a badge's capsule.
enum class BadgeRole { review, bad };

struct Tab {
    Section section;
    std::string title;
    bool selected = false;
    bool showsTitle = false;
    std::int64_t badge = 0;  // 0: no badge
    BadgeRole badgeRole = BadgeRole::bad;
    std::string help;        // tooltip
    std::string accessible;  // spoken label
};

// Each group in order with those of its members that `allowed` holds;
// groups left empty are dropped.
std::vector<Group> groupsShown(const std::vector<Section>& allowed);
// Headers are drawn only when two or more groups are shown.
bool showsHeaders(const std::vector<Group>& groups);
// Points between groups for a label mode: 14 with all titles, else 8.
double groupSpacing(TabLabels labels);
// One tab for the current section (none when nothing is current) and badges
// (a missing or non-positive count shows no badge).
Tab tab(Section section, std::optional<Section> current, TabLabels labels,
        const std::map<Section, std::int64_t>& badges);

// Index of the first natural width that fits into `available`; the last
// when none fits, as the narrowest rendering is shown anyway.
std::size_t firstFitting(const std::vector<double>& naturalWidths, double available);
// The label mode of the first of all, selected, none that fits.
TabLabels labelsFor(double allWidth, double selectedWidth, double noneWidth, double available);

}  // namespace SectionTabs
