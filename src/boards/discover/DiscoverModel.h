#pragma once
// The Discover screen's state and request cycle: a typed prefix becomes a
// "discover" request after a pause (or at once on Return), replies are kept
// per prefix key, every request races a time limit, late replies are cached
// but not shown, and the ticked phrases are tracked with "track". QtCore
// only; the widgets draw what it holds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPointer>

#include "engine/Engine.h"
#include "feeds/AppRecords.h"
#include "feeds/CommandRecords.h"

class FeedRunner;
struct DataChange;

class DiscoverModel : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { Idle, Loading, Loaded, Failed };
        Kind kind = Kind::Idle;
        std::string message;  // Failed only: the sentence the user reads
        static Phase failed(std::string message) { return {Kind::Failed, std::move(message)}; }
        bool operator==(const Phase&) const = default;
    };

    struct TrackState {
        enum class Kind { Idle, Working, Done, Failed };
        Kind kind = Kind::Idle;
        std::int64_t count = 0;  // Done only
        std::string message;     // Failed only
        bool operator==(const TrackState&) const = default;
    };

    // A frozen state for snapshots; while present the screen loads nothing.
    struct Preset {
        std::string text;
        std::optional<DiscoverFeed> feed;
        Phase phase;
        std::optional<std::set<std::string>> picked;  // none: the automatic ticks with minPop 0
        std::vector<std::string> seeds;
        // The sample states by key ("empty", "loading", "error", "failed",
        // "noads"; any other key: the full ten-row reply).
        static Preset sample(const std::string& key);
    };

    // A one-shot timer on this thread; calling the returned function stops it.
    using After = std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()>)>;

    struct Deps {
        // The three engine commands; null: the feed runner with "kw_engine.py".
        // The token of "discover" asks the engine to stop (time-out, a new prefix).
        std::function<QFuture<DiscoverFeed>(Engine::Command, std::stop_token)> discover;
        std::function<QFuture<KWList>(Engine::Command)> list;
        std::function<QFuture<TrackOut>(Engine::Command)> track;
        FeedRunner* feeds = nullptr;  // null: FeedRunner::shared()
        After after;                  // null: QTimer
        std::vector<std::string> arguments;  // the process arguments ("--prefix")
    };

    DiscoverModel(AppRow app, std::string cc, std::optional<Preset> preset, Deps deps, QObject* parent = nullptr);
    ~DiscoverModel() override;

    // Triggers of the screen.
    void appear();                              // shown: "--prefix", focus, seeds
    void setText(const std::string& text);      // typing; commits after the pause
    void submit();                              // Return: commits at once
    void chooseSeed(const std::string& seed);   // a seed chip
    void setMinPop(std::int64_t value);
    void setPicked(const std::string& term, bool on);  // a tick box
    void setFieldFocused(bool on);
    void reloadTokenChanged(std::int64_t token);  // reacts to changes only
    void retry();                                  // the error card's Retry
    void trackPicked();                            // the track button, Ctrl+Return

    // The request cycle; `done` runs once the outcome was applied or dropped.
    void load(const std::string& prefix, bool force, std::function<void()> done = {});
    void reloadInPlace();

    const AppRow& app() const { return app_; }
    const std::string& cc() const { return cc_; }
    const std::string& text() const { return text_; }
    const std::string& prefix() const { return prefix_; }
    std::int64_t minPop() const { return minPop_; }
    const Phase& phase() const { return phase_; }
    const std::set<std::string>& picked() const { return picked_; }
    const TrackState& track() const { return track_; }
    const std::vector<std::string>& seeds() const { return seeds_; }
    bool fieldFocused() const { return fieldFocused_; }
    const std::map<std::string, DiscoverFeed>& cache() const { return cache_; }

    // The reply for the prefix key of `prefix`, or none.
    const DiscoverFeed* current() const;
    // The rows on show; empty without a current reply.
    // The shown prefix's phrases; valid until the model changes.
    const std::vector<DiscoverRow>& rows() const;
    // Rows on show, none of them with a popularity.
    bool noPopularity() const;

signals:
    void changed();

private:
    struct Pending;
    void commit(const std::string& prefix);
    // The request cycle; `repick` replaces the ticks with the automatic ones
    // when the reply is shown.
    void fetch(const std::string& prefix, bool force, bool repick, std::function<void()> done);
    // A track or an untrack made elsewhere, carried into the replies kept.
    void followTracking(const DataChange& change);
    void loadSeeds();
    std::function<void()> after(std::chrono::milliseconds delay, std::function<void()> work);
    QFuture<DiscoverFeed> sendDiscover(Engine::Command command, std::stop_token stop);

    AppRow app_;
    std::string cc_;
    std::optional<Preset> preset_;
    Deps deps_;

    std::string text_;
    std::string prefix_;
    std::int64_t minPop_ = 0;
    Phase phase_;
    std::map<std::string, DiscoverFeed> cache_;
    std::set<std::string> picked_;
    TrackState track_;
    std::vector<std::string> seeds_;
    bool fieldFocused_ = false;
    std::optional<std::int64_t> reloadToken_;

    std::function<void()> stopPause_;     // the pending commit of `text`
    // The load the prefix started: its result and its stop request.
    QFuture<DiscoverFeed> keyed_;
    std::stop_source keyedStop_{std::nostopstate};
    std::uint64_t sent_ = 0;              // numbers every request
    std::map<std::string, std::uint64_t> applied_;  // per key, the newest request applied
};
