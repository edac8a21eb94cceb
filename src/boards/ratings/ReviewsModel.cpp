/*
 * Holds the loaded reviews, the filters and selection, and the draft for the review in the detail,
 * and sends that draft as a reply through the feed runner. New reviews and changes of filter or
 * selection end in settle(), which matches the draft to the detail and then emits changed. Sending
 * takes two steps: askSend() raises confirming_, and confirmSend() checks again, writes the text
 * to a temporary file and passes its path on. The answer comes back to finish, which frees the
 * review's id in inFlight_ and updates the draft if it still exists.
 */
#include "boards/ratings/ReviewsModel.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFutureWatcher>
#include <QTemporaryFile>

#include "base/Clock.h"
#include "base/Folders.h"
#include "base/Text.h"
#include "feeds/FeedRunner.h"

ReplyDraft::ReplyDraft(std::string reviewId, QObject* parent) : QObject(parent), reviewId_(std::move(reviewId)) {}

void ReplyDraft::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    count_ = Text::graphemes(text.toStdString());
    emit changed();
}

ReviewsModel::ReviewsModel(FeedRunner* runner, std::filesystem::path replyFolder, QObject* parent)
    : QObject(parent), runner_(runner ? runner : &FeedRunner::shared()), replyFolder_(std::move(replyFolder)) {}

void ReviewsModel::setReviews(std::vector<Review> reviews) { setFeed(std::move(reviews), {}); }

void ReviewsModel::setFeed(std::vector<Review> reviews, std::vector<std::string> errors) {
    // keepFailed reads the old reviews and the errors, so it must run before failures_ takes the
    // errors by move.
    all_ = ReviewsRules::keepFailed(all_, std::move(reviews), errors);
    failures_ = std::move(errors);
    loadFailure_.reset();
    ++feedGeneration_;
    settle();
}

void ReviewsModel::setLoadFailure(std::optional<std::string> message) {
    if (message == loadFailure_) return;
    // A reload that failed as a whole is what the board now says; the apps
    // the load before could not read were that load's news.
    if (message) failures_.clear();
    loadFailure_ = std::move(message);
    emit changed();
}

void ReviewsModel::setFilter(ReplyFilter filter) {
    state_.filter = filter;
    settle();
}

// Tapping the chosen app again clears the filter, as does tapping without an id.
void ReviewsModel::tapApp(const std::optional<std::string>& appId) {
    state_.appFilter = appId && state_.appFilter != appId ? appId : std::nullopt;
    settle();
}

void ReviewsModel::tapTopic(ReviewTopic topic) {
    state_.topicFilter = state_.topicFilter == topic ? std::nullopt : std::optional(topic);
    settle();
}

void ReviewsModel::pick(const std::string& reviewId) {
    state_.sel = reviewId;
    settle();
}

void ReviewsModel::skip() {
    if (const Review* review = detail()) state_.skipped.insert(review->id);
    settle();
}

bool ReviewsModel::detailNeeds() const {
    const Review* review = detail();
    return review && ReviewsRules::needsReply(*review, state_.skipped);
}

ReviewRefs ReviewsModel::same() const {
    const Review* review = detail();
    return review ? ReviewsRules::same(all_, *review) : ReviewRefs{};
}

ReviewTiles ReviewsModel::tiles(const QDate& today) const { return ReviewsRules::tiles(scope(), state_.skipped, today); }

QDate ReviewsModel::localToday() {
    const auto now = Clock::current().now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().date();
}

// The detail keys its draft by the review id: another review gets a fresh,
// empty draft, and a reload with the same review keeps it.
void ReviewsModel::settle() {
    const Review* review = detail();
    if (!review) {
        // The deletion is deferred, so a slot still running on the old draft can finish before the
        // object goes.
        if (draft_) draft_->deleteLater();
        draft_ = nullptr;
    } else if (!draft_ || draft_->reviewId() != review->id) {
        if (draft_) draft_->deleteLater();
        draft_ = new ReplyDraft(review->id, this);
        connect(draft_, &ReplyDraft::changed, this, &ReviewsModel::draftChanged);
    }
    emit changed();
}

// The inFlight_ test covers a draft that was replaced while its reply was under way: coming back
// to that review makes a new draft whose sending_ is false, yet a second send must wait for the
// first answer.
bool ReviewsModel::canSend() const {
    return draft_ && detailNeeds() && !draft_->blank() && !draft_->overLimit() && !draft_->sending_ &&
           !draft_->sent_ && !inFlight(draft_->reviewId());
}

