#pragma once
// What the plan step shows of the first plan: the best-ranked keywords first,
// the words beside each rank, and the sub-line worded after the saved goal.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "feeds/AppRecords.h"

namespace PlanList {

// The ranked terms by rank, best first; equal ranks keep their order.
std::vector<TrackedTerm> ranked(const std::vector<TrackedTerm>& terms);
// The rows after the best-ranked term: the other ranked terms, then the
// unranked in their order, at most three.
std::vector<TrackedTerm> rest(const std::vector<TrackedTerm>& terms);
// "you lead", "room to climb" or "not ranked yet".
QString rankText(const std::optional<std::int64_t>& rank);
// "#" and the rank, or "–".
QString rankLabel(const std::optional<std::int64_t>& rank);
// The sub-line for a stored goal ("downloads", "rank", "rival", "ideas").
QString subtitle(const std::optional<std::string>& goal, const QString& name);

}  // namespace PlanList
