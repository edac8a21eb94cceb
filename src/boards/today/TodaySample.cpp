/*
 * Supplies fixed data for drawing the Today board without a feed producer. One function builds the
 * feed, the other picks a state by slug and wraps that feed when the state is a loaded one. The
 * values are spread so that the derived figures take different branches: complete, incomplete and
 * missing revenue, and ranks that rise, fall, appear and stand still.
 */
#include "boards/today/TodayState.h"

namespace TodaySample {

TodayFeed feed(bool empty) {
    TodayFeed feed;
    feed.ok = true;
    feed.day = "2026-11-17";
    feed.events = std::vector<TodayEvent>{};
    feed.apps = std::vector<TodayApp>{};
    // Both lists are present but empty here, which todayContent turns into the empty board.
    if (empty) return feed;

    auto app = [](std::string id, std::string name, std::string cc, std::int64_t top10, std::int64_t tracked) {
        TodayApp a;
        a.appId = std::move(id);
        // The slug has to be taken before the next line moves the name away. Spaces stay, so
        // "Sample App A" becomes "sample app a".
        a.slug = QString::fromStdString(name).toLower().toStdString();
        a.name = std::move(name);
        a.cc = std::move(cc);
        a.top10 = top10;
        a.tracked = tracked;
        a.rankDay = "2026-11-17";
        a.since = "2026-11-10";
        return a;
    };
    TodayApp a = app("sample-a", "Sample App A", "fr", 120, 900);
    a.entered = 3, a.left = 9, a.stars = 3.9, a.ratings = 40, a.newRatings = 5;
    a.spend = 120.0, a.rev = 140.0, a.revComplete = true;
    TodayApp b = app("sample-b", "Sample App B", "il", 64, 300);
    b.entered = 12, b.left = 4, b.stars = 4.4, b.ratings = 210, b.newRatings = 2;
    b.spend = 64.0, b.rev = 31.0, b.revComplete = false;
    // Spend without revenue makes this app a missing join in the pulse, so the total revenue
    // becomes a floor.
    TodayApp c = app("sample-c", "Sample App C", "us", 88, 600);
    c.entered = 0, c.left = 0, c.stars = 4.0, c.ratings = 35, c.spend = 210.0;
    // With no spend, stars or in/out counts set, this app shows the texts for missing values.
    TodayApp d = app("sample-d", "Sample App D", "il", 20, 90);
    feed.apps = std::vector<TodayApp>{a, b, c, d};

    auto rank = [](std::string id, std::string name, std::string cc, std::string term,
                   std::optional<std::int64_t> from, std::optional<std::int64_t> to, std::int64_t pop) {
        TodayEvent e;
        e.kind = "rank", e.app = std::move(name), e.appId = std::move(id), e.cc = std::move(cc);
        e.term = std::move(term), e.from = from, e.to = to, e.pop = pop, e.rankTracked = false;
        return e;
    };
    auto ads = [](std::string id, std::string name, std::string cc, std::string term, std::int64_t pop, double spend,
                  std::optional<double> rev, std::optional<std::int64_t> rankNow) {
        TodayEvent e;
        e.kind = "ads", e.app = std::move(name), e.appId = std::move(id), e.cc = std::move(cc);
        e.term = std::move(term), e.pop = pop, e.spend = spend, e.rev = rev;
        // The ratio needs revenue: 61.5 over 42.1 gives about 1.46, while the event without
        // revenue keeps none.
        if (rev) e.roas = *rev / spend;
        e.rank = rankNow;
        // Tracked here means that a rank was given, so the event without one reads "not tracked"
        // in its tip.
        e.rankTracked = rankNow.has_value();
        return e;
    };
    // The rank events cover a rise (14 to 6), a fall beyond the chart (8 to 39), an entry from no
    // rank and an unchanged 11.
    feed.events = std::vector<TodayEvent>{
        rank("sample-a", "Sample App A", "fr", "habit tracker", 14, 6, 55),
        rank("sample-a", "Sample App A", "fr", "daily habits", 8, 39, 44),
        ads("sample-b", "Sample App B", "il", "budget planner", 38, 42.1, 61.5, 4),
        rank("sample-b", "Sample App B", "il", "expense app", std::nullopt, 9, 31),
        ads("sample-c", "Sample App C", "us", "focus timer", 47, 88.0, 34.2, 12),
        rank("sample-c", "Sample App C", "us", "study timer", 11, 11, 22),
        ads("sample-c", "Sample App C", "us", "pomodoro", 26, 19.4, std::nullopt, std::nullopt),
    };
    return feed;
}

TodayState state(const std::string& slug) {
    if (slug == "empty") return TodayState::loaded(feed(true));
    if (slug == "loading") return TodayState::loading();
    // The text lacks the missing-producer prefix, so todayErrorCause answers with the sentence
    // about the database.
    if (slug == "error") return TodayState::failed("today.py exited with status 1: no such table: ranks");
    return TodayState::loaded(feed(false));
}

}  // namespace TodaySample
