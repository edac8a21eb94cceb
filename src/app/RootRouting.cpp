/*
 * Stateless decisions about what the root view shows: which branch fills the detail column, and
 * which board a section gets with which inputs.
 */
#include "app/RootRouting.h"

DetailBranch detailBranch(const DetailInputs& in) {
    // The order decides. A known app is tested before the error, so a failed reload leaves its
    // boards up. An id without a loaded app falls through: with a loaded, empty list and no error
    // it ends at start, with other apps loaded at loading.
    if (in.appID && *in.appID == "today") return DetailBranch::today;
    if (in.appID && in.hasCurrent) return DetailBranch::app;
    if (in.loaded && in.noApps && !in.error) return DetailBranch::start;
    if (in.error) return DetailBranch::error;
    return DetailBranch::loading;
}

BoardRoute boardRoute(Section section) {
    switch (section) {
    // The three flags are app, country and query, in that order.
    case Section::decisions: return {"DecisionsView", false, false, false};
    case Section::keywords: return {"KeywordsView", true, true, true};
    case Section::discover: return {"DiscoverView", true, true, false};
    case Section::ratings: return {"RatingsView", true, true, false};
    case Section::watch: return {"WatchView", true, true, false};
    case Section::reviews: return {"ReviewsView", false, false, false};
    case Section::aso: return {"ListingView", true, false, false};
    case Section::asa: return {"AdsView", true, false, false};
    case Section::shots: return {"ShotsView", true, true, false};
    case Section::cpp: return {"CPPView", true, false, false};
    case Section::ppo: return {"PPOView", true, false, false};
    }
    // Reached only for a value outside the cases above: an empty board name and no inputs.
    return {};
}

namespace RootRouting {

bool compactPill(double detailWidth) { return detailWidth < 600; }

std::string windowTitle(const std::optional<std::string>& appID, const std::optional<std::string>& currentLabel) {
    if (appID && *appID == "today") return "Today";
    if (currentLabel) return *currentLabel;
    return "Ostralyn";
}

std::string boardsKey(const std::string& appID, const std::string& cc) { return appID + "-" + cc; }

}  // namespace RootRouting
