#pragma once
// Keyword research commands: ideas for an app (suggest), autocomplete of a
// typed prefix (discover), the phrases of a keyword's leading apps
// (competitors) and adding an app step by step (add-app). Every operation
// blocks; a stop token cancels pauses and requests with Engine::Cancelled.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

// Ideas from autocomplete of popular seeds, the app's own listing and its
// rivals' listings, with popularity and (up to `score` fetched) difficulty.
Reply suggest(EngineDatabase& db, const std::string& app, const std::string& cc,
              const std::optional<std::string>& seed, std::int64_t score, std::stop_token stop = {});

// The trimmed prefix and its autocomplete phrases with popularity,
// difficulty and the app's newest rank.
Reply discover(EngineDatabase& db, const std::string& app, const std::string& cc, const std::string& prefix,
               std::stop_token stop = {});

// Phrases of the names and subtitles of the first 15 search results for a
// keyword: the popular ones scored, then up to 200 without popularity.
Reply competitors(EngineDatabase& db, const std::string& cc, const std::string& keyword,
                  const std::optional<std::string>& app, std::int64_t score, std::stop_token stop = {});

// One step of adding an app: "app", "keywords", "rivals", "countries" or "ranks".
Reply addApp(EngineDatabase& db, const std::string& step, const std::string& appText, const std::string& cc,
             std::stop_token stop = {});

}  // namespace Engine
