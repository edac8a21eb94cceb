#pragma once
// The Today board's state and its loading: the daily overview from the
// external feed producer, the last failure, the reload counter, and which of
// loading, failed or loaded the board draws. QtCore only.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "feeds/TodayRecords.h"

class FeedRunner;

struct TodayState {
    enum class Kind { loading, failed, loaded };
    Kind kind = Kind::loading;
    std::string message;  // failed
    TodayFeed feed;       // loaded

    static TodayState loading() { return {}; }
    static TodayState failed(std::string message) { return {Kind::failed, std::move(message), {}}; }
    static TodayState loaded(TodayFeed feed) { return {Kind::loaded, {}, std::move(feed)}; }
};

// A preset wins; then a failure, then no feed yet, then the feed.
TodayState todayState(const std::optional<TodayState>& preset, const std::optional<std::string>& failed,
                      const std::optional<TodayFeed>& feed);

// What the content shows under the pulse.
enum class TodayContent { error, cards, empty };
TodayContent todayContent(const TodayFeed& feed, bool failed);

namespace TodaySample {
// The renderer's fixed overview of four sample apps; no events or apps when `empty`.
TodayFeed feed(bool empty);
// The state a "Today state" slug names: "empty", "loading", "error", else the sample.
TodayState state(const std::string& slug);
}  // namespace TodaySample

// The sentence under the error panel's title: the missing producer is said as
// such, every other failure blames the rank database.
std::string todayErrorCause(const std::string& message);

class TodayModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        FeedRunner* feeds = nullptr;                    // null: FeedRunner::shared()
        std::function<void(const std::string&)> note;  // null: ShellErrors::note
    };

    TodayModel(std::optional<TodayState> preset, Deps deps, QObject* parent = nullptr);

    TodayState state() const { return todayState(preset_, failed_, feed_); }
    const std::optional<TodayFeed>& feed() const { return feed_; }
    const std::optional<std::string>& failed() const { return failed_; }
    int tick() const { return tick_; }

    // The board came on screen: the first load starts (never with a preset).
    void shown();
    // The window's reload token: the first value loads nothing, each change reloads.
    void reloadTokenChanged(int token);
    // The error panel's Retry: back to the skeleton at once, then a new load.
    void retry();

signals:
    void changed();

private:
    void load();
    void applyFeed(int generation, TodayFeed feed);
    void applyFailure(int generation, std::exception_ptr failure);

    std::optional<TodayState> preset_;
    Deps deps_;
    std::optional<TodayFeed> feed_;
    std::optional<std::string> failed_;
    int tick_ = 0;
    int generation_ = 0;
    bool started_ = false;
    std::optional<int> token_;
};

struct DecisionsFeed;
struct ReviewsFeed;

namespace TodayCounts {
// Decisions waiting: the reply's items; none without an items list.
std::optional<std::int64_t> waiting(const DecisionsFeed& feed);
// Reviews with no reply yet; none without a reviews list.
std::optional<std::int64_t> needReply(const ReviewsFeed& feed);
}  // namespace TodayCounts
