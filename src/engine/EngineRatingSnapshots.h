#pragma once
// Ratings snapshots: today's star average and rating count of apps in many
// storefronts, stored per app and country; at most 8 countries in flight.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

class EngineDatabase;

namespace Engine {

// Rows written (one per app found per country). A country whose lookups fail
// contributes nothing; only cancellation fails the snapshot.
std::int64_t snapshotRatings(EngineDatabase& db, const std::vector<std::string>& ids,
                             const std::vector<std::string>& countries, std::stop_token stop = {});

}  // namespace Engine
