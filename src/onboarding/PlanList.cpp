/*
 * Stateless helpers that turn tracked terms into plan rows and wording; rest builds on ranked, so
 * both agree on which term leads.
 */
#include "onboarding/PlanList.h"

#include <algorithm>

namespace PlanList {

std::vector<TrackedTerm> ranked(const std::vector<TrackedTerm>& terms) {
    std::vector<TrackedTerm> out;
    std::copy_if(terms.begin(), terms.end(), std::back_inserter(out), [](const TrackedTerm& t) { return t.rank.has_value(); });
    // The filter above dropped terms without a rank, so both dereferences are valid.
    std::stable_sort(out.begin(), out.end(), [](const TrackedTerm& a, const TrackedTerm& b) { return *a.rank < *b.rank; });
    return out;
}

std::vector<TrackedTerm> rest(const std::vector<TrackedTerm>& terms) {
    std::vector<TrackedTerm> out = ranked(terms);
    // Ranks 1, 4, 7, 14, 22 and none lose the leader here and are cut below to 4, 7, 14.
    if (!out.empty()) out.erase(out.begin());
    std::copy_if(terms.begin(), terms.end(), std::back_inserter(out), [](const TrackedTerm& t) { return !t.rank; });
    if (out.size() > 3) out.resize(3);
    return out;
}

QString rankText(const std::optional<std::int64_t>& rank) {
    if (!rank) return QStringLiteral("not ranked yet");
    // Rank 3 still leads; rank 4 has room to climb.
    return *rank <= 3 ? QStringLiteral("you lead") : QStringLiteral("room to climb");
}

QString rankLabel(const std::optional<std::int64_t>& rank) {
    return rank ? QStringLiteral("#") + QString::number(*rank) : QStringLiteral("–");
}

QString subtitle(const std::optional<std::string>& goal, const QString& name) {
    // A missing goal becomes empty text and, like an unlisted one, reaches the last wording.
    const std::string g = goal.value_or("");
    if (g == "rank") return "Words where " + name + " can climb";
    if (g == "rival") return "Where rivals beat " + name;
    if (g == "ideas") return "Keywords " + name + " is missing";
    return "Words that can bring " + name + " more downloads";
}

}  // namespace PlanList
