#pragma once
// The real feed producer: runs the program named by the preference
// "feeds.producer" with the script name and the arguments as its argument
// vector (no shell, no standard input), within a time limit and a cap on
// its output, and returns what it printed.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "feeds/FeedProducer.h"

class ProgramProducer : public FeedProducer {
public:
    struct Limits {
        std::chrono::milliseconds time = std::chrono::seconds(60);
        std::size_t output = std::size_t{16} << 20;
    };

    // The clock measures the time limit; the engine clock when none is given.
    ProgramProducer();
    explicit ProgramProducer(Limits limits, const Clock* clock = nullptr);

    std::string produce(const std::string& script, const Engine::Command& args, const Cancelled& cancelled) override;

    // The program path from the preference; nothing when unset or empty.
    static std::optional<std::string> configuredProgram();

private:
    Limits limits_;
    const Clock* clock_;
};
