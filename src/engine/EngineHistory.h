#pragma once
// Listing history: snapshots of the public listing fields of an app and its
// rivals in one storefront, stored when they change, and the report of changes.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

// The watched listing fields, in reading order.
const std::vector<std::string>& historyFields();

// "<count> · <first 8 hex digits of SHA-256 of the URLs joined by line feeds>",
// or the empty text when there are no URLs.
std::string screenshotFingerprint(const std::vector<std::string>& urls);

// Fetches the listings of the app and its rivals, stores the changed fields
// and reports the changes of fields that had a value before.
Reply historySnap(EngineDatabase& db, const std::string& app, const std::string& cc, std::stop_token stop = {});

// Every stored change of the last `days` days, newest first.
Reply history(EngineDatabase& db, const std::string& app, const std::string& cc, std::int64_t days);

// The first day of a window of `days` days back from today; refuses a count
// that leaves the calendar.
std::string windowStart(std::int64_t days);

}  // namespace Engine
