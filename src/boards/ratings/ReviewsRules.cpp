/*
 * Derives what the board shows from the feed's reviews and the view state: filtered rows, app
 * groups, tiles, topic counts and short dates. The functions keep no state of their own. The app
 * filter is applied first, then topic and reply filter, and the detail pane falls back to the
 * first row that passes when nothing is picked. Results refer to reviews by pointer into the
 * caller's vector, so they hold only until that vector is changed or destroyed.
 */
#include "boards/ratings/ReviewsRules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "base/Text.h"

namespace ReviewsRules {

std::optional<ReviewTopic> topicOf(const std::string& text) {
    // The match is exact, case included: "bug" gives a topic, "Bug" and an empty text give none.
    for (ReviewTopic topic : kReviewTopics)
        if (text == raw(topic)) return topic;
    return std::nullopt;
}

ReviewTopic shownTopic(const std::string& text) { return topicOf(text).value_or(ReviewTopic::other); }

const char* raw(ReviewTopic topic) {
    switch (topic) {
        case ReviewTopic::price: return "price";
        case ReviewTopic::content: return "content";
        case ReviewTopic::bug: return "bug";
        case ReviewTopic::praise: return "praise";
        // Leaving the switch here lets the final return serve this topic and any value outside the
        // enum.
        case ReviewTopic::other: break;
    }
    return "other";
}

QString label(ReviewTopic topic) {
    switch (topic) {
        case ReviewTopic::price: return QStringLiteral("Price & subscription");
        case ReviewTopic::content: return QStringLiteral("Wrong or missing content");
        case ReviewTopic::bug: return QStringLiteral("Doesn\u2019t work");
        case ReviewTopic::praise: return QStringLiteral("Praise");
        case ReviewTopic::other: break;
    }
    return QStringLiteral("Unclear");
}

QString label(ReplyFilter filter) {
    switch (filter) {
        case ReplyFilter::need: return QStringLiteral("Needs reply");
        case ReplyFilter::all: break;
        case ReplyFilter::low: return QStringLiteral("1\u20132 stars");
    }
    return QStringLiteral("All");
}

bool hasReply(const Review& review) { return review.reply.has_value(); }

// A skip matters only while the review has no reply; `skipped` holds review ids.
bool needsReply(const Review& review, const std::set<std::string>& skipped) {
    return !hasReply(review) && !skipped.contains(review.id);
}

bool passes(const Review& review, ReplyFilter filter, const std::set<std::string>& skipped) {
    switch (filter) {
        case ReplyFilter::need: return needsReply(review, skipped);
        case ReplyFilter::all: return true;
        // An unrated review never counts as low, since the optional is tested before it is read.
        case ReplyFilter::low: return review.stars && *review.stars < 3;
    }
    return true;
}

ReviewRefs scope(const std::vector<Review>& all, const ReviewsState& state) {
    ReviewRefs out;
    for (const Review& review : all)
        if (!state.appFilter || review.appId == *state.appFilter) out.push_back(&review);
    return out;
}

ReviewRefs visible(const std::vector<Review>& all, const ReviewsState& state) {
    ReviewRefs out;
    // Feed order is kept throughout, so the front of the result is the row detail() falls back to.
    for (const Review* review : scope(all, state)) {
        // The topic filter compares texts, so an unknown topic passes none.
        if (state.topicFilter && review->topic != raw(*state.topicFilter)) continue;
        if (passes(*review, state.filter, state.skipped)) out.push_back(review);
    }
    return out;
}

std::vector<Review> keepFailed(const std::vector<Review>& before, std::vector<Review> fresh,
                               const std::vector<std::string>& errors) {
    // Error lines carry names while reviews are matched by app id, so both are collected. An app
    // with any fresh row counts as answered, which keeps its old rows from appearing beside the
    // new ones.
    std::set<std::string> answered, names;
    for (const Review& review : fresh) answered.insert(review.appId);
    for (const Review& review : before) names.insert(review.app);
    // A line names the app with the longest name it begins with ("Beta: Budget"
    // rather than "Beta" for "Beta: Budget: …").
    std::set<std::string> failedNames;
    for (const std::string& line : errors) {
        // Points into `names`, which no longer changes here. Null means the line begins with no
        // known name, and it is then ignored.
        const std::string* best = nullptr;
        for (const std::string& name : names)
            if (line.starts_with(name + ": ") && (!best || name.size() > best->size())) best = &name;
        if (best) failedNames.insert(*best);
    }
    // Without a kept row the fresh list goes back in exactly the order it came.
    bool kept = false;
    for (const Review& review : before)
        if (!answered.contains(review.appId) && failedNames.contains(review.app)) {
            fresh.push_back(review);
            kept = true;
        }
    // The later day first, an empty day last; one day keeps its order.
    if (kept)
        std::stable_sort(fresh.begin(), fresh.end(), [](const Review& a, const Review& b) {
            // Days as yyyy-MM-dd text compare in calendar order. Two empty days fall through and
            // compare as equal, so the stable sort leaves them as they were.
            if (a.date.empty() != b.date.empty()) return b.date.empty();
            return a.date > b.date;
        });
    return fresh;
}

std::vector<ReviewAppGroup> byApp(const std::vector<Review>& all) {
    std::vector<ReviewAppGroup> groups;
    std::map<std::string, std::size_t> at;
    for (const Review& review : all) {
        // Maps an app id to its index in `groups`; a pointer would break when the vector grows. A
        // new id gets the index of the group pushed on the next line.
        auto [it, fresh] = at.try_emplace(review.appId, groups.size());
        if (fresh) groups.push_back({review.appId, {}});
        groups[it->second].reviews.push_back(&review);
    }
    // Byte order of composed UTF-8 is code point order.
    std::vector<std::string> names;
    // A group is made together with its first review, so front() exists.
    for (auto& group : groups) names.push_back(Text::canonical(group.reviews.front()->app));
    std::vector<std::size_t> order(groups.size());
    // Sorting indices instead of groups keeps `names` lined up with `groups` during the
    // comparisons.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (groups[a].reviews.size() != groups[b].reviews.size())
            return groups[a].reviews.size() > groups[b].reviews.size();
        if (names[a] != names[b]) return names[a] < names[b];
        return Text::canonical(groups[a].appId) < Text::canonical(groups[b].appId);
    });
    std::vector<ReviewAppGroup> sorted;
    // Each index occurs once, so no group is moved out twice.
    for (std::size_t i : order) sorted.push_back(std::move(groups[i]));
    return sorted;
}

