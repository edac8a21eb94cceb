/*
 * Keeps what the user has chosen and derives the visible lists from it on demand: a change to the
 * reply, the filters or the hidden set marks the lists old and emits a signal, and the next getter
 * rebuilds them in one pass. A decide picks the following row, sends a request, and its success or
 * failure ends in one handler that hides the item or keeps the error. The lists hold pointers into
 * the stored reply, so they are valid only until that reply is replaced.
 */
#include "boards/decisions/DecisionsInbox.h"

#include <algorithm>
#include <map>

#include "feeds/FeedRunner.h"

DecisionsInbox::DecisionsInbox(DecisionsFeed feed, Deps deps, QObject* parent)
    : QObject(parent), feed_(std::move(feed)), deps_(std::move(deps)) {}

void DecisionsInbox::setFeed(DecisionsFeed feed) {
    // From here on the pointers in the derived lists refer to the old reply, so the lists are
    // marked old before anyone is told of the change.
    feed_ = std::move(feed);
    invalidate();
    emit changed();
}

void DecisionsInbox::invalidate() { fresh_ = false; }

const std::vector<const DecisionItem*>& DecisionsInbox::items() const {
    if (fresh_) return items_;
    items_.clear();
    shown_.clear();
    shownAt_.clear();
    counts_.clear();
    predicted_ = 0;
    largestAge_ = 1;
    std::map<std::string, int> groups;
    if (feed_.items) {
        for (const DecisionItem& item : *feed_.items) {
            if (hidden_.count(item.id)) continue;
            items_.push_back(&item);
            // Counted before the proposer and the view are applied, so choosing either leaves
            // these counts unchanged.
            for (DecisionsFilter filter : kDecisionsFilters)
                if (filter != DecisionsFilter::decided && DecisionRules::passes(item, filter)) ++counts_[filter];
            ++groups[item.from.value_or("")];
            predicted_ += item.prediction.has_value();
            if (source_ && item.from.value_or("") != *source_) continue;
            if (!DecisionRules::passes(item, view_)) continue;
            // The first of equal ids is the one found by id.
            shownAt_.emplace(item.id, shown_.size());
            shown_.push_back(&item);
            if (item.age) largestAge_ = std::max(largestAge_, *item.age);
        }
    }
    proposers_.assign(groups.begin(), groups.end());
    // The map yields proposers in text order and the stable sort keeps that order for ties: counts
    // of a 2, b 5, c 2 become b, a, c.
    std::stable_sort(proposers_.begin(), proposers_.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    fresh_ = true;
    return items_;
}

const std::vector<const DecisionItem*>& DecisionsInbox::shown() const {
    items();
    return shown_;
}

std::optional<std::size_t> DecisionsInbox::currentRow() const {
    const auto& list = shown();
    if (list.empty()) return std::nullopt;
    if (sel_) {
        auto found = shownAt_.find(*sel_);
        if (found != shownAt_.end()) return found->second;
    }
    // A selection that is missing or no longer shown falls back to the first row.
    return 0;
}

const DecisionItem* DecisionsInbox::current() const {
    auto row = currentRow();
    return row ? shown()[*row] : nullptr;
}

const std::vector<DecidedRow>& DecisionsInbox::decided() const {
    static const std::vector<DecidedRow> none;
    return feed_.decided ? *feed_.decided : none;
}

void DecisionsInbox::chooseFilter(DecisionsFilter filter) {
    view_ = filter;
    source_.reset();
    sel_.reset();
    invalidate();
    emit changed();
}

void DecisionsInbox::chooseSource(const std::string& from) {
    if (source_ == from)
        source_.reset();
    else
        source_ = from;
    view_ = DecisionsFilter::forYou;
    sel_.reset();
    invalidate();
    emit changed();
}

void DecisionsInbox::select(const std::string& id) {
    sel_ = id;
    emit selectionMoved();
}

void DecisionsInbox::step(int delta) {
    auto row = currentRow();
    if (!row) return;
    long last = long(shown().size()) - 1;
    // Clamped, not wrapped: on the last of rows 0 to 4, a step of 1 gives min(5, 4) = 4. Without a
    // selection the step starts from row 0, so a step of 1 picks row 1.
    long j = std::max(0L, std::min(long(*row) + delta, last));
    sel_ = shown()[std::size_t(j)]->id;
    emit selectionMoved();
}

bool DecisionsInbox::tab() {
    if (view_ == DecisionsFilter::decided) return false;
    const DecisionItem* item = current();
    if (!item || !item->prediction) return false;
    // Copied: deciding may replace the list the pointer lives in.
    DecisionItem chosen = *item;
    decide(chosen, chosen.prediction->choice);
    // True even when decide() ignores the item because it is in flight, so the key is still
    // consumed.
    return true;
}

void DecisionsInbox::decide(const DecisionItem& item, const std::string& choice) {
    if (inFlight_.count(item.id)) return;
    inFlight_.insert(item.id);
    busy_ = true;
    err_.reset();
    std::optional<std::string> next;
    const auto& list = shown();
    auto at = shownAt_.find(item.id);
    // Chosen now, while the item is still listed. The last row has no successor, so success then
    // clears the selection and the first row becomes current.
    if (at != shownAt_.end() && at->second + 1 < list.size()) next = list[at->second + 1]->id;
    emit changed();

    FeedRunner& runner = deps_.feeds ? *deps_.feeds : FeedRunner::shared();
    std::string id = item.id;
    Feed::deliver(
        runner.run<DecideResult>({"decide", id, choice}, "team.py"), this,
        [this, id, choice, next](DecideResult result) { apply(id, choice, next, result.ok, result.error); },
        [this, id, choice, next](std::exception_ptr failure) {
            apply(id, choice, next, false, Feed::describe(failure));
        });
}

void DecisionsInbox::apply(const std::string& id, const std::string& choice, std::optional<std::string> next,
                           bool ok, std::optional<std::string> error) {
    // Removed on failure too, so an item whose request failed stays listed and can be decided
    // again.
    inFlight_.erase(id);
    if (!ok) {
        err_ = std::move(error);
        busy_ = false;
        emit changed();
        return;
    }
    // The hidden set outlives replies, so an item that a later reply still contains stays out of
    // the lists.
    hidden_.insert(id);
    sel_ = std::move(next);
    invalidate();
    if (choice == "approve" && deps_.reload) deps_.reload();
    busy_ = false;
    emit changed();
}

int DecisionsInbox::filterCount(DecisionsFilter filter) const {
    if (filter == DecisionsFilter::decided) return int(decided().size());
    items();
    auto found = counts_.find(filter);
    return found == counts_.end() ? 0 : found->second;
}

const std::vector<std::pair<std::string, int>>& DecisionsInbox::proposers() const {
    items();
    return proposers_;
}

int DecisionsInbox::staleCount() const { return filterCount(DecisionsFilter::stale); }

int DecisionsInbox::predictedCount() const {
    items();
    return predicted_;
}

std::int64_t DecisionsInbox::largestAge() const {
    items();
    return largestAge_;
}

std::optional<std::string> DecisionsInbox::earliestReadOn() const {
    std::optional<std::string> earliest;
    // Compared as text, which matches date order when the values are written year first with
    // padded fields.
    for (const DecidedRow& row : decided())
        if (row.readOn && (!earliest || *row.readOn < *earliest)) earliest = row.readOn;
    return earliest;
}
