// The "competitors" command: the phrases that a keyword's leading apps use
// in their names and subtitles.

#include <map>

#include "engine/EngineDatabase.h"
#include "engine/EngineDifficulty.h"
#include "engine/EngineFreshness.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineResearch.h"
#include "engine/EngineValues.h"
#include "engine/KeywordText.h"
#include "engine/ResearchSupport.h"
#include "store/AppStore.h"

namespace Engine {

// Looks up the leading apps of a keyword, splits their names and subtitles into phrases and counts
// how many of the apps use each one. Phrases with a known popularity of 6 or more are sorted by
// it, then scored through serpScores(). Phrases still without a popularity follow them in the
// rows, ordered by the number of apps using them. The reply also names the phrases whose
// popularity is missing, so a caller can fetch it.
Reply competitors(EngineDatabase& db, const std::string& cc, const std::string& keyword,
                  const std::optional<std::string>& app, std::int64_t score, std::stop_token stop) {
    std::vector<std::string> leading = storeSearch(cc, keyword, stop).ids;
    if (leading.size() > 15) leading.resize(15);
    auto records = lockups(cc, leading, stop);

    Value competitorList = Value::array();
    std::vector<std::string> phraseList;
    std::map<std::string, std::set<std::string>> usage;
    for (const auto& id : leading) {
        auto it = records.find(id);
        // An app without a record adds neither a competitor nor phrases.
        if (it == records.end()) continue;
        std::string name = Research::member(it->second, "name");
        std::string subtitle = Research::member(it->second, "subtitle");
        competitorList.push_back({{"id", id}, {"name", name}, {"subtitle", subtitle}});
        for (const auto& phrase : phrases(name + " | " + subtitle)) {
            // The map finds a phrase quickly but sorts it by text, so phraseList keeps the order
            // of first appearance beside it. The ids form a set, so an app that repeats a phrase
            // counts once.
            auto [entry, fresh] = usage.try_emplace(phrase);
            if (fresh) phraseList.push_back(phrase);
            entry->second.insert(id);
        }
    }

    KnownPop known = knownPop(db, cc, phraseList, 30);
    std::set<std::string> trackedTerms = tracked(db, app, cc);
    auto usedBy = [&](const std::string& phrase) {
        auto it = usage.find(phrase);
        return static_cast<std::int64_t>(it == usage.end() ? 0 : it->second.size());
    };

    // A known popularity below 6 puts a phrase in neither group.
    std::vector<Value> scored;
    for (const auto& phrase : phraseList) {
        // Popularities are looked up by the normalised phrase, while usage and the reply keep the
        // phrase as it was split.
        auto it = known.have.find(norm(phrase));
        if (it == known.have.end() || !it->second.is_number() || it->second.get<double>() < 6) continue;
        scored.push_back({{"apps_using", usedBy(phrase)},
                          {"pop", it->second},
                          {"term", phrase},
                          {"tracked", trackedTerms.count(phrase) > 0}});
    }
    Research::sortWithTerms(scored, [](const Value& row) { return row["term"].get<std::string>(); },
                            [](const Value& a, const Value& b) { return number(a["pop"]) > number(b["pop"]); });
    std::vector<std::string> scoredTerms;
    for (const auto& row : scored) scoredTerms.push_back(row["term"].get<std::string>());
    Value scores = serpScores(db, cc, scoredTerms, score, stop);

    Value rows = Value::array();
    for (auto& row : scored) {
        // The score's fields are added to the row and replace fields of the same name; a phrase
        // without a score keeps its row as it is.
        if (auto entry = scores.find(row["term"].get<std::string>()); entry != scores.end() && entry->is_object())
            for (auto& [key, value] : entry->items()) row[key] = value;
        rows.push_back(std::move(row));
    }
    // Sorted as a copy, so that need_pop below keeps the order knownPop() gave.
    std::vector<std::string> unknown = known.missing;
    Research::sortWithTerms(unknown, [](const std::string& phrase) { return phrase; },
                            [&](const std::string& a, const std::string& b) { return usedBy(a) > usedBy(b); });
    // Only the rows are capped. With 260 phrases missing, 200 get a row, while need_pop and the
    // sign-in message still cover all 260.
    for (std::size_t i = 0; i < unknown.size() && i < 200; ++i)
        rows.push_back({{"apps_using", usedBy(unknown[i])},
                        {"pop", nullptr},
                        {"term", unknown[i]},
                        {"tracked", trackedTerms.count(unknown[i]) > 0}});

    // The candidates count every distinct phrase found, including those left out of the rows, so
    // it can exceed the number of rows.
    Reply reply = {{"candidates", static_cast<std::int64_t>(usage.size())},
                   {"cc", cc},
                   {"competitors", competitorList},
                   {"keyword", keyword},
                   {"need_pop", known.missing},
                   {"ok", true},
                   {"rows", rows}};
    if (!known.missing.empty())
        reply["console_error"] = "No Apple popularity yet for " + std::to_string(known.missing.size()) +
                                 " phrases. Sign in to Apple Ads to score them.";
    return reply;
}

}  // namespace Engine