std::vector<std::pair<std::string, int>> tints(const std::vector<ReviewAppGroup>& groups) {
    std::vector<std::pair<std::string, int>> out;
    for (std::size_t n = 0; n < groups.size(); ++n) out.emplace_back(groups[n].appId, int(n % 8));
    return out;
}

const Review* detail(const std::vector<Review>& all, const ReviewsState& state) {
    std::string wanted;
    if (state.sel) {
        wanted = *state.sel;
    } else {
        ReviewRefs shown = visible(all, state);
        if (shown.empty()) return nullptr;
        wanted = shown.front()->id;
    }
    // A picked review is found even when the filters hide it. If its id has left the feed the
    // result is null, with no fallback to the first visible row.
    for (const Review& review : all)
        if (review.id == wanted) return &review;
    return nullptr;
}

ReviewRefs same(const std::vector<Review>& all, const Review& review) {
    ReviewRefs out;
    // Topics are compared as raw texts, so reviews that share an unknown topic text also match
    // each other.
    if (review.topic == "praise") return out;
    for (const Review& other : all)
        if (other.topic == review.topic && other.id != review.id) out.push_back(&other);
    return out;
}

std::string cutoffDay(const QDate& today) { return today.addDays(-30).toString(Qt::ISODate).toStdString(); }

ReviewTiles tiles(const ReviewRefs& scope, const std::set<std::string>& skipped, const QDate& today) {
    ReviewTiles out;
    const std::string cutoff = cutoffDay(today);
    std::int64_t sum = 0;
    for (const Review* review : scope) {
        ++out.total;
        if (hasReply(*review)) ++out.replied;
        if (needsReply(*review, skipped)) out.needing.push_back(review);
        if (review->stars) {
            sum += *review->stars;
            ++out.rated;
            // Text comparison works on zero-padded days. The cutoff day itself still counts as
            // recent, and an empty date sorts before it and does not.
            if (*review->stars < 3 && review->date >= cutoff) out.recentLow.push_back(review);
        }
    }
    // Only rated reviews make the average: an unrated one would drag it towards 0.
    out.average = out.rated > 0 ? double(sum) / out.rated : 0;
    return out;
}

QString averageText(const ReviewTiles& tiles) {
    if (tiles.rated <= 0) return QStringLiteral("\u2013");
    return QString::asprintf("%.2f", tiles.average);
}

QString repliedPercent(int replied, int total) {
    if (total <= 0) return QStringLiteral("\u2013");
    // Adding 0.5 before the floor rounds halves up: 2 of 3 gives 66.67, then 67.17, so "67%".
    return QString::number(std::int64_t(std::floor(100.0 * replied / total + 0.5))) + "%";
}

std::array<int, 5> topicCounts(const ReviewRefs& scope) {
    std::array<int, 5> counts{};
    // The enum value is the array index, so reordering ReviewTopic reorders the counts.
    for (const Review* review : scope)
        if (auto topic = topicOf(review->topic)) ++counts[std::size_t(*topic)];
    return counts;
}

QString shortDate(const std::string& day, const QLocale& locale) {
    const QString text = QString::fromStdString(day);
    // Only ten characters can be yyyy-MM-dd; a day with a time behind it comes back whole.
    if (text.size() != 10) return text;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid()) return text;
    // The locale's own order of month and day, formatted on the calendar
    // date itself so no time zone can move it.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale.name().toStdString().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status)) return locale.toString(date, QStringLiteral("MMM d"));
    // "MMMd" names the wanted fields, not their order; the generator picks order and punctuation
    // for the locale.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMd"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return locale.toString(date, QStringLiteral("MMM d"));
    // The formatter takes ownership of the zone. The instant below is midnight UTC, which a zone
    // west of it would show as the day before.
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    const UDate instant = double(QDate(1970, 1, 1).daysTo(date)) * 86400000.0;
    icu::UnicodeString out;
    format.format(instant, out);
    // Both character types are 16 bits wide. The length is passed because ICU's buffer need not
    // end in a null.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

}  // namespace ReviewsRules
