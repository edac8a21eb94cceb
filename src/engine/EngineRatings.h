#pragma once
// Ratings reports over the stored snapshots: an app's ratings per country,
// the app beside its rivals in one country, and the rivals' rating gains.

#include <cstdint>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

// Stars and rating count per country with their 7- and 30-day changes and
// history, and totals; `live` first takes today's snapshot of the countries.
Reply ratings(EngineDatabase& db, const std::string& app, const std::vector<std::string>& countries, bool live,
              std::stop_token stop = {});

// Every country with stored ratings or a storefront, sorted.
std::vector<std::string> ratingCountries(EngineDatabase& db);

// A stored rating row (day, avg, count) as the reports read it: a day that is
// not text is the empty text, an average that is not a number and a count
// that is not a whole number are none, so a damaged row never fails a report.
void readRatingRow(std::vector<Value>& row);

// Rating rows (day, avg, count), newest first, as {"day", "avg", "count"} oldest first.
Value ratingHistory(const std::vector<std::vector<Value>>& rows);

// a - b truncated toward zero (non-numbers as 0); null when either is missing or null.
Value difference(const Value& a, const Value& b);

// The app and each of its rivals in one country: newest stars and count,
// count changes over 7 and 30 days, recent history.
Reply rivals(EngineDatabase& db, const std::string& app, const std::string& cc);

// How fast the rivals gain ratings over the last `days` days compared with
// the app itself, strongest gainers first (at most `limit`).
Reply watch(EngineDatabase& db, const std::string& app, std::int64_t days, const std::string& cc,
            std::int64_t limit);

// The app's ratings rows (day, avg, count) per country code, newest first,
// at most `limit` per country.
std::map<std::string, std::vector<std::vector<Value>>> newestRatingRows(EngineDatabase& db, const std::string& app,
                                                                        std::size_t limit);

// A double truncated toward zero, held inside the signed 64-bit range.
std::int64_t truncated(double value);

}  // namespace Engine
