#pragma once
// Helpers for the window model's tests: a Qt core application, waiting on
// the event loop with a bound, a private preferences file, and fakes of the
// engine, the alerts and the ads session.

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/ShellServices.h"
#include "feeds/FeedRunner.h"
#include "support/EventLoop.h"
#include "support/TestKit.h"
#include "ui/kit/UserMessage.h"

namespace AppTest {

inline QCoreApplication& app() { return TestKit::coreApplication("app_tests"); }

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    app();
    return TestKit::spinUntil(condition, limit);
}

// Points XDG_CONFIG_HOME (the preferences file) at a temporary folder for one test.
class PrivatePreferences {
public:
    PrivatePreferences() {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        if (previous) previous_ = previous;
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }
    ~PrivatePreferences() {
        if (previous_) setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::path file() const { return dir_.path() / "Ostralyn" / "Ostralyn.conf"; }

private:
    TestKit::TempDir dir_;
    std::optional<std::string> previous_;
};

// The engine as the feed runner sees it: canned replies by command word
// (or by the call's number for that word), every command kept, and
// optionally replies held until the test lets each call go.
class FakeEngine {
public:
    void answer(const std::string& word, std::string reply) {
        std::lock_guard guard(mutex_);
        replies_[word] = [reply = std::move(reply)](int) { return reply; };
    }
    // The n-th call of the word (from 0) gets replies[n], later calls the last.
    void answerInTurn(const std::string& word, std::vector<std::string> replies) {
        std::lock_guard guard(mutex_);
        replies_[word] = [replies = std::move(replies)](int n) {
            return replies[std::min<std::size_t>(static_cast<std::size_t>(n), replies.size() - 1)];
        };
    }
    // Calls of this word wait until their number is released.
    void hold(const std::string& word) {
        std::lock_guard guard(mutex_);
        held_[word];
    }
    void release(const std::string& word, int n) {
        std::lock_guard guard(mutex_);
        held_[word].insert(n);
        changed_.notify_all();
    }
    // Lets every held and future reply go, so the runner's pool can finish.
    void releaseAll() {
        std::lock_guard guard(mutex_);
        held_.clear();
        changed_.notify_all();
    }
    std::vector<Engine::Command> calls() const {
        std::lock_guard guard(mutex_);
        return calls_;
    }
    std::vector<Engine::Command> calls(const std::string& word) const {
        std::vector<Engine::Command> out;
        for (const auto& call : calls())
            if (!call.empty() && call.front() == word) out.push_back(call);
        return out;
    }

    FeedRunner::EngineCall call() {
        return [this](const Engine::Command& args) {
            const std::string word = args.empty() ? std::string() : args.front();
            std::unique_lock lock(mutex_);
            const int n = counts_[word]++;
            calls_.push_back(args);
            changed_.wait(lock, [&] {
                auto held = held_.find(word);
                return held == held_.end() || held->second.count(n) > 0;
            });
            auto found = replies_.find(word);
            return found == replies_.end() ? std::string(R"({"ok":false,"error":"no canned reply"})")
                                           : found->second(n);
        };
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::function<std::string(int)>> replies_;
    std::map<std::string, std::set<int>> held_;
    std::map<std::string, int> counts_;
    std::vector<Engine::Command> calls_;
};

// The alerts, the save panel and the file manager, answered and recorded.
class FakeUi : public ShellUi {
public:
    struct Alert {
        std::string message;
        std::string informative;
    };
    bool confirm = true;
    std::optional<std::string> exportPath;
    std::vector<Alert> questions;
    std::vector<Alert> errors;
    std::vector<std::string> suggested;
    std::vector<std::string> revealed;

    bool confirmRemoval(const std::string& message, const std::string& informative) override {
        questions.push_back({message, informative});
        return confirm;
    }
    std::optional<std::string> chooseExportFile(const std::string& suggestedName) override {
        suggested.push_back(suggestedName);
        return exportPath;
    }
    void showError(const std::string& message, const std::string& informative) override {
        errors.push_back({message, informative});
    }
    void reveal(const std::string& path) override { revealed.push_back(path); }
    void notice(const std::string& text) override { notices.push_back(text); }
    std::vector<std::string> notices;
};

class FakeConsole : public ShellConsole {
public:
    struct DetailedFailure : std::runtime_error, UserMessage::Detailed {
        DetailedFailure(const std::string& sentence, std::string detail)
            : std::runtime_error(sentence), UserMessage::Detailed{std::move(detail)} {}
    };

    std::optional<bool> signedIn;
    bool fetching = false;
    std::vector<std::vector<std::string>> candidateLists;
    std::optional<std::string> refreshFailure;
    std::string refreshDetail;  // kept behind the failure's sentence, as the ads console does
    std::vector<std::pair<std::string, std::string>> refreshed;  // app, country (recorded on the worker)
    mutable std::mutex lock;

    std::optional<bool> connected() const override { return signedIn; }
    bool syncing() const override { return fetching; }
    void setCandidates(const std::vector<std::string>& ids) override { candidateLists.push_back(ids); }
    long long refresh(const std::string& appID, const std::string& cc, int days) override {
        {
            std::lock_guard guard(lock);
            refreshed.emplace_back(appID, cc);
            lastDays = days;
        }
        // Nothing of this object is read after `during`: a test may let it end after the model is gone.
        std::optional<std::string> failure = refreshFailure;
        std::string detail = refreshDetail;
        if (during) during();
        if (failure && !detail.empty()) throw DetailedFailure(*failure, detail);
        if (failure) throw std::runtime_error(*failure);
        return 3;
    }
    int lastDays = -1;
    std::function<void()> during;  // runs inside refresh, on the worker
};

}  // namespace AppTest
