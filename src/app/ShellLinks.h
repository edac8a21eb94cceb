#pragma once
// What the Help menu needs: the maker's web links, the feedback mail with a
// prefilled message, the version and build texts, and the plain-text
// diagnostics report a user pastes into a support request. The links and
// the support address come from the build's configuration.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ShellLinks {

std::string help();
std::string releaseNotes();
std::string privacy();
std::string terms();
std::string supportAddress();

// This build and the system it runs on.
struct About {
    std::string version;  // "dev" when the build sets none
    std::string build;    // "dev" when the build sets none
    std::string os;       // QSysInfo::prettyProductName

    // Empty version or build texts become "dev".
    static About of(const std::string& version, const std::string& build, const std::string& os);
    static About current();
};

// The "mailto:" link of "Send Feedback…"; `appCount` is the focused
// window's number of apps, none without a window. None when the link
// cannot be made.
std::optional<std::string> feedbackURL(std::optional<int> appCount, const About& about = About::current());

// Everything the diagnostics report reads, taken at the moment it is built.
struct Report {
    About about;
    std::string locale;    // "en_US"
    std::string timeZone;  // "Europe/Berlin"
    std::optional<int> appCount;
    std::optional<bool> connected;       // the ads session; none until checked
    std::optional<std::string> synced;   // the last popularity sync, as its long date
    std::optional<std::int64_t> keywords;
    std::string keepAlive;               // the keep-alive agent's label
    bool unstable = false;               // ShellRestore::unstable of this process
    std::vector<std::string> shellErrors;  // ShellErrors::recent
    std::vector<std::string> feedErrors;   // FeedErrors::shared().lines()
};

// The report's lines joined by line feeds, none at the end; token-like runs
// in the shell's error lines are masked.
std::string diagnostics(const Report& report);

}  // namespace ShellLinks
