#pragma once
// An engine in a test: answers each command with the reply its test set for
// the command's words, notes every command, and can hold the answer to one
// command until the test releases it.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"

class ScriptedEngine {
public:
    // The reply to commands that begin with these words.
    void answer(const std::vector<std::string>& words, std::string reply) {
        std::lock_guard lock(mutex_);
        replies_[words] = std::move(reply);
    }
    // The next command that begins with these words waits for release().
    void hold(std::vector<std::string> words) {
        std::lock_guard lock(mutex_);
        held_ = std::move(words);
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_.clear();
        }
        released_.notify_all();
    }
    std::vector<Engine::Command> calls(const std::string& word) {
        std::lock_guard lock(mutex_);
        std::vector<Engine::Command> out;
        for (const auto& c : calls_)
            if (!c.empty() && c.front() == word) out.push_back(c);
        return out;
    }
    bool holding() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    static bool begins(const Engine::Command& args, const std::vector<std::string>& words) {
        return !words.empty() && args.size() >= words.size() && std::equal(words.begin(), words.end(), args.begin());
    }

    std::string reply(const Engine::Command& args) {
        std::unique_lock lock(mutex_);
        calls_.push_back(args);
        // The longest matching prefix wins.
        const std::string* best = nullptr;
        std::size_t length = 0;
        for (const auto& [words, text] : replies_)
            if (begins(args, words) && words.size() >= length) {
                best = &text;
                length = words.size();
            }
        // The reply is chosen on arrival, so a held command answers as scripted then.
        std::string text = best ? *best : R"({"ok":false,"error":"no scripted reply"})";
        if (begins(args, held_)) {
            waiting_ = true;
            released_.wait(lock, [&] { return !begins(args, held_); });
            waiting_ = false;
        }
        return text;
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::vector<std::string>, std::string> replies_;
    std::vector<Engine::Command> calls_;
    std::vector<std::string> held_;
    bool waiting_ = false;

public:
    // Last, so the runner's pool finishes its requests before the replies and
    // the lock they use are gone.
    FeedErrors ring;
    FeedRunner runner{[this](const Engine::Command& args) { return reply(args); }, nullptr, ring};
};
