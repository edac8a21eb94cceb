// The "suggest" command: keyword ideas for an app from autocomplete of its
// popular terms, its own listing and its rivals' listings.

#include <map>

#include "base/Unique.h"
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
namespace {


// Gathers keyword ideas in three phases and returns them with popularity, scores and a tracked
// flag. Autocomplete runs first, on the caller's seed and the app's popular terms; then come the
// phrases of the app's own listing, then the grams of its rivals' listings. All phases feed one
// Candidates object, where the first source to find a term owns it, so the phase order decides the
// labels. The order of these enumerators matters too, because the final sort compares them
// directly. Failed hints or listings become error texts in the reply, but a cancel ends the
// command.
enum class Source { autocomplete, yourListing, rivals };

const char* label(Source source) {
    switch (source) {
    case Source::autocomplete: return "autocomplete";
    case Source::yourListing: return "your_listing";
    case Source::rivals: return "rivals";
    }
    return "";
}

// Candidates in the order found; a term keeps the source that found it first.
class Candidates {
public:
    // Text is normalised before the lookup, so spellings with the same normal form count as one
    // term. Empty results and repeats are ignored. The map takes its copy before the string is
    // moved into the list.
    void add(const std::string& text, Source source) {
        std::string term = norm(text);
        if (term.empty() || source_.count(term)) return;
        source_.emplace(term, source);
        terms_.push_back(std::move(term));
    }
    const std::vector<std::string>& terms() const { return terms_; }
    // Throws for a term that was never added, so pass only terms taken from terms().
    Source source(const std::string& term) const { return source_.at(term); }

private:
    std::vector<std::string> terms_;
    std::map<std::string, Source> source_;
};

// Up to 8 terms with a popularity in the last 60 days, most popular first:
// the terms ranked 30 or better in the last week, or every tracked term.
std::vector<std::string> popularSeeds(EngineDatabase& db, const std::string& app, const std::string& cc,
                                      const std::set<std::string>& trackedTerms) {
    std::vector<std::string> basis;
    for (auto& row : db.query("SELECT term FROM ranks WHERE app_id=? AND cc=? AND rank<=30 AND day>=? GROUP BY term",
                              {app, cc, day(-7)}))
        basis.push_back(textOf(row[0]));
    // An app with no rank of 30 or better in the past week, such as one just added, falls back to
    // all its tracked terms.
    if (basis.empty()) basis.assign(trackedTerms.begin(), trackedTerms.end());

    KnownPop known = knownPop(db, cc, basis, 60);
    std::vector<std::pair<std::string, double>> found;
    for (const auto& [term, value] : known.have) found.emplace_back(term, Research::popNumber(&value));
    Research::sortWithTerms(found, [](const auto& f) { return f.first; },
                            [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> seeds;
    // Terms with no known popularity are not in found, so the result can hold fewer than 8 seeds
    // or none.
    for (std::size_t i = 0; i < found.size() && i < 8; ++i) seeds.push_back(found[i].first);
    return seeds;
}

// The listing phase: the app's own phrases, then the grams of up to 10 rivals
// (stored ones, or the apps that most often share its result pages).
void listings(EngineDatabase& db, const std::string& app, const std::string& cc, Candidates& candidates,
              std::stop_token stop) {
    // The app's own listing is read before its rivals', so a phrase found in both is labelled as
    // the app's own.
    auto own = lockups(cc, {app}, stop);
    if (auto it = own.find(app); it != own.end())
        for (const auto& phrase : phrases(Research::listingText(it->second))) candidates.add(phrase, Source::yourListing);

    std::vector<std::string> rivalIDs;
    for (auto& row : db.query("SELECT rival_id FROM rivals WHERE app_id=? ORDER BY rowid LIMIT 10", {app}))
        rivalIDs.push_back(textOf(row[0]));
    // Used only when no rival is stored. It reads the pages of the last 14 days for this country's
    // tracked terms, counts how often each other app appears, and takes the 10 most frequent.
    if (rivalIDs.empty()) {
        auto rows = db.query(
            "SELECT CAST(json_extract(j.value, '$.id') AS TEXT) AS id, COUNT(*) AS n FROM serp s, json_each(s.top) j\n"
            "WHERE s.cc=? AND json_valid(s.top) AND s.day>=? AND s.term IN (SELECT term FROM tracked WHERE app_id=? AND cc=?)\n"
            "  AND CAST(json_extract(j.value, '$.id') AS TEXT)<>? GROUP BY 1 ORDER BY n DESC LIMIT 10",
            {cc, day(-14), app, cc, app});
        for (auto& row : rows) rivalIDs.push_back(textOf(row[0]));
    }
    auto rivals = lockups(cc, rivalIDs, stop);
    // Walks the id list rather than the lookup result, so rivals are handled in their chosen order
    // and an id without a listing is skipped.
    for (const auto& id : rivalIDs)
        if (auto it = rivals.find(id); it != rivals.end())
            for (const auto& gram : grams(Research::listingText(it->second))) candidates.add(gram, Source::rivals);
}

}  // namespace

Reply suggest(EngineDatabase& db, const std::string& app, const std::string& cc,
              const std::optional<std::string>& seed, std::int64_t score, std::stop_token stop) {
    std::set<std::string> trackedTerms = tracked(db, app, cc);

    std::vector<std::string> seeds;
    // The caller's seed goes first, ahead of the popular terms. A seed that normalises to nothing
    // is ignored.
    if (seed)
        if (auto given = norm(*seed); !given.empty()) seeds.push_back(given);
    for (auto& term : popularSeeds(db, app, cc, trackedTerms)) seeds.push_back(std::move(term));
    seeds = unique(seeds);

    Candidates candidates;
    Value errors = Value::array();
    for (const auto& current : seeds) {
        for (const auto& entry : hintTerms(cc, current, stop)) {
            // hintTerms reports a failure as an entry that starts with "ERROR: ". The 7 characters
            // of that prefix are cut off, so "ERROR: timeout" for "photo" becomes "Autocomplete
            // photo: timeout". Only this seed stops; the next one is still tried.
            if (entry.rfind("ERROR: ", 0) == 0) {
                errors.push_back("Autocomplete " + current + ": " + entry.substr(7));
                break;
            }
            candidates.add(entry, Source::autocomplete);
        }
    }

    // A failed listing keeps what was gathered; the reply says what failed.
    try {
        listings(db, app, cc, candidates, stop);
    } catch (const Cancelled&) {
        // Rethrown so that a cancel is not turned into an ordinary listing error by the handler
        // below.
        throw;
    } catch (const std::exception& error) {
        errors.push_back("App Store listings: " + std::string(error.what()));
    }

    // Popularity shown in the reply may be at most 30 days old, while popularSeeds accepts 60 days
    // for choosing seeds.
    KnownPop known = knownPop(db, cc, candidates.terms(), 30);
    // Returns a pointer into known.have, so known must outlive its use. A null pointer means no
    // known popularity, which becomes null in the reply row.
    auto popOf = [&](const std::string& term) -> const Value* {
        auto it = known.have.find(term);
        return it == known.have.end() ? nullptr : &it->second;
    };
    std::vector<std::string> ordered = candidates.terms();
    Research::sortWithTerms(ordered, [](const std::string& term) { return term; },
                            [&](const std::string& a, const std::string& b) {
                                auto sa = candidates.source(a), sb = candidates.source(b);
                                // Source outranks popularity: an autocomplete term with popularity
                                // 5 comes before a rival term with 60. Popularity decides only
                                // within one source, highest first.
                                if (sa != sb) return sa < sb;
                                return Research::popNumber(popOf(a)) > Research::popNumber(popOf(b));
                            });

    // Only terms not yet tracked are passed on for scoring, in display order.
    std::vector<std::string> untracked;
    for (const auto& term : ordered)
        if (!trackedTerms.count(term)) untracked.push_back(term);
    Value scores = serpScores(db, cc, untracked, score, stop);

    Value rows = Value::array();
    for (const auto& term : ordered) {
        const Value* pop = popOf(term);
        // The contains test comes first so that an unscored term gets an empty object to read
        // from, not a lookup for a missing key.
        Value entry = scores.contains(term) ? scores[term] : Value::object();
        rows.push_back({{"apps", Research::memberOrNull(entry, "apps")},
                        {"difficulty", Research::memberOrNull(entry, "difficulty")},
                        {"pop", pop ? *pop : Value(nullptr)},
                        {"source", label(candidates.source(term))},
                        {"term", term},
                        {"tracked", trackedTerms.count(term) > 0}});
    }
    Value needPop = Value::array();
    // Names at most 400 terms that still lack a popularity, so the list stays bounded however many
    // candidates there are.
    for (std::size_t i = 0; i < known.missing.size() && i < 400; ++i) needPop.push_back(known.missing[i]);
    return {{"app_id", app}, {"cc", cc}, {"errors", errors}, {"need_pop", needPop}, {"ok", true}, {"rows", rows}};
}

}  // namespace Engine
