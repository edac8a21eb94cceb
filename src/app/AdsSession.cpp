#include "app/AdsSession.h"

#include <exception>

namespace AdsSession {

namespace {

Outcome removeAll(const Steps& steps, const std::string& domain) {
    int status = steps.deleteSession();
    steps.log("sign-out: delete session, secret store status " + std::to_string(status));
    // A session left in the store would come back at the next start, so the
    // user must not be told it is gone.
    if (status != kDeleted && status != kNotFound)
        return {false, "The saved Apple Ads session could not be deleted from the keyring (status " +
                           std::to_string(status) + "). You are still signed in; try again once the keyring is unlocked."};
    steps.forgetProbeApp();
    try {
        steps.removeWebData(domain);
    } catch (const std::exception& error) {
        steps.log(std::string("sign-out: web data not removed: ") + error.what());
        return {false, error.what()};
    }
    steps.markSignedOut();
    return {true, {}};
}

}  // namespace

Outcome signOut(const Steps& steps, const std::string& domain) {
    struct Finish {
        const Steps& steps;
        ~Finish() {
            if (steps.finish) steps.finish();
        }
    } finish{steps};
    return removeAll(steps, domain);
}

void signOutConfirmed(const std::function<bool(const std::string&, const std::string&)>& confirm,
                      const std::function<void()>& run) {
    if (confirm(kQuestion, kExplanation)) run();
}

}  // namespace AdsSession
