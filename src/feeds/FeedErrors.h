#pragma once
// The feed error ring: the last 20 failed feed requests, scrubbed of their
// arguments and token-like runs, for the diagnostics text. Written from the
// runner's pool threads under a lock.

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Engine.h"

class FeedErrors {
public:
    static constexpr std::size_t kCapacity = 20;

    // The program's one ring; tests make rings of their own.
    static FeedErrors& shared();

    // "HH:mm:ss source command: scrubbed message", source "engine" for a
    // request the engine answered, else the script name. Never fails.
    void note(const std::string& script, const Engine::Command& args, bool inProcess, const std::string& message,
              std::chrono::system_clock::time_point at);
    // A copy of the lines, oldest first.
    std::vector<std::string> lines() const;

    // The command word for logs: the first argument when it looks like one, else "feed".
    static std::string command(const Engine::Command& args);
    // One line of at most 240 characters with the request's arguments masked.
    static std::string scrub(const std::string& message, const Engine::Command& args);
    // The text with each run of 32 or more token characters (letters, digits,
    // "_+/=.-") replaced by "[redacted]".
    static std::string redact(const std::string& text);
    // The UTC time of day, HH:mm:ss.
    static std::string timeOfDay(std::chrono::system_clock::time_point at);

private:
    mutable std::mutex lock_;
    std::deque<std::string> ring_;
};
