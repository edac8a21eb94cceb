#pragma once
// Rank tracking: which keywords are due today, the daily rank check, the
// catch-up over every app and country, and filling missing result pages.
// Every operation blocks; a stop token cancels pauses and requests, and the
// rows fetched so far are written before Engine::Cancelled is thrown.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

// CRC-32 of the UTF-8 bytes (the zlib / PNG polynomial).
std::uint32_t crc32(const std::string& text);

// Tracked terms of the app in the country that are due for a rank check
// today, in ascending term order.
std::vector<std::string> dueTerms(EngineDatabase& db, const std::string& app, const std::string& cc);

using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
using LabelledProgress = std::function<void(const std::string& label, std::int64_t done, std::int64_t total)>;

// Searches the due terms (at most maxCount; a negative count leaves that many
// out) and stores one rank row per search and the result pages that are
// missing. Replies with the counts.
Reply ranks(EngineDatabase& db, const std::string& app, const std::string& cc, std::int64_t maxCount,
            const Progress& progress = {}, std::stop_token stop = {});

// Rank checks for every app and country whose newest rank day is at least
// minAgeDays old; after a throttled check the rest are skipped. Without a
// database a connection to the default one is opened.
Reply catchup(EngineDatabase* db, std::int64_t minAgeDays, const LabelledProgress& progress = {},
              std::stop_token stop = {});

// Result pages for the given terms, or for the tracked terms without a page
// in the last seven days; doubles as today's rank check of tracked terms.
Reply serpFill(EngineDatabase& db, const std::string& app, const std::string& cc,
               const std::vector<std::string>& terms, std::int64_t maxCount, const Progress& progress = {},
               std::stop_token stop = {});

}  // namespace Engine
