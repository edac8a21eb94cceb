/*
 * Loads the daily overview and decides what the board draws from it. TodayModel starts a load on
 * first show, on a changed reload token and on retry; each load gets a generation number, and its
 * answer ends in applyFeed or applyFailure, which store it and emit changed(). Listeners then read
 * state(), which is worked out anew from the preset, failure and feed.
 */
#include "boards/today/TodayState.h"

#include <algorithm>

#include "feeds/DecisionRecords.h"
#include "feeds/FeedRunner.h"
#include "feeds/ListingRecords.h"
#include "feeds/ShellErrors.h"

TodayState todayState(const std::optional<TodayState>& preset, const std::optional<std::string>& failed,
                      const std::optional<TodayFeed>& feed) {
    if (preset) return *preset;
    if (failed) return TodayState::failed(*failed);
    if (!feed) return TodayState::loading();
    return TodayState::loaded(*feed);
}

// A missing list and an empty one count alike, and one filled list is enough for cards.
TodayContent todayContent(const TodayFeed& feed, bool failed) {
    if (failed) return TodayContent::error;
    bool events = feed.events && !feed.events->empty();
    bool apps = feed.apps && !feed.apps->empty();
    return events || apps ? TodayContent::cards : TodayContent::empty;
}

std::string todayErrorCause(const std::string& message) {
    // The feed runner's and the producer's words when no program is set.
    if (message.rfind("No feed producer is set up", 0) == 0)
        return "No feed producer is set up for the daily overview.";
    return "The rank database couldn't be read. The counters above still work; the keyword and app cards need it.";
}

TodayModel::TodayModel(std::optional<TodayState> preset, Deps deps, QObject* parent)
    : QObject(parent), preset_(std::move(preset)), deps_(std::move(deps)) {}

// The view calls this on each show event, so the flag limits it to one load.
void TodayModel::shown() {
    if (started_) return;
    started_ = true;
    load();
}

// The first token is only remembered. Tokens 5, 5, 6 cause a single reload, at 6.
void TodayModel::reloadTokenChanged(int token) {
    bool first = !token_;
    if (!first && *token_ == token) return;
    token_ = token;
    if (first) return;
    ++tick_;
    load();
}

// Failure and feed both have to go before changed() is emitted, since either one would win over
// the loading state.
void TodayModel::retry() {
    failed_.reset();
    feed_.reset();
    ++tick_;
    emit changed();
    load();
}

void TodayModel::load() {
    if (preset_) return;
    // If a second load starts before the first has answered, the first answer carries an older
    // number and is dropped.
    int generation = ++generation_;
    FeedRunner& runner = deps_.feeds ? *deps_.feeds : FeedRunner::shared();
    Feed::deliver(
        runner.run<TodayFeed>({"today"}, "today.py"), this,
        [this, generation](TodayFeed feed) { applyFeed(generation, std::move(feed)); },
        [this, generation](std::exception_ptr failure) { applyFailure(generation, failure); });
}

void TodayModel::applyFeed(int generation, TodayFeed feed) {
    if (generation != generation_) return;
    feed_ = std::move(feed);
    failed_.reset();
    emit changed();
}

void TodayModel::applyFailure(int generation, std::exception_ptr failure) {
    if (generation != generation_) return;
    std::string text = Feed::describe(failure);
    // The previous feed is kept, but state() reports the failure first until a load succeeds or
    // retry() clears it.
    failed_ = text;
    if (deps_.note)
        deps_.note("today: " + text);
    else
        ShellErrors::note("today: " + text);
    emit changed();
}

namespace TodayCounts {

std::optional<std::int64_t> waiting(const DecisionsFeed& feed) {
    if (!feed.items) return std::nullopt;
    return std::int64_t(feed.items->size());
}

std::optional<std::int64_t> needReply(const ReviewsFeed& feed) {
    if (!feed.reviews) return std::nullopt;
    // Counts the reviews whose reply is missing; an empty list gives 0, not none.
    return std::int64_t(std::count_if(feed.reviews->begin(), feed.reviews->end(),
                                      [](const Review& review) { return !review.reply; }));
}

}  // namespace TodayCounts
