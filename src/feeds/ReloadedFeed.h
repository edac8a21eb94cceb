#pragma once
// One board's reply and its reloads: the first load when the board is shown,
// Retry and the window's reload token bump a counter, a newer load
// supersedes the one under way (its end is dropped), and only a success
// replaces the held reply, so a failed reload leaves the earlier one on
// screen. Lives in the board's model and is used on its thread.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QFuture>
#include <QObject>

#include "feeds/FeedRunner.h"

template <class Record>
class ReloadedFeed {
public:
    ReloadedFeed() = default;
    ReloadedFeed(const ReloadedFeed&) = delete;
    ReloadedFeed& operator=(const ReloadedFeed&) = delete;
    ~ReloadedFeed() {
        if (running_.isRunning()) running_.cancel();
    }

    // True the first time the board is shown: the first load is due.
    bool appear() {
        if (appeared_) return false;
        appeared_ = true;
        return true;
    }
    // True when the window's new token should reload: never for the first
    // value, which is only remembered, nor before the board was shown.
    bool tokenChanged(std::int64_t token) {
        const bool first = !token_;
        if (token_ == token) return false;
        token_ = token;
        return !first && appeared_;
    }
    bool appeared() const { return appeared_; }
    void bump() { ++tick_; }

    // Starts `request`, superseding the load under way; `applied` runs on
    // `context`'s thread once this load's outcome is held.
    void load(QFuture<Record> request, QObject* context, std::function<void()> applied) {
        if (running_.isRunning()) running_.cancel();
        const int generation = ++generation_;
        running_ = request;
        Feed::deliver(
            std::move(request), context,
            [this, generation, applied](Record record) {
                if (generation != generation_) return;
                feed_ = std::move(record);
                failed_.reset();
                applied();
            },
            [this, generation, applied](std::exception_ptr failure) {
                if (generation != generation_) return;
                failed_ = Feed::describe(failure);
                applied();
            });
    }

    const std::optional<Record>& feed() const { return feed_; }
    const std::optional<std::string>& failed() const { return failed_; }
    int tick() const { return tick_; }

private:
    std::optional<Record> feed_;
    std::optional<std::string> failed_;
    int tick_ = 0;
    bool appeared_ = false;
    std::optional<std::int64_t> token_;
    int generation_ = 0;
    QFuture<Record> running_;
};
