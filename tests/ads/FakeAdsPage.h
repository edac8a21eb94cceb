#pragma once
// A scripted web page for the ads console's logic: the address is whatever
// the test sets, script calls answer from a queue (a result or a script
// error) and are recorded, and cookies live in memory.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "ads/AdsPage.h"

namespace Fakes {

class MemoryCookieJar : public CookieJar {
public:
    std::vector<AdsCookie> all() override {
        std::lock_guard lock(mutex_);
        return cookies_;
    }
    void set(const AdsCookie& cookie) override {
        std::lock_guard lock(mutex_);
        for (auto& existing : cookies_)
            if (existing.name == cookie.name && existing.domain == cookie.domain && existing.path == cookie.path) {
                existing = cookie;
                return;
            }
        cookies_.push_back(cookie);
    }

private:
    std::mutex mutex_;
    std::vector<AdsCookie> cookies_;
};

class FakeAdsPage : public AdsPage {
public:
    struct Call {
        std::string body;
        Engine::Value arguments;
        std::chrono::milliseconds timeout;
    };
    struct Load {
        std::string url;
        std::chrono::seconds timeout;
    };

    void setUrl(std::string url) {
        std::lock_guard lock(mutex_);
        url_ = std::move(url);
    }
    // The console's reply to the next script call, as the script returns it.
    void reply(int status, const std::string& text) { push(Engine::Value::array({status, text})); }
    void push(Engine::Value result) {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(result));
    }
    void fail(const std::string& message) {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(ScriptError(message));
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<Load> loads() const {
        std::lock_guard lock(mutex_);
        return loads_;
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

    std::string url() const override {
        std::lock_guard lock(mutex_);
        return url_;
    }
    void load(const std::string& url, std::chrono::seconds timeout) override {
        std::lock_guard lock(mutex_);
        loads_.push_back({url, timeout});
    }
    // An empty queue answers as a lost result would.
    Engine::Value callAsync(const std::string& body, const Engine::Value& arguments,
                            std::chrono::milliseconds timeout) override {
        if (whileCalled) whileCalled();
        std::lock_guard lock(mutex_);
        calls_.push_back({body, arguments, timeout});
        if (queue_.empty()) throw ScriptError("no scripted result");
        auto next = std::move(queue_.front());
        queue_.pop_front();
        if (auto* error = std::get_if<ScriptError>(&next)) throw *error;
        return std::get<Engine::Value>(next);
    }
    CookieJar& cookies() override { return jar; }
    void openExternally(const std::string& url) override {
        std::lock_guard lock(mutex_);
        opened_.push_back(url);
    }

    MemoryCookieJar jar;
    // Runs while a script call is under way (before it answers).
    std::function<void()> whileCalled;

private:
    mutable std::mutex mutex_;
    std::string url_;
    std::deque<std::variant<Engine::Value, ScriptError>> queue_;
    std::vector<Call> calls_;
    std::vector<Load> loads_;
    std::vector<std::string> opened_;
};

}  // namespace Fakes
