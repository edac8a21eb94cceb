#pragma once
// The one ads console of this process, wired to its real surroundings: the
// WebEngine page, the hosts in the preferences, the engine through the feed
// runner, the cookie vault, the keep-alive agent and the probe app setting.
// It needs a QApplication; the page lives on the GUI thread.

#include <filesystem>
#include <optional>
#include <string>

#include "ads/AdsConsole.h"

class WebAdsPage;

namespace AdsShared {

// Made on first use (on the GUI thread; a worker's first call waits for it
// there), then started: cookies restored, home page loaded, keep-alive loop running.
AdsConsole& console();
WebAdsPage& page();
// Whether this process made its console.
bool made();

// Runs an engine command through the feed runner ("kw_engine.py") and waits
// for its reply; throws when it fails or "ok" is false. Not on the GUI thread.
Engine::Value engine(const Engine::Command& command);

// A private 0700 folder under $XDG_RUNTIME_DIR (or the system temp folder).
std::filesystem::path temporaryFolder();

// Saves the console's cookies once more (the profile forgets them at exit).
void saveCookies();

// Ends a process that made its console without tearing down WebEngine
// objects that worker threads may still hold; flushes output first.
[[noreturn]] void endProcess(int status);

}  // namespace AdsShared
