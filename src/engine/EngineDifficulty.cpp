// Difficulty and result-page scores.

#include "engine/EngineDifficulty.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/Clock.h"
#include "base/Text.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineJson.h"
#include "engine/EngineValues.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

// The set drops repeated words and keeps them sorted, which the subset test in difficulty relies
// on. Blank text gives an empty set.
std::set<std::string> words(const std::string& text) {
    auto pieces = Text::splitWhitespace(Text::lower(text));
    return {pieces.begin(), pieces.end()};
}

// Name words: a colon separates words ("Photo: Editor"), other punctuation does not.
std::set<std::string> nameWords(const Value& record) {
    // A record with no name, or with a name that isn't a string, counts as an empty name and so
    // can't match a term that has words.
    auto name = record.find("trackName");
    std::string text = name != record.end() && name->is_string() ? name->get<std::string>() : "";
    text = Text::join(Text::splitWhitespace(Text::lower(text)), " ");
    std::replace(text.begin(), text.end(), ':', ' ');
    return words(text);
}

// A missing or non-numeric count becomes 0, so such an app adds nothing to the strength but still
// counts in the average.
double ratingCount(const Value& record) {
    auto count = record.find("userRatingCount");
    if (count == record.end() || !count->is_number()) return 0;
    // A negative count would make the logarithm undefined.
    return std::max(0.0, count->get<double>());
}

}  // namespace

double difficulty(const std::vector<Value>& records, const std::string& term) {
    std::size_t n = std::min<std::size_t>(10, records.size());
    if (n == 0) return 0;
    std::set<std::string> termWords = words(term);
    double strength = 0;
    std::size_t matches = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Adding 1 keeps the logarithm finite for an unrated app: 0 ratings give 0, 999 ratings
        // give 3.
        strength += std::log10(ratingCount(records[i]) + 1);
        // An empty set is a subset of every name, so without this skip a blank term would earn the
        // full 25 points.
        if (termWords.empty()) continue;
        std::set<std::string> name = nameWords(records[i]);
        if (std::includes(name.begin(), name.end(), termWords.begin(), termWords.end())) ++matches;
    }
    strength /= static_cast<double>(n);
    double share = static_cast<double>(matches) / static_cast<double>(n);
    // With a mean strength of 3 and 4 matches in 10 apps, this is 3 / 6 * 75 + 0.4 * 25 = 47.5.
    // The cap matters once the mean strength passes 6, where the first part alone exceeds 75.
    return rounded(std::min(100.0, strength / 6 * 75 + share * 25), 1);
}

SerpRow serpRow(const std::string& term, const std::vector<Value>& records) {
    return {jsonText(topRecords(records)), difficulty(records, term)};
}

Value serpScores(EngineDatabase& db, const std::string& country, const std::vector<std::string>& terms,
                 std::int64_t compute, std::stop_token stop) {
    std::string since = day(-7);
    std::int64_t budget = compute;
    Value result = Value::object();
    for (const auto& term : terms) {
        auto stored = db.query("SELECT difficulty, top FROM serp WHERE cc=? AND term=? AND day>=? ORDER BY day DESC LIMIT 1",
                               {country, term, since});
        if (!stored.empty()) {
            // The stored row is read without an app count, so "apps" is null here and a number
            // only for a page fetched in this call.
            result[term] = {{"difficulty", numberOrNull(stored.front()[0])}, {"apps", nullptr}};
            continue;
        }
        // The loop goes on after the budget is spent, because later terms may still have a stored
        // page.
        if (budget <= 0) continue;
        try {
            // Each fetch waits first, which spaces out the requests. A stop during the wait ends
            // the whole call.
            if (Clock::current().sleep(std::chrono::milliseconds(300), stop)) throw Cancelled();
            SearchAnswer answer = storeSearch(country, term, stop);
            // A web page that showed no app is no result page: nothing to store or score.
            if (!answer.shallow || !answer.ids.empty()) {
                const std::vector<std::string>& ids = answer.ids;
                std::vector<std::string> first(ids.begin(), ids.begin() + std::min<std::size_t>(10, ids.size()));
                auto records = details(country, first, stop);
                double score = difficulty(records, term);
                db.query("INSERT OR REPLACE INTO serp VALUES (?,?,?,?,?)",
                         {day(0), country, term, jsonText(topRecords(records)), score});
                result[term] = {{"difficulty", score}, {"apps", static_cast<std::int64_t>(ids.size())}};
            }
        } catch (const Cancelled&) {
            // Caught ahead of the general handler, so a stop leaves the loop instead of passing as
            // one failed term.
            throw;
        } catch (const std::exception&) {
            // A page that cannot be fetched leaves the term without a score.
        }
        // Failed and empty fetches use up budget too, so `compute` bounds the attempts, not the
        // successes.
        --budget;
    }
    return result;
}

}  // namespace Engine
