#pragma once
// The one ads console of this process, wired to its real surroundings: the
// WebEngine page, the hosts in the preferences, the engine through the feed
// runner, the cookie vault, the keep-alive agent and the probe app setting.
// It needs a QApplication; the page lives on the GUI thread.

#include <optional>
#include <stdexcept>
#include <string>

#include "ads/AdsConsole.h"

class WebAdsPage;

namespace AdsShared {

// Why this process cannot start the web engine, or nothing when it can.
// Chromium ends the whole process when it runs as root with its sandbox on;
// only the user turns the sandbox off (QTWEBENGINE_DISABLE_SANDBOX set, or
// --no-sandbox among QTWEBENGINE_CHROMIUM_FLAGS). A null text is an unset variable.
std::optional<std::string> webEngineRefusal(unsigned effectiveUser, const char* disableSandbox,
                                            const char* chromiumFlags);

// The console cannot run in this process; what() is the sentence for the user.
struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Made on first use (on the GUI thread; a worker's first call waits for it
// there), then started: cookies restored, home page loaded, keep-alive loop
// running. Throws Unavailable, before any web engine object exists, when
// webEngineRefusal gives a reason or the page's library cannot be loaded.
AdsConsole& console();
WebAdsPage& page();
// Whether this process made its console.
bool made();

// Runs an engine command through the feed runner ("kw_engine.py") and waits
// for its reply; throws when it fails or "ok" is false. Not on the GUI thread.
Engine::Value engine(const Engine::Command& command);

// Saves the console's cookies once more if they changed (the profile forgets them at exit).
void saveCookies();

// The user signs out: the console's vault writes nothing more until a check
// proves a new session, so the deleted session item is never made again.
void forgetSession();
// The sign-out has ended; a later proven session is saved again.
void releaseSession();

// Ends a process that made its console without tearing down WebEngine
// objects that worker threads may still hold; flushes output first.
[[noreturn]] void endProcess(int status);

}  // namespace AdsShared
