#include "feeds/FixtureProducer.h"

#include "feeds/FeedFailure.h"

void FixtureProducer::answer(const std::string& script, const std::string& command, std::string bytes) {
    std::lock_guard guard(lock_);
    answers_[{script, command}] = std::move(bytes);
}

std::string FixtureProducer::produce(const std::string& script, const Engine::Command& args, const Cancelled&) {
    std::string word = args.empty() ? std::string() : args.front();
    std::lock_guard guard(lock_);
    requests_.push_back({script, args});
    auto it = answers_.find({script, word});
    if (it == answers_.end()) throw Feed::Failure("No sample data for " + script + " " + word + ".");
    return it->second;
}

std::vector<FixtureProducer::Request> FixtureProducer::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}
