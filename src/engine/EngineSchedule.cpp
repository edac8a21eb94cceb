// The due-keyword schedule: daily while a keyword matters, weekly otherwise,
// and on one weekday picked by the keyword's CRC in between.

#include <array>
#include <ctime>

#include "base/Clock.h"
#include "engine/EngineDatabase.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineRanks.h"
#include "engine/EngineValues.h"

namespace Engine {
namespace {

// Monday 0 ... Sunday 6, from the local calendar day of the engine's clock.
int weekdaySlot() {
    std::time_t now = std::chrono::system_clock::to_time_t(Clock::current().now());
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_wday + 6) % 7;
}

bool popular(const Value& popularity, const std::string& term) {
    if (!popularity.is_object()) return false;
    auto entry = popularity.find(term);
    if (entry == popularity.end() || !entry->is_object()) return false;
    auto pop100 = entry->find("pop100");
    return pop100 != entry->end() && pop100->is_number() && pop100->get<double>() > 5;
}

}  // namespace

std::uint32_t crc32(const std::string& text) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : text) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<std::string> dueTerms(EngineDatabase& db, const std::string& app, const std::string& cc) {
    const std::string today = day(0), week = day(-7), fortnight = day(-14);
    const int slot = weekdaySlot();
    // Each keyword asks the (app, country, term, day) index for its newest day
    // and, unless that is today, for a ranked row in the last 14 days; so the
    // cost follows the number of keywords, not the number of stored rank rows.
    auto keywords = db.query(
        "SELECT k.term, k.last, CASE WHEN k.last=?4 THEN 0 ELSE EXISTS (SELECT 1 FROM ranks r\n"
        "  WHERE r.app_id=?1 AND r.cc=?2 AND r.term=k.term AND r.day>=?3 AND r.rank IS NOT NULL) END\n"
        "FROM (SELECT t.term AS term, (SELECT r.day FROM ranks r WHERE r.app_id=t.app_id AND r.cc=t.cc AND\n"
        "  r.term=t.term ORDER BY r.day DESC LIMIT 1) AS last FROM tracked t WHERE t.app_id=?1 AND t.cc=?2) k\n"
        "ORDER BY k.term",
        {app, cc, fortnight, today});

    // A keyword without text shares the rank rows of every term without text,
    // which no index lookup finds; only then are those rows read, and as
    // before the last group that has a day gives the newest day.
    for (auto& row : keywords) {
        if (!textOf(row[0]).empty()) continue;
        const std::string textless = "app_id=? AND cc=? AND (term IS NULL OR term='' OR typeof(term)<>'text')";
        Value last;
        for (auto& group : db.query("SELECT term, MAX(day) FROM ranks WHERE " + textless + " GROUP BY term", {app, cc}))
            if (!group[1].is_null()) last = group[1];
        bool ranked =
            !db.query("SELECT 1 FROM ranks WHERE " + textless + " AND day>=? AND rank IS NOT NULL LIMIT 1", {app, cc, fortnight})
                 .empty();
        for (auto& other : keywords)
            if (textOf(other[0]).empty()) other = {other[0], last, ranked ? 1 : 0};
        break;
    }

    // Popularity only matters for a keyword not yet checked today.
    Value popularity;
    for (const auto& row : keywords)
        if (row[1].is_null() || textOf(row[1]) != today) {
            popularity = trackedPopularity(db, app, cc);
            break;
        }

    std::vector<std::string> due;
    for (auto& row : keywords) {
        std::string term = textOf(row[0]);
        const bool checked = !row[1].is_null();
        const std::string last = textOf(row[1]);
        if (checked && last == today) continue;
        const bool recentlyRanked = row[2].is_number() && row[2].get<std::int64_t>() != 0;
        bool isDue = popular(popularity, term) || recentlyRanked || !checked || last <= week ||
                     static_cast<int>(crc32(term) % 7) == slot;
        if (isDue) due.push_back(std::move(term));
    }
    return due;
}

}  // namespace Engine
