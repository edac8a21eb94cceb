// The "add-app" command: one step of adding an App Store app (the app, its
// first keywords, its rivals, its ratings in every country, its first ranks).

#include <chrono>
#include <memory>
#include <stdexcept>

#include "base/Clock.h"
#include "base/Regex.h"
#include "base/Unique.h"
#include "engine/EngineDatabase.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineRanks.h"
#include "engine/EngineRatingSnapshots.h"
#include "engine/EngineRatings.h"
#include "engine/EngineResearch.h"
#include "engine/EngineTracking.h"
#include "engine/EngineValues.h"
#include "engine/KeywordText.h"
#include "engine/ResearchSupport.h"
#include "store/AppStore.h"
#include "store/AppStoreLink.h"

namespace Engine {
namespace {

using Research::memberOrNull;

// The id in a link (".../id1234567890") or a bare id of six or more digits.
std::string appID(const std::string& text) {
    // A link may stand anywhere in the text, while a bare number must be all of it apart from
    // white space. The link pattern is tried first; id12345 fails for want of a sixth digit.
    static const Text::Regex link("id([0-9]{6,})"), bare("^\\s*([0-9]{6,})\\s*$");
    for (const Text::Regex* pattern : {&link, &bare})
        if (auto found = pattern->search(text)) return (*found)[1];
    throw Failure("Paste an App Store link (apps.apple.com/.../id123...) or an app ID.");
}

// Looks in the chosen country, then the one in the link, then the US, and takes the first that
// knows the app. The reply's cc is therefore the store that answered, which can differ from the
// one asked for.
Reply stepApp(EngineDatabase& db, const std::string& id, const std::string& appText, const std::string& cc,
              const std::string& today, std::stop_token stop) {
    std::vector<std::string> candidates{cc};
    if (auto linked = AppStoreLink::storefront(appText)) candidates.push_back(*linked);
    candidates.push_back("us");
    candidates = unique(candidates);

    Value record;
    std::string found;
    for (const auto& candidate : candidates) {
        auto records = details(candidate, {id}, stop);
        if (records.empty()) continue;
        record = records.front();
        found = candidate;
        break;
    }
    if (found.empty())
        throw Failure("This app isn't in the " + Text::upper(cc) + " App Store. Paste its App Store link, or pick its country.");

    Value name = memberOrNull(record, "trackName");
    Value icon = memberOrNull(record, "artworkUrl100");
    // A lookup record without a name keeps the name stored before.
    db.transaction(false, [&] {
        // Unlike the name, the icon, country and day are overwritten each time, the icon even with
        // null.
        db.query("INSERT INTO added_apps VALUES (?,?,?,?,?) ON CONFLICT (app_id) DO UPDATE SET "
                 "name=COALESCE(excluded.name, added_apps.name), icon=excluded.icon, cc=excluded.cc, added=excluded.added",
                 {id, name, icon, found, today});
        db.query("INSERT INTO rating_apps VALUES (?,?,?) ON CONFLICT (app_id) DO UPDATE SET "
                 "name=COALESCE(excluded.name, rating_apps.name)",
                 {id, name, today});
    });
    return {{"app_id", id},
            {"cc", found},
            {"icon", icon},
            {"name", name},
            {"ok", true},
            {"ratings", memberOrNull(record, "userRatingCount")},
            {"seller", memberOrNull(record, "sellerName")},
            {"stars", memberOrNull(record, "averageUserRating")}};
}

// Builds the first keywords from the app's listing: up to 40 phrases with a known popularity of at
// least 6, then up to 20 word groups whatever their popularity. That is at most 60 terms before
// duplicates go.
Reply stepKeywords(EngineDatabase& db, const std::string& id, const std::string& cc, std::stop_token stop) {
    auto records = lockups(cc, {id}, stop);
    auto it = records.find(id);
    // An app without a lockup record is treated as an empty listing, not as a failure.
    std::string text = Research::listingText(it == records.end() ? Value::object() : it->second);

    std::vector<std::string> candidates = phrases(text);
    KnownPop known = knownPop(db, cc, candidates, 30);
    std::vector<std::pair<std::string, double>> popular;
    for (const auto& phrase : candidates) {
        // The popularity table is keyed by the stored form of a keyword, so the phrase has to go
        // through norm() first.
        auto value = known.have.find(norm(phrase));
        if (value != known.have.end() && value->second.is_number() && value->second.get<double>() >= 6)
            popular.emplace_back(phrase, value->second.get<double>());
    }
    // Sorting comes before the cut, so the 40 kept are the most popular; phrases of equal
    // popularity stay in their listing order.
    std::stable_sort(popular.begin(), popular.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (popular.size() > 40) popular.resize(40);

    std::vector<std::string> terms;
    for (const auto& entry : popular) terms.push_back(entry.first);
    auto textGrams = grams(text);
    for (std::size_t i = 0; i < textGrams.size() && i < 20; ++i) terms.push_back(textGrams[i]);
    terms = unique(terms);

    Reply tracked = track(db, id, cc, terms, "add-app");
    // If track() gives no count, the number of terms handed to it is reported.
    Value count = tracked.contains("tracked") ? tracked["tracked"] : Value(static_cast<std::int64_t>(terms.size()));
    return {{"app_id", id},
            {"keywords", count},
            {"ok", true},
            {"with_popularity", static_cast<std::int64_t>(popular.size())}};
}

// Finds rivals by searching the app's five most popular tracked terms and counting who shares the
// first ten results. It reads the tracked table, so without keywords there is no search and the
// reply says 0 rivals.
Reply stepRivals(EngineDatabase& db, const std::string& id, const std::string& cc, const std::string& today,
                 std::stop_token stop) {
    std::vector<std::string> terms;
    for (auto& row : db.query("SELECT term FROM tracked WHERE app_id=? AND cc=? ORDER BY rowid", {id, cc}))
        terms.push_back(textOf(row[0]));
    KnownPop known = knownPop(db, cc, terms, 30);
    auto popOf = [&](const std::string& term) {
        auto it = known.have.find(norm(term));
        return Research::popNumber(it == known.have.end() ? nullptr : &it->second);
    };
    std::stable_sort(terms.begin(), terms.end(),
                     [&](const std::string& a, const std::string& b) { return popOf(a) > popOf(b); });

    // Apps that stand in the results of many of the app's best terms.
    std::vector<std::string> seen;
    std::map<std::string, std::int64_t> count;
    for (std::size_t t = 0; t < terms.size() && t < 5; ++t) {
        // Spaces the searches out, the first one included: five terms wait 1.5 seconds in all. A
        // true result means a stop was requested.
        if (Clock::current().sleep(std::chrono::milliseconds(300), stop)) throw Cancelled();
        auto ids = storeSearch(cc, terms[t], stop).ids;
        for (std::size_t i = 0; i < ids.size() && i < 10; ++i) {
            if (ids[i] == id) continue;
            // The count is tested before it grows, so an id enters the list only at its first
            // sighting. One found for three terms stands in the list once, with a count of 3.
            if (count[ids[i]]++ == 0) seen.push_back(ids[i]);
        }
    }
    // Apps with equal counts keep the order of discovery, so those met under a more popular term
    // or higher in its results come first.
    std::stable_sort(seen.begin(), seen.end(),
                     [&](const std::string& a, const std::string& b) { return count[a] > count[b]; });
    if (seen.size() > 10) seen.resize(10);

    if (!seen.empty()) {
        db.transaction(false, [&] {
            for (const auto& rival : seen) {
                // An app already known keeps its row and name; a new one gets a null name, which
                // the query below picks up.
                db.query("INSERT OR IGNORE INTO rating_apps VALUES (?,NULL,?)", {rival, today});
                db.query("INSERT OR IGNORE INTO rivals VALUES (?,?)", {id, rival});
            }
        });
        // The names of nameless apps come with a ratings snapshot in the US store.
        std::vector<std::string> nameless;
        // This takes in every nameless app in the table, not just the rivals found now.
        for (auto& row : db.query("SELECT app_id FROM rating_apps WHERE name IS NULL")) nameless.push_back(textOf(row[0]));
        if (!nameless.empty()) snapshotRatings(db, nameless, {"us"}, stop);
    }
    return {{"app_id", id}, {"ok", true}, {"rivals", static_cast<std::int64_t>(seen.size())}};
}

// Takes the ratings of the app and its stored rivals in all rating countries, so rivals must have
// been stored before to be included. The count in the reply covers only the app's own rows of
// today.
Reply stepCountries(EngineDatabase& db, const std::string& id, const std::string& today, std::stop_token stop) {
    std::vector<std::string> apps{id};
    for (auto& row : db.query("SELECT rival_id FROM rivals WHERE app_id=?", {id})) apps.push_back(textOf(row[0]));
    snapshotRatings(db, apps, ratingCountries(db), stop);
    return {{"app_id", id},
            {"countries", db.scalar("SELECT COUNT(*) FROM ratings WHERE app_id=? AND day=?", {id, today})},
            {"ok", true}};
}

Reply stepRanks(EngineDatabase& db, const std::string& id, const std::string& cc, const std::string& today,
                std::stop_token stop) {
    Reply checked = ranks(db, id, cc, 100000, {}, stop);
    // An app without a rank does not count in top10, since a null rank fails the comparison.
    return {{"app_id", id},
            {"checked", checked.contains("checked") ? checked["checked"] : Value(0)},
            {"ok", true},
            {"top10", db.scalar("SELECT COUNT(*) FROM ranks WHERE app_id=? AND cc=? AND day=? AND rank<=10",
                                {id, cc, today})}};
}

}  // namespace

// Runs a single step per call; the caller sets the order. It matters, because rivals reads the
// keywords stored before it and countries reads the rivals. The app's link or id is needed every
// time, and a bad one is reported before an unknown step.
Reply addApp(EngineDatabase& db, const std::string& step, const std::string& appText, const std::string& cc,
             std::stop_token stop) {
    std::string id = appID(appText);
    std::string today = day(0);
    if (step == "app") return stepApp(db, id, appText, cc, today, stop);
    if (step == "keywords") return stepKeywords(db, id, cc, stop);
    if (step == "rivals") return stepRivals(db, id, cc, today, stop);
    if (step == "countries") return stepCountries(db, id, today, stop);
    if (step == "ranks") return stepRanks(db, id, cc, today, stop);
    throw Failure("Unknown add-app step " + step + ".");
}

}  // namespace Engine
