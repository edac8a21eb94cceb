#pragma once
// The country commands: the per-country table of an app, the countries where
// it sells but is not tracked yet, seed keyword lists for a new country and
// copying keywords into it.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

// "countries", "new-country", "seeds", "track-country".
const std::set<std::string>& countryCommands();

// Routes one of the four commands; opens the default database when none is given.
Reply countries(const Command& command, EngineDatabase* database = nullptr);

// One row per tracked country: keyword count, top-10 terms now, terms that
// entered and left the top 10 over the week, newest stars and rating count.
Reply countryTable(EngineDatabase& db, const std::string& app);

// The app's newest rank day in the country on or before `day`, with the
// ranks of that day by term (terms not found are left out).
std::pair<std::optional<std::string>, std::map<std::string, std::int64_t>> rankAt(EngineDatabase& db,
                                                                                const std::string& app,
                                                                                const std::string& cc,
                                                                                const std::string& day);

// Countries with ratings where the app is not tracked yet and that have a
// listing locale, most ratings first.
Reply newCountry(EngineDatabase& db, const std::string& app);

// Storefront country code to the locale of the listing shown there.
const std::map<std::string, std::string>& storeLangs();

// The locale ("" when absent) and its language key: "zh-Hans"/"zh-Hant" for
// Chinese, else the first piece ("en-GB" gives "en").
std::pair<std::string, std::string> langKey(const std::optional<std::string>& locale);

// The app's keyword lists of other countries that share the target's
// language, best first, plus its United States list.
Reply seeds(EngineDatabase& db, const std::string& app, const std::string& target);

// Tracks in the target the keywords the app tracks in the sources
// (country codes; "ads" gives none) and reports the target's keyword count.
Reply trackCountry(EngineDatabase& db, const std::string& app, const std::string& target,
                   const std::vector<std::string>& sources);

}  // namespace Engine
