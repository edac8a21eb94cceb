#pragma once
// A feed producer that answers canned JSON, for tests and the snapshot
// renderer: one answer per script and command word.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "feeds/FeedProducer.h"

class FixtureProducer : public FeedProducer {
public:
    struct Request {
        std::string script;
        Engine::Command args;
    };

    // Answers `bytes` to every request of `script` whose command word is `command`.
    void answer(const std::string& script, const std::string& command, std::string bytes);
    // Takes every file "SCRIPT COMMAND.json" of the folder as the answer to
    // that script and command word ("today.py today.json"); other files are
    // left alone. Throws Feed::Failure when the folder cannot be read.
    void answerFrom(const std::filesystem::path& folder);

    std::string produce(const std::string& script, const Engine::Command& args, const Cancelled& cancelled) override;

    // Every request received, oldest first.
    std::vector<Request> requests() const;

private:
    mutable std::mutex lock_;
    std::map<std::pair<std::string, std::string>, std::string> answers_;
    std::vector<Request> requests_;
};
