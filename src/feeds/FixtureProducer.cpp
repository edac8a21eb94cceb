/*
 * Keeps canned reply bytes under a script and command word and hands them back unparsed, so the
 * caller decodes them like any producer's reply. Answers are set singly or from a folder, and a
 * later one for the same pair replaces the earlier. One lock guards both the answers and the
 * request log, as produce() may run on several threads.
 */
#include "feeds/FixtureProducer.h"

#include <fstream>
#include <sstream>

#include "feeds/FeedFailure.h"

void FixtureProducer::answer(const std::string& script, const std::string& command, std::string bytes) {
    std::lock_guard guard(lock_);
    answers_[{script, command}] = std::move(bytes);
}

void FixtureProducer::answerFrom(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator files(folder, error);
    if (error) throw Feed::Failure("cannot read the feed fixtures in " + folder.string() + ": " + error.message());
    for (const auto& entry : files) {
        const std::string name = entry.path().filename().string();
        const std::size_t blank = name.find(' ');
        if (!entry.is_regular_file() || blank == std::string::npos || !name.ends_with(".json")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!in) throw Feed::Failure("cannot read the feed fixture " + entry.path().string());
        // For "today.py today.json", 19 characters with the blank at 8, the length is 19 - 8 - 1 -
        // 5 = 5, giving "today".
        answer(name.substr(0, blank), name.substr(blank + 1, name.size() - blank - 1 - 5), bytes.str());
    }
}

std::string FixtureProducer::produce(const std::string& script, const Engine::Command& args, const Cancelled&) {
    std::string word = args.empty() ? std::string() : args.front();
    std::lock_guard guard(lock_);
    // Logged before the lookup, so unanswered requests are listed too.
    requests_.push_back({script, args});
    auto it = answers_.find({script, word});
    if (it == answers_.end()) throw Feed::Failure("No sample data for " + script + " " + word + ".");
    return it->second;
}

std::vector<FixtureProducer::Request> FixtureProducer::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}
