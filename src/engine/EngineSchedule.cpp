// The due-keyword schedule: daily while a keyword matters, weekly otherwise,
// and on one weekday picked by the keyword's CRC in between.

#include <array>
#include <ctime>
#include <map>
#include <set>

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

    std::map<std::string, std::string> lastChecked;
    for (auto& row : db.query("SELECT term, MAX(day) FROM ranks WHERE app_id=? AND cc=? GROUP BY term", {app, cc}))
        if (!row[1].is_null()) lastChecked[textOf(row[0])] = textOf(row[1]);
    std::set<std::string> recentlyRanked;
    for (auto& row : db.query("SELECT DISTINCT term FROM ranks WHERE app_id=? AND cc=? AND day>=? AND rank IS NOT NULL",
                              {app, cc, fortnight}))
        recentlyRanked.insert(textOf(row[0]));
    Value popularity = trackedPopularity(db, app, cc);

    std::vector<std::string> due;
    for (auto& row : db.query("SELECT term FROM tracked WHERE app_id=? AND cc=? ORDER BY term", {app, cc})) {
        std::string term = textOf(row[0]);
        auto last = lastChecked.find(term);
        if (last != lastChecked.end() && last->second == today) continue;
        bool isDue = popular(popularity, term) || recentlyRanked.count(term) || last == lastChecked.end() ||
                     last->second <= week || static_cast<int>(crc32(term) % 7) == slot;
        if (isDue) due.push_back(std::move(term));
    }
    return due;
}

}  // namespace Engine
