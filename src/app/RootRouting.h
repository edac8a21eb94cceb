#pragma once
// The root view's routing decisions as pure functions: which branch fills the
// detail column, which board a section shows with which inputs, the window
// title and when the country pill turns compact.

#include <optional>
#include <string>

#include "shell/Section.h"

enum class DetailBranch {
    today,    // the Today board
    app,      // the boards of the chosen app
    start,    // the start screen: loaded, no apps, no error
    error,    // the error box with a retry
    loading,  // the loading placeholder
};

struct DetailInputs {
    std::optional<std::string> appID;  // an app id, "today" or none
    bool hasCurrent = false;           // appID names a loaded app
    bool loaded = false;               // the first app load has finished
    bool noApps = true;                // the app list is empty
    std::optional<std::string> error;  // the last app load's failure
};

// The first branch that applies: Today, a known app, the start screen, the error box, loading.
DetailBranch detailBranch(const DetailInputs& in);

// What the board of a section is built with besides the reload token.
struct BoardRoute {
    std::string board;  // "KeywordsView", "ListingView", …
    bool app = false;
    bool country = false;
    bool query = false;  // the keywords search text, rebuilt on each jump
};
BoardRoute boardRoute(Section section);

namespace RootRouting {

// The country pill is compact below 600 points of detail width (600 is not compact).
bool compactPill(double detailWidth);
// "Today" on the Today board, else the current app's label, else "Ostralyn".
std::string windowTitle(const std::optional<std::string>& appID, const std::optional<std::string>& currentLabel);
// The identity of the kept boards: a change of app or country discards them.
std::string boardsKey(const std::string& appID, const std::string& cc);

}  // namespace RootRouting
