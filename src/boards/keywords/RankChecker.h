#pragma once
// "Check ranks": asks the engine's "ranks" command batch after batch until
// the due keywords of one app in one country are checked, publishing the
// progress, a throttled "new ranks stored" count (marked as changed data,
// so every board showing these ranks reloads) and the outcome. One checker
// per app and country lives for the whole process, so a check goes on while
// the user looks elsewhere.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <QFuture>
#include <QObject>

#include "boards/keywords/KeywordsRecords.h"
#include "feeds/CommandRecords.h"

class Clock;
class FeedRunner;

class RankChecker : public QObject {
    Q_OBJECT
public:
    // The process's checker of this app and country, made on first request.
    static RankChecker& shared(const std::string& app, const std::string& cc);

    // An idle checker of its own (previews, tests); `feeds` null: the shared
    // runner, `clock` null: Clock::current().
    RankChecker(std::string app, std::string cc, FeedRunner* feeds = nullptr, const Clock* clock = nullptr,
                QObject* parent = nullptr);
    ~RankChecker() override;

    const std::string& app() const { return app_; }
    const std::string& cc() const { return cc_; }
    const std::optional<RankCheck>& check() const { return check_; }
    const std::optional<CheckResult>& result() const { return result_; }
    const std::optional<std::string>& error() const { return error_; }
    std::int64_t landed() const { return landed_; }
    // Whether a check's job exists (it can be cancelled).
    bool running() const { return job_; }

    // Starts checking `due` keywords; nothing while a check runs or for due <= 0.
    void start(std::int64_t due);
    // Stops the running check. A batch already asked for still runs to its
    // end in the engine, so the check ends once it lands, counting it; till
    // then the check reads as stopping. Nothing when idle.
    void cancel();
    // The screen words a check that found nothing due itself.
    void setResult(std::optional<CheckResult> result);
    void setError(std::optional<std::string> error);

signals:
    void checkChanged();
    void resultChanged();
    void errorChanged();
    void landedChanged();

private:
    void batch();
    void replied(const RanksResult& reply);
    void failed(const std::string& message);
    // `searches`: the failed keywords are searches the engine could not make.
    void finish(std::int64_t failedCount, std::optional<std::int64_t> stoppedOf, bool searches = false);
    void land();

    std::string app_;
    std::string cc_;
    FeedRunner* feeds_;
    const Clock* clock_;
    std::optional<RankCheck> check_;
    std::optional<CheckResult> result_;
    std::optional<std::string> error_;
    std::int64_t landed_ = 0;
    bool job_ = false;

    // The running check's loop state.
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    std::int64_t pending_ = 0;
    std::optional<std::chrono::system_clock::time_point> lastLanded_;
    std::uint64_t generation_ = 0;  // a reply of an ended check is dropped
    bool asking_ = false;           // a batch is in flight
    bool stopping_ = false;         // cancelled; ends when the batch in flight lands
    std::optional<std::string> reason_;  // the first failure's message
    QFuture<RanksResult> inFlight_;
};
