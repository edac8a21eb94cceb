#include "boards/keywords/RankChecker.h"

#include <algorithm>
#include <map>
#include <memory>

#include <QFutureWatcher>

#include "base/Clock.h"
#include "feeds/DataChanges.h"
#include "feeds/FeedRunner.h"

namespace {

// Each engine call stays short and the progress moves in small steps.
constexpr const char* kBatch = "25";
// Every board showing these ranks reloads on each announcement.
constexpr auto kLandSpacing = std::chrono::milliseconds(3000);

}  // namespace

RankChecker& RankChecker::shared(const std::string& app, const std::string& cc) {
    // Main thread only, like every checker; entries live until the process ends.
    static auto* all = new std::map<std::string, std::unique_ptr<RankChecker>>();
    auto& slot = (*all)[app + ":" + cc];
    if (!slot) slot = std::make_unique<RankChecker>(app, cc);
    return *slot;
}

RankChecker::RankChecker(std::string app, std::string cc, FeedRunner* feeds, const Clock* clock, QObject* parent)
    : QObject(parent), app_(std::move(app)), cc_(std::move(cc)), feeds_(feeds), clock_(clock) {}

RankChecker::~RankChecker() { inFlight_.cancel(); }

void RankChecker::start(std::int64_t due) {
    if (check_ || due <= 0) return;
    result_.reset();
    emit resultChanged();
    error_.reset();
    emit errorChanged();
    check_ = RankCheck{0, due};
    emit checkChanged();

    job_ = true;
    total_ = due;
    done_ = 0;
    pending_ = 0;
    lastLanded_.reset();
    stopping_ = false;
    reason_.reset();
    const std::uint64_t generation = ++generation_;
    // The first batch goes out on the next turn of the loop, so a cancel
    // right after the start stops the check before it asks anything.
    QMetaObject::invokeMethod(
        this, [this, generation] {
            if (generation == generation_ && job_) batch();
        },
        Qt::QueuedConnection);
}

void RankChecker::cancel() {
    if (!job_) return;
    // The engine stores a batch it has started whatever becomes of its
    // caller, so that batch is waited for rather than dropped.
    if (!asking_) return finish(0, total_);
    if (stopping_) return;
    stopping_ = true;
    // Until that batch lands the controls say the check is stopping.
    if (check_) {
        check_->stopping = true;
        emit checkChanged();
    }
}

void RankChecker::setResult(std::optional<CheckResult> result) {
    result_ = std::move(result);
    emit resultChanged();
}

void RankChecker::setError(std::optional<std::string> error) {
    error_ = std::move(error);
    emit errorChanged();
}

void RankChecker::batch() {
    FeedRunner& runner = feeds_ ? *feeds_ : FeedRunner::shared();
    inFlight_ = runner.run<RanksResult>({"ranks", app_, cc_, "--max", kBatch}, "kw_engine.py");
    asking_ = true;
    const std::uint64_t generation = generation_;
    // The engine stores ranks as it goes: the count follows them rather than
    // wait for the batch to end, which may take long (a stopping check waits
    // for it too).
    auto* progress = new QFutureWatcher<RanksResult>(this);
    connect(progress, &QFutureWatcherBase::progressValueChanged, this, [this, progress, generation](int value) {
        // Without the engine's range, Qt counts the results as progress.
        if (generation != generation_ || !check_ || progress->progressMaximum() <= 0) return;
        const std::int64_t shown = std::min(total_, done_ + value);
        if (shown <= check_->done) return;
        check_->done = shown;
        emit checkChanged();
    });
    connect(progress, &QFutureWatcherBase::finished, progress, &QObject::deleteLater);
    progress->setFuture(inFlight_);
    Feed::deliver(
        inFlight_, this,
        [this, generation](RanksResult reply) {
            if (generation != generation_ || !job_) return;
            asking_ = false;
            replied(reply);
        },
        [this, generation](std::exception_ptr failure) {
            if (generation != generation_ || !job_) return;
            asking_ = false;
            failed(Feed::describe(failure));
        });
}

void RankChecker::replied(const RanksResult& reply) {
    const std::int64_t c = reply.checked.value_or(0);
    if (!reason_ && reply.first_error && !reply.first_error->empty()) reason_ = reply.first_error;
    done_ += c;
    pending_ += c;
    if (check_) {
        // Never back: searches that failed were counted while the batch ran.
        check_->done = std::max(check_->done, std::min(total_, done_));
        emit checkChanged();
    }
    const auto now = (clock_ ? *clock_ : Clock::current()).now();
    if (pending_ > 0 && (!lastLanded_ || now - *lastLanded_ >= kLandSpacing)) {
        land();
        lastLanded_ = now;
    }

    if (reply.due.value_or(0) == 0) return finish(0, std::nullopt);
    if (c == 0) return finish(std::max(total_ - done_, reply.errors.value_or(0)), std::nullopt, true);
    if (done_ >= total_) return finish(0, std::nullopt);
    if (stopping_) return finish(0, total_);
    batch();
}

void RankChecker::failed(const std::string& message) {
    // A cancelled check is never reported as an error.
    if (stopping_) return finish(0, total_);
    error_ = message;
    if (!reason_) reason_ = message;
    emit errorChanged();
    finish(total_ - done_, std::nullopt);
}

void RankChecker::land() {
    ++landed_;
    pending_ = 0;
    (feeds_ ? *feeds_ : FeedRunner::shared()).changes().mark(DataChange{app_, cc_, DataChange::Kind::ranks});
    emit landedChanged();
}

void RankChecker::finish(std::int64_t failedCount, std::optional<std::int64_t> stoppedOf, bool searches) {
    ++generation_;
    if (pending_ > 0) land();
    check_.reset();
    job_ = false;
    asking_ = false;
    stopping_ = false;
    inFlight_ = {};
    emit checkChanged();
    result_ = CheckResult{done_, failedCount, stoppedOf, failedCount > 0 ? reason_ : std::nullopt,
                          searches && failedCount > 0};
    emit resultChanged();
}