void ReviewsModel::askSend() {
    if (!canSend()) return;
    draft_->confirming_ = true;
    emit draft_->changed();
}

void ReviewsModel::cancelSend() {
    if (!draft_ || !draft_->confirming_) return;
    draft_->confirming_ = false;
    emit draft_->changed();
}

std::filesystem::path ReviewsModel::privateFolder() {
    const std::filesystem::path base = Folders::runtimeDir().value_or(QDir::tempPath().toStdString());
    const std::filesystem::path folder = base / ("ostralyn-" + std::to_string(::getuid()));
    // A folder left by an earlier run is fine here; the checks below decide whether it can be
    // used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("Could not make the folder for reply files: " + std::string(std::strerror(errno)));
    // Someone else's folder, or a link planted in a shared temp folder, is refused.
    struct stat info {};
    // lstat describes a link itself instead of its target, so a link fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        throw std::runtime_error("The folder for reply files is not private: " + folder.string());
    // An own folder with other permission bits, say 0755, is brought back to 0700 before it is
    // used.
    if ((info.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        throw std::runtime_error("Could not make the folder for reply files private: " +
                                 std::string(std::strerror(errno)));
    return folder;
}

void ReviewsModel::confirmSend() {
    if (!draft_ || !draft_->confirming_) return;
    // The question closes whatever follows. The conditions are checked again because the text or
    // the skipped reviews may have changed since askSend().
    draft_->confirming_ = false;
    if (!canSend()) {
        emit draft_->changed();
        return;
    }
    ReplyDraft* draft = draft_;
    const std::string id = draft->reviewId();
    // Set only after canSend(), which refuses a draft that is already sending.
    draft->sending_ = true;
    emit draft->changed();

    // The file is named without the review id, which comes from outside.
    auto file = std::make_shared<QTemporaryFile>();
    try {
        const std::filesystem::path folder = replyFolder_.empty() ? privateFolder() : replyFolder_;
        file->setFileTemplate(QString::fromStdString((folder / "reply-XXXXXX.txt").string()));
        const QByteArray bytes = draft->text_.toUtf8();
        // The permissions are narrowed before any text is written. A short write counts as a
        // failure, so a cut-off reply is never sent.
        if (!file->open() || !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file->write(bytes) != bytes.size() || !file->flush())
            throw std::runtime_error(file->errorString().toStdString());
        // Closing leaves the file on disk for the engine to read.
        file->close();
    } catch (const std::exception& failure) {
        // The id isn't in inFlight_ yet, so a failure here has only the draft to restore, and the
        // user can try again.
        draft->error_ = QString::fromStdString(failure.what());
        draft->sending_ = false;
        emit draft->changed();
        return;
    }
    inFlight_.insert(id);
    QFuture<ReplyResult> future =
        runner_->run<ReplyResult>({"reply", id, file->fileName().toStdString()}, "feed.py");

    // The file goes once the engine answered, whatever became of the board.
    auto* keeper = new QFutureWatcher<ReplyResult>();
    connect(keeper, &QFutureWatcherBase::finished, keeper, [keeper, file]() mutable {
        file.reset();
        keeper->deleteLater();
    });
    // Set after the connection, so that even a future that has already finished reaches the slot.
    keeper->setFuture(future);

    // Becomes null when settle() replaces the draft, for example because the user picked another
    // review before the answer came.
    QPointer<ReplyDraft> target(draft);
    auto finish = [this, id, target](std::optional<QString> error) {
        inFlight_.erase(id);
        if (target) {
            target->sending_ = false;
            if (error) {
                // The text and sent_ stay as they were, so the same draft can be sent again.
                target->error_ = std::move(error);
            } else {
                target->error_.reset();
                target->sent_ = true;
            }
            emit target->changed();
        } else {
            // The draft that asked is gone, but a newer one for the same review may have been held
            // back by inFlight_, so the board is told to look again.
            emit draftChanged();
        }
    };
    Feed::deliver(
        future, this,
        [finish, this](ReplyResult) {
            // Goes first, so the id is free and the draft reads as sent by the time onSent runs.
            finish(std::nullopt);
            if (onSent) onSent();
        },
        [finish](std::exception_ptr failure) { finish(QString::fromStdString(Feed::describe(failure))); });
}
