#pragma once
// Signing out of Apple Ads forgets the console session on this computer: the
// saved session in the secret store, the remembered probe app, and the
// console's web data and cookies of Apple's web domain. Campaigns on Apple's
// side are never touched. Every removal must succeed ("not found" counts as
// done) before the session is marked signed out; otherwise the user is told.

#include <functional>
#include <string>

namespace AdsSession {

inline constexpr const char* kQuestion = "Sign out of Apple Ads?";
inline constexpr const char* kExplanation =
    "This deletes the Apple Ads session saved on this computer. Popularity stops updating until you sign in "
    "again. Your campaigns are not touched.";

// The secret store's statuses as the cookie vault reports them.
inline constexpr int kDeleted = 0;
inline constexpr int kNotFound = -25300;

// Each removal, reached through the ads layer.
struct Steps {
    // Deletes the saved session items; the status of the current item's deletion.
    std::function<int()> deleteSession;
    // The ads session log.
    std::function<void(const std::string&)> log;
    std::function<void()> forgetProbeApp;
    // Removes the console's web data and cookies of `domain` and its
    // subdomains; throws a std::exception whose what() is a sentence for the user.
    std::function<void(const std::string& domain)> removeWebData;
    std::function<void()> markSignedOut;
    // Called last, whatever the outcome, once deleteSession has run.
    std::function<void()> finish;
};

struct Outcome {
    bool signedOut = false;
    // Why the session stays, for the user; empty when signed out.
    std::string problem;

    bool operator==(const Outcome&) const = default;
};

// Runs the removals in order, stopping at the first that fails. Blocking;
// not on the GUI thread (the web data removal waits for the page's store).
Outcome signOut(const Steps& steps, const std::string& domain);

// Asks first; nothing happens unless `confirm` answers yes. `run` starts the
// sign-out without waiting for it.
void signOutConfirmed(const std::function<bool(const std::string& question, const std::string& explanation)>& confirm,
                      const std::function<void()>& run);

}  // namespace AdsSession
