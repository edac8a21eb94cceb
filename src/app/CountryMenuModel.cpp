/*
 * Turns the feed's rows and the typed text into a CountryListing, which list() builds afresh on
 * each call. The listing's own methods answer from that snapshot alone. down() and up() return a
 * new cursor without storing it, so a caller has to keep it or hand it to list().
 */
#include "app/CountryMenuModel.h"

#include <algorithm>

#include "base/Countries.h"
#include "base/Text.h"

namespace {
constexpr std::size_t kShown = 10;
}

std::string CountryListing::moreLine() const {
    if (filtered.size() <= shown.size()) return {};
    return std::to_string(filtered.size() - shown.size()) + " more, keep typing";
}

std::string CountryListing::emptyText() const {
    if (!shown.empty()) return {};
    return total == 0 ? "No countries tracked yet" : "No country matches";
}

// The size becomes an int before 1 is taken off, so an empty list gives -1, raised to 0, instead
// of a huge unsigned number. With 10 rows shown, cursor 9 stays at 9.
int CountryListing::down() const { return std::min(cursor + 1, std::max(int(shown.size()) - 1, 0)); }

int CountryListing::up() const { return std::max(cursor - 1, 0); }

std::optional<std::string> CountryListing::picked() const {
    if (cursor < 0 || std::size_t(cursor) >= shown.size()) return std::nullopt;
    return shown[std::size_t(cursor)].cc;
}

namespace CountryMenuModel {

std::string query(const std::string& text) {
    std::string lowered = Text::lower(text);
    std::size_t begin = lowered.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    std::size_t end = lowered.find_last_not_of(" \t");
    return lowered.substr(begin, end - begin + 1);
}

CountryListing list(const std::vector<CountryRow>& rows, const std::string& text, int cursor) {
    CountryListing listing;
    listing.total = rows.size();
    const std::string q = query(text);
    for (const CountryRow& row : rows) {
        if (Countries::matches(row.cc, q)) listing.filtered.push_back(row);
        // Taken before filtering, so bars scaled by this maximum keep their length while a search
        // narrows the rows.
        listing.kwMax = std::max(listing.kwMax, double(row.keywords));
    }
    const std::size_t count = std::min(listing.filtered.size(), kShown);
    listing.shown.assign(listing.filtered.begin(), listing.filtered.begin() + std::ptrdiff_t(count));
    // std::clamp needs a low bound no higher than the high one, hence the separate case for no
    // rows.
    listing.cursor = listing.shown.empty() ? 0 : std::clamp(cursor, 0, int(listing.shown.size()) - 1);
    return listing;
}

int openingCursor(const std::vector<CountryRow>& rows, const std::string& cc) {
    auto at = std::find_if(rows.begin(), rows.end(), [&](const CountryRow& row) { return row.cc == cc; });
    if (at == rows.end()) return 0;
    return int(std::min<std::ptrdiff_t>(at - rows.begin(), kShown - 1));
}

CountryRowFacts row(const CountryRow& row, double kwMax) {
    const std::int64_t top10 = row.top10.value_or(0);
    CountryRowFacts facts;
    facts.name = Countries::name(row.cc);
    // A row with 50 keywords against a maximum of 200 gets 40 * 50 / 200 = 10 points; a negative
    // count draws no bar.
    facts.barWidth = kwMax > 0 ? 40.0 * double(std::max<std::int64_t>(row.keywords, 0)) / kwMax : 0;
    facts.ringFraction = row.keywords > 0 ? double(top10) / double(row.keywords) : 0;
    const std::string keywords = std::to_string(row.keywords), top = std::to_string(top10);
    facts.tooltip = facts.name + " · " + keywords + " keywords, " + top + " in the top 10";
    facts.ringTooltip = top + " of " + keywords + " keywords in the top 10";
    return facts;
}

}  // namespace CountryMenuModel
