#pragma once
// The reviews board's state: the feed's reviews, the view state that
// survives reloads, and the reply draft of the review in the detail pane
// with the one road by which a reply is sent.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "boards/ratings/ReviewsRules.h"

class FeedRunner;

// The reply being written for one review. Replies are public and permanent:
// nothing leaves the program before the confirmation's Send.
class ReplyDraft : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kLimit = 5970;

    ReplyDraft(std::string reviewId, QObject* parent);
    const std::string& reviewId() const { return reviewId_; }

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // User-perceived characters of the text as typed.
    std::size_t count() const { return count_; }
    bool overLimit() const { return count_ > kLimit; }
    bool blank() const { return text_.trimmed().isEmpty(); }

    bool sending() const { return sending_; }
    bool confirming() const { return confirming_; }
    // A send of this draft was accepted; it stays so until the detail is rebuilt.
    bool sent() const { return sent_; }
    const std::optional<QString>& error() const { return error_; }

signals:
    void changed();

private:
    friend class ReviewsModel;
    std::string reviewId_;
    QString text_;
    std::size_t count_ = 0;
    bool sending_ = false;
    bool confirming_ = false;
    bool sent_ = false;
    std::optional<QString> error_;
};

class ReviewsModel : public QObject {
    Q_OBJECT
public:
    // `runner` defaults to the program's; `replyFolder` to the program's private temporary folder.
    explicit ReviewsModel(FeedRunner* runner = nullptr, std::filesystem::path replyFolder = {},
                          QObject* parent = nullptr);

    // A load or reload of the feed: the view state stays as it was.
    void setReviews(std::vector<Review> reviews);
    // The same with the feed's `errors`: an app named there keeps the reviews
    // it had, and the lines stay for the board to show.
    void setFeed(std::vector<Review> reviews, std::vector<std::string> errors);
    const std::vector<Review>& all() const { return all_; }
    // The apps whose reviews the last load could not read, as the engine
    // words them; none once a reload fails as a whole.
    const std::vector<std::string>& failures() const { return failures_; }
    // The raw message of a reload that failed as a whole while the board
    // shows what it had; none once a load succeeds.
    void setLoadFailure(std::optional<std::string> message);
    const std::optional<std::string>& loadFailure() const { return loadFailure_; }
    // Counts the loads, so a cache of drawn rows knows its reviews were replaced.
    std::uint64_t feedGeneration() const { return feedGeneration_; }
    const ReviewsState& state() const { return state_; }

    void setFilter(ReplyFilter filter);
    // Tapping an app row (none: "All apps"); tapping the chosen app clears the filter.
    void tapApp(const std::optional<std::string>& appId);
    void tapTopic(ReviewTopic topic);
    void pick(const std::string& reviewId);
    // "No reply" on the detail review.
    void skip();

    ReviewRefs scope() const { return ReviewsRules::scope(all_, state_); }
    ReviewRefs visible() const { return ReviewsRules::visible(all_, state_); }
    std::vector<ReviewAppGroup> groups() const { return ReviewsRules::byApp(all_); }
    const Review* detail() const { return ReviewsRules::detail(all_, state_); }
    bool detailNeeds() const;
    ReviewRefs same() const;
    ReviewTiles tiles(const QDate& today = localToday()) const;
    static QDate localToday();

    // The draft of the detail review; none without a detail.
    ReplyDraft* draft() const { return draft_; }
    bool canSend() const;
    bool inFlight(const std::string& reviewId) const { return inFlight_.contains(reviewId); }
    // "Send reply": opens the confirmation.
    void askSend();
    // The confirmation closed without Send.
    void cancelSend();
    // The confirmation's Send: writes the text to a private file and asks the engine.
    void confirmSend();

    // Called once per accepted reply: the board reloads its feed.
    std::function<void()> onSent;

    // The program's private temporary folder for reply files, made 0700.
    static std::filesystem::path privateFolder();

signals:
    void changed();
    // The detail's draft changed alone (typing, sending, an answer).
    void draftChanged();

private:
    void settle();

    FeedRunner* runner_;
    std::filesystem::path replyFolder_;
    std::vector<Review> all_;
    std::vector<std::string> failures_;
    std::optional<std::string> loadFailure_;
    std::uint64_t feedGeneration_ = 0;
    ReviewsState state_;
    QPointer<ReplyDraft> draft_;
    std::set<std::string> inFlight_;
};
