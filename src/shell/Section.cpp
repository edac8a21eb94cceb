/*
 * Maps a section to its title and icon through one constant table, and reads a title back by
 * scanning the same table. all() is built once from that table, while tabOrder() is a separate
 * hand-written list, so a new section must be added to both.
 */
#include "shell/Section.h"

#include <array>

namespace Sections {
namespace {

struct Entry {
    Section section;
    const char* title;
    const char* icon;
};

// The row order is what all() returns, so it has to follow the enum. The size is fixed: a twelfth
// row needs 11 raised, and a missing row would leave a zeroed entry with a null title.
constexpr std::array<Entry, 11> kEntries{{
    {Section::decisions, "Decisions", "checkmark.circle"},
    {Section::keywords, "Keywords", "text.magnifyingglass"},
    {Section::discover, "Discover", "sparkle.magnifyingglass"},
    {Section::ratings, "Ratings", "star.leadinghalf.filled"},
    {Section::watch, "Watch", "binoculars"},
    {Section::reviews, "Reviews", "text.bubble"},
    {Section::aso, "Listing", "character.textbox"},
    {Section::asa, "Apple Ads", "megaphone"},
    {Section::shots, "Screenshots", "photo.on.rectangle"},
    {Section::cpp, "CPP", "rectangle.stack"},
    {Section::ppo, "PPO", "flask"},
}};

const Entry& entry(Section section) {
    for (const Entry& e : kEntries)
        if (e.section == section) return e;
    return kEntries[1];  // unreachable: every case has an entry
}

}  // namespace

std::string title(Section section) { return entry(section).title; }

std::string icon(Section section) { return entry(section).icon; }

// Titles are compared whole, so "Listing" gives aso, while "listing" and "aso" give none.
std::optional<Section> from(std::string_view text) {
    for (const Entry& e : kEntries)
        if (text == e.title) return e.section;
    return std::nullopt;
}

const std::vector<Section>& all() {
    static const std::vector<Section> list = [] {
        std::vector<Section> out;
        for (const Entry& e : kEntries) out.push_back(e.section);
        return out;
    }();
    return list;
}

const std::vector<Section>& tabOrder() {
    static const std::vector<Section> list{Section::keywords, Section::discover, Section::watch,
                                           Section::ratings,  Section::aso,      Section::shots,
                                           Section::cpp,      Section::ppo,      Section::asa,
                                           Section::decisions, Section::reviews};
    return list;
}

}  // namespace Sections
