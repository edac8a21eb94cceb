#pragma once
// The tool server's way to the Apple Ads session: the desktop executable's
// "--pop-request" mode, run as a child process in a private folder, so the web
// engine never loads into (nor aborts) the tool server's own process.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "headless/MCPServer.h"

namespace PopRequestChild {

// A fetch may wait out Apple's rate limits for minutes.
constexpr std::chrono::minutes kLimit{15};

// Removes the private folders that a killed run left behind: those no live
// fetch holds locked.
void sweep();

// Runs `program --pop-request DIR/req.json` without a shell and maps its
// answer; a failed fetch carries the child's raw text. Past `limit` the child's
// process group is killed, and when this process ends the child is sent
// SIGTERM. One child at a time; never throws.
MCPServer::AdsOutcome fetch(const std::filesystem::path& program, const std::string& cc,
                            const std::vector<std::string>& terms, std::chrono::milliseconds limit = kLimit,
                            const Clock& clock = Clock::current());

}  // namespace PopRequestChild
