#pragma once
// The sign-out's removals wired to the ads layer: the cookie vault in a
// secret store, the ads session log, the "adsProbeApp" preference, and the
// console's page and signed-in flag when this process made its console.

#include <functional>
#include <string>

#include "app/AdsSession.h"

class SecretStore;

namespace AdsSignOut {

// Apple's web domain, the parent domain of the ads console's hosts.
std::string domain();

// The steps against `store`. Without a console in this process, no page
// holds web data (its profile keeps nothing on disk) and no flag is shown.
AdsSession::Steps steps(SecretStore& store);
// As above; `forgetSession` lets go of the session this process holds in
// memory (the console's cookie vault above), before the item is deleted, and
// `releaseSession` lets it save a newly proven session once the sign-out ends.
AdsSession::Steps steps(SecretStore& store, std::function<void()> forgetSession,
                        std::function<void()> releaseSession);

}  // namespace AdsSignOut
