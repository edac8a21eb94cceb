#pragma once
// How many tracked keywords of each app rank in the top 10 of its country,
// read straight from the database file outside the engine. Blocking: the
// root model runs it on a worker thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace TopTen {

// Per app id (in the app's entry of `cc`, "us" without one), the tracked
// keywords whose latest rank row holds a rank from 1 to 10. Opens the file
// with EngineDatabase::reader (never creates it) and a 2000 ms busy timeout;
// an app whose query fails has no entry, a file that does not open gives an
// empty map.
std::map<std::string, std::int64_t> counts(const std::vector<std::string>& apps,
                                           const std::map<std::string, std::string>& cc,
                                           const std::filesystem::path& database);

}  // namespace TopTen
