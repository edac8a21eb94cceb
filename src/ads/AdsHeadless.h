#pragma once
// The headless popularity modes: a one-shot request for a list of terms, a
// session check that leaves a status file, and a refresh of every tracked app
// and country. Each proves the session, writes its file and returns; the
// process then ends with status 0 whatever the outcome.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ads/AdsConsole.h"

namespace AdsHeadless {

// Runs an engine command and gives its reply; throws on failure or "ok" false.
using EngineCall = std::function<Engine::Value(const Engine::Command&)>;

// What a mode reaches besides the console.
struct Surroundings {
    AdsConsole* console = nullptr;  // null when this process cannot run one
    std::string unavailable;        // then why, as a sentence for the user
    EngineCall engine;
    std::function<void(const std::string&)> log;                  // the ads session log
    std::function<void(bool signedIn)> alertOncePerOutage;
    std::filesystem::path dataFolder;  // "ads-session.json" and "popularity-refresh.log" live here
};

// The process's console and neighbours.
Surroundings process();

// Blocking; on a worker thread while the GUI thread serves the page.
void popRequest(const Surroundings& around, const std::string& requestPath);
// Whether the request file reads as a request; a bad one is answered
// without starting the console.
bool popRequestReadable(const std::string& requestPath);
void keepAlive(const Surroundings& around);
void refreshAll(const Surroundings& around);

// Runs `body` on a worker thread while this (main) thread runs a
// QApplication's event loop, off screen when there is no display; returns
// the body's status once it is done, or ends the process with it when the
// ads console was made (its WebEngine objects are never torn down). A body
// that throws gives status 1, its reason on standard error.
int withEventLoop(const std::function<int()>& body);

}  // namespace AdsHeadless
