#pragma once
// What the reviews board derives from the reviews feed and its view state:
// the topic and reply filters, the app groups and their colours, the review
// in the detail pane, the summary tiles and the navigation counts. Plain
// functions over the feed's reviews, recomputed on every redraw.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QDate>
#include <QLocale>
#include <QString>

#include "feeds/ListingRecords.h"

enum class ReviewTopic { price, content, bug, praise, other };
inline constexpr std::array<ReviewTopic, 5> kReviewTopics = {ReviewTopic::price, ReviewTopic::content,
                                                             ReviewTopic::bug, ReviewTopic::praise,
                                                             ReviewTopic::other};

enum class ReplyFilter { need, all, low };
inline constexpr std::array<ReplyFilter, 3> kReplyFilters = {ReplyFilter::need, ReplyFilter::all, ReplyFilter::low};

// The view state of the board; it lives as long as the board and survives reloads.
struct ReviewsState {
    ReplyFilter filter = ReplyFilter::all;
    std::optional<std::string> appFilter;
    std::optional<ReviewTopic> topicFilter;
    std::optional<std::string> sel;
    std::set<std::string> skipped;
};

using ReviewRefs = std::vector<const Review*>;

struct ReviewAppGroup {
    std::string appId;
    ReviewRefs reviews;
};

struct ReviewTiles {
    ReviewRefs needing;
    ReviewRefs recentLow;
    int total = 0;
    int replied = 0;
    int rated = 0;
    double average = 0;
};

namespace ReviewsRules {

// The topic named exactly by its raw value; any other text names none.
std::optional<ReviewTopic> topicOf(const std::string& text);
// The topic a row or the detail shows: an unknown text shows as "other".
ReviewTopic shownTopic(const std::string& text);
const char* raw(ReviewTopic topic);
QString label(ReviewTopic topic);
QString label(ReplyFilter filter);

// A reply counts when present, also an empty one.
bool hasReply(const Review& review);
bool needsReply(const Review& review, const std::set<std::string>& skipped);
bool passes(const Review& review, ReplyFilter filter, const std::set<std::string>& skipped);

ReviewRefs scope(const std::vector<Review>& all, const ReviewsState& state);
ReviewRefs visible(const std::vector<Review>& all, const ReviewsState& state);

// More reviews first, then the first review's app name, then the app id, as code points.
std::vector<ReviewAppGroup> byApp(const std::vector<Review>& all);
// The palette index of each app in group order, wrapping after eight.
std::vector<std::pair<std::string, int>> tints(const std::vector<ReviewAppGroup>& groups);

// The review in the detail pane: the picked one, else the first visible one,
// looked up in the whole feed.
const Review* detail(const std::vector<Review>& all, const ReviewsState& state);
// The other reviews of the detail's topic across every app; none for praise.
ReviewRefs same(const std::vector<Review>& all, const Review& review);

// The reviews after a load: the fresh ones, plus the earlier reviews of each
// app the load could not read (no fresh rows, and an `errors` line that
// begins with its name and ": "), newest day first as the engine orders them.
std::vector<Review> keepFailed(const std::vector<Review>& before, std::vector<Review> fresh,
                               const std::vector<std::string>& errors);

// 30 days before `today`, "yyyy-MM-dd".
std::string cutoffDay(const QDate& today);
ReviewTiles tiles(const ReviewRefs& scope, const std::set<std::string>& skipped, const QDate& today);
// "13%" for 1 of 8 (halves up), "–" when there are none.
// The average of the rated reviews to two decimals with a full stop, "–" when none is rated.
QString averageText(const ReviewTiles& tiles);
QString repliedPercent(int replied, int total);

// Reviews of the scope per topic in declaration order; unknown topics count nowhere.
std::array<int, 5> topicCounts(const ReviewRefs& scope);

// The review day as a short month and day in `locale`; anything that is not
// a plain calendar day comes back unchanged.
QString shortDate(const std::string& day, const QLocale& locale = QLocale());

}  // namespace ReviewsRules
