// The country router, the per-country table and the new-country report.

#include "engine/EngineCountries.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "base/Keys.h"
#include "base/Text.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineRatings.h"
#include "engine/EngineValues.h"

namespace Engine {
namespace {

// Routes the country commands through one table of handlers and builds two of their replies.
// countries() checks the word count before it runs a handler, because the handlers index their
// words directly. countryTable() covers the countries where the app has tracked keywords,
// comparing the ranks of two days found by rankAt(). newCountry() covers the opposite case,
// countries with a ratings row but no tracked keyword. Both read the newest ratings through
// newestRatingRows().
const std::string kIndexError = "IndexError: list index out of range";

// Country to its tracked terms, in row order.
std::map<std::string, std::vector<std::string>> trackedByCountry(EngineDatabase& db, const std::string& app) {
    std::map<std::string, std::vector<std::string>> terms;
    for (auto& row : db.query("SELECT cc, term FROM tracked WHERE app_id=?", {app}))
        terms[textOf(row[0])].push_back(textOf(row[1]));
    return terms;
}

// A term without an entry in the ranks is not counted, so unranked and unchecked terms both stay
// out of the top ten.
std::int64_t topTen(const std::vector<std::string>& terms, const std::map<std::string, std::int64_t>& ranks) {
    return std::count_if(terms.begin(), terms.end(), [&](const std::string& term) {
        auto it = ranks.find(term);
        return it != ranks.end() && it->second <= 10;
    });
}

}  // namespace

namespace {

// Each country command with its handler and the number of words it needs.
struct CountryCommand {
    // The command word itself is counted, so 3 means that c[2] can be read. Raise it whenever a
    // handler reads a further word.
    std::size_t words;
    std::function<Reply(EngineDatabase&, const Command&)> run;
};

const std::map<std::string, CountryCommand>& countryHandlers() {
    static const std::map<std::string, CountryCommand> table = {
        {"countries", {2, [](EngineDatabase& db, const Command& c) { return countryTable(db, c[1]); }}},
        {"new-country", {2, [](EngineDatabase& db, const Command& c) { return newCountry(db, c[1]); }}},
        {"seeds", {3, [](EngineDatabase& db, const Command& c) { return seeds(db, c[1], Text::lower(c[2])); }}},
        {"track-country",
         {3,
          [](EngineDatabase& db, const Command& c) {
              // Words after the country are optional: with exactly three words the range is empty
              // and an empty list is passed.
              return trackCountry(db, c[1], Text::lower(c[2]), std::vector<std::string>(c.begin() + 3, c.end()));
          }}},
    };
    return table;
}

}  // namespace

const std::set<std::string>& countryCommands() {
    // Taken from the handler table, so a command added there is known here as well.
    static const std::set<std::string> commands = keysOf(countryHandlers());
    return commands;
}

Reply countries(const Command& command, EngineDatabase* database) {
    // Owns a database opened here and must live until the handler returns, since the handler works
    // through the plain pointer.
    std::unique_ptr<EngineDatabase> own;
    if (!database) {
        own = std::make_unique<EngineDatabase>(EngineDatabase::defaultURL());
        database = own.get();
    }
    if (command.empty()) throw Failure(kIndexError);
    auto handler = countryHandlers().find(command[0]);
    if (handler == countryHandlers().end()) throw Failure("ValueError: unknown command " + command[0]);
    if (command.size() < handler->second.words) throw Failure(kIndexError);
    return handler->second.run(*database, command);
}

// Finds the newest check on or before the given day and returns that day with its ranks. No day
// means no check was stored by then. Terms whose stored rank is not a whole number are left out,
// so a day with an empty map means that nothing ranked.
std::pair<std::optional<std::string>, std::map<std::string, std::int64_t>> rankAt(EngineDatabase& db,
                                                                                const std::string& app,
                                                                                const std::string& cc,
                                                                                const std::string& day) {
    Value newest = db.scalar("SELECT MAX(day) FROM ranks WHERE app_id=? AND cc=? AND day<=?", {app, cc, day});
    if (!newest.is_string()) return {std::nullopt, {}};
    std::string rankDay = newest.get<std::string>();
    std::map<std::string, std::int64_t> ranks;
    for (auto& row : db.query("SELECT term, rank FROM ranks WHERE app_id=? AND cc=? AND day=?", {app, cc, rankDay}))
        if (row[1].is_number_integer()) ranks[textOf(row[0])] = row[1].get<std::int64_t>();
    return {rankDay, ranks};
}

Reply countryTable(EngineDatabase& db, const std::string& app) {
    auto terms = trackedByCountry(db, app);
    std::string today = day(0);
    std::string weekAgo = day(-7, today);
    auto ratings = newestRatingRows(db, app, 1);

    Value rankDay;
    std::vector<Value> rows;
    for (const auto& [cc, list] : terms) {
        auto [nowDay, nowRanks] = rankAt(db, app, cc, today);
        auto [weekDay, weekRanks] = rankAt(db, app, cc, weekAgo);
        // Countries may have been checked on different days; the reply's rank_day is the latest of
        // them, and null when none was checked.
        if (nowDay && (rankDay.is_null() || *nowDay > rankDay.get<std::string>())) rankDay = *nowDay;

        Value entered, left;
        // Without a check from a week ago or earlier, both counts stay null, which differs from 0
        // for no movement. A term going from 12 to 9 has entered, and one going from 8 to unranked
        // has left. When the newest check is itself over a week old, both lookups find the same
        // day and both counts are 0.
        if (weekDay) {
            std::int64_t in = 0, out = 0;
            for (const auto& term : list) {
                auto now = nowRanks.find(term);
                auto week = weekRanks.find(term);
                bool nowTop = now != nowRanks.end() && now->second <= 10;
                bool weekTop = week != weekRanks.end() && week->second <= 10;
                in += nowTop && !weekTop;
                out += weekTop && !nowTop;
            }
            entered = in;
            left = out;
        }

        Value stars, count;
        if (auto it = ratings.find(cc); it != ratings.end()) {
            const auto& newest = it->second.front();  // day, avg, count
            // An average of 0 or none leaves both the stars and the count null, so a count is not
            // shown without a rating.
            if (newest[1].is_number() && number(newest[1]) > 0) {
                stars = newest[1];
                count = newest[2];
            }
        }

        rows.push_back({{"cc", cc},
                        {"entered", entered},
                        {"installs", nullptr},
                        {"keywords", static_cast<std::int64_t>(list.size())},
                        {"left", left},
                        {"paying", nullptr},
                        {"ratings", count},
                        {"rev", nullptr},
                        {"spend", nullptr},
                        {"stars", stars},
                        {"top10", nowDay ? Value(topTen(list, nowRanks)) : Value(nullptr)}});
    }
    // Most keywords first. Each country occurs once, so its code settles every tie.
    std::stable_sort(rows.begin(), rows.end(), [](const Value& a, const Value& b) {
        auto ka = a["keywords"].get<std::int64_t>(), kb = b["keywords"].get<std::int64_t>();
        if (ka != kb) return ka > kb;
        return a["cc"].get<std::string>() < b["cc"].get<std::string>();
    });
    return {{"ok", true}, {"rank_day", rankDay}, {"rev_complete", nullptr}, {"rows", rows}, {"window", nullptr}};
}

Reply newCountry(EngineDatabase& db, const std::string& app) {
    std::set<std::string> tracked;
    for (auto& row : db.query("SELECT DISTINCT cc FROM tracked WHERE app_id=?", {app})) tracked.insert(textOf(row[0]));

    // The newest ratings row of each country that has a day.
    std::vector<std::pair<std::string, std::int64_t>> sold;
    for (const auto& [cc, rows] : newestRatingRows(db, app, 1)) {
        const auto& newest = rows.front();
        // Skips countries whose ratings row has no day, those already tracked, and those
        // storeLangs() does not list.
        if (textOf(newest[0]).empty() || tracked.count(cc) || !storeLangs().count(cc)) continue;
        // A count that is not a number becomes 0 so that it can be sorted, which puts it last; the
        // list below then gives every count under 1 as null.
        sold.emplace_back(cc, newest[2].is_number() ? truncated(number(newest[2])) : 0);
    }
    std::stable_sort(sold.begin(), sold.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });

    Value list = Value::array();
    for (const auto& [cc, count] : sold)
        list.push_back({{"cc", cc}, {"ratings", count < 1 ? Value(nullptr) : Value(count)}});
    return {{"ads", Value::array()},
            {"ok", true},
            {"sold", list},
            {"tracked", static_cast<std::int64_t>(tracked.size())},
            {"window", nullptr}};
}

}  // namespace Engine
