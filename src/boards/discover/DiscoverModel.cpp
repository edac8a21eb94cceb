// The Discover screen's state and request cycle.

#include "boards/discover/DiscoverModel.h"

#include <algorithm>
#include <memory>

#include <QFutureWatcher>

#include "base/Text.h"
#include "base/Unique.h"
#include "boards/discover/DiscoverRules.h"
#include "feeds/DataChanges.h"
#include "feeds/FeedRunner.h"
#include "feeds/OneShot.h"
#include "ui/kit/UserMessage.h"

namespace {

// Turns typed text, seed chips and reload events into engine requests and applies their answers to
// one state that the widgets redraw on changed(). Text passes through setText() and commit() to
// load() and fetch(), which answers from the cache or sends a request with a timer running against
// it. Replies are cached by prefix key, and only the key of the current prefix moves the phase and
// the ticks. Request numbers decide which of two replies for one key wins. Tracking runs
// separately and ends in a forced load of the prefix.
const char* const kScript = "kw_engine.py";
constexpr std::chrono::milliseconds kPause{450};

// Calls `done` with the future once it has finished, cancelled or not, on
// the context's thread; nothing when the context is gone first.
template <class Record, class Done>
void whenFinished(QFuture<Record> future, QObject* context, Done done) {
    // The watcher is a child of the context, so it dies with it and `done` then does not run.
    auto* watcher = new QFutureWatcher<Record>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)]() mutable {
        // Deleted later rather than at once because this runs inside the watcher's own signal and
        // still reads its future below.
        watcher->deleteLater();
        done(watcher->future());
    });
    // Set after the connection, so that the finish of a future that is already done is not missed.
    watcher->setFuture(std::move(future));
}

// The failure of a finished request; null when it answered or was
// cancelled. Qt marks a failed future cancelled too, so this comes first.
template <class Record>
std::exception_ptr failureOf(QFuture<Record>& future) {
    // Waiting on a finished future does not block; it rethrows the exception the future holds,
    // which is how the failure is obtained.
    try {
        future.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// True only when a result can be taken: a future may finish without being cancelled and still hold
// none, and takeResult() must not be called then.
template <class Record>
bool answered(QFuture<Record>& future) {
    return !future.isCanceled() && future.resultCount() > 0;
}

}  // namespace

// With a preset, the state is copied in and no data changes are followed. Without one, the model
// listens for tracking changes, and nothing is requested before appear() or another trigger.
DiscoverModel::DiscoverModel(AppRow app, std::string cc, std::optional<Preset> preset, Deps deps, QObject* parent)
    : QObject(parent), app_(std::move(app)), cc_(std::move(cc)), preset_(std::move(preset)), deps_(std::move(deps)) {
    if (!preset_) {
        // The phrases' tracked marks come with each reply. A track or an
        // untrack made elsewhere that names its phrases is followed in the
        // replies kept; any other change of what is tracked reloads the
        // reply on show and drops the rest. Neither touches the user's
        // ticks, and ranks, notes and tags are not shown here. This board's
        // own track reloads by itself once it is saved.
        FeedRunner& runner = deps_.feeds ? *deps_.feeds : FeedRunner::shared();
        connect(&runner.changes(), &DataChanges::changed, this, [this](const DataChange& change) {
            if (track_.kind == TrackState::Kind::Working || !change.touches(app_.id, cc_)) return;
            if (change.kind != DataChange::Kind::keywords) return;
            if (!change.tracked.empty() || !change.untracked.empty()) return followTracking(change);
            // With no reply on show there is nothing to refresh, so emptying the cache is enough:
            // the next visit to a prefix fetches it again.
            if (!current()) return cache_.clear();
            std::string key = Discover::prefixKey(prefix_);
            std::erase_if(cache_, [&](const auto& entry) { return entry.first != key; });
            // Forced past the cache, with repick false so that the user's ticks survive. The old
            // entry stays cached meanwhile, so rows() still has an answer.
            fetch(prefix_, true, false, {});
        });
        return;
    }
    text_ = prefix_ = preset_->text;
    phase_ = preset_->phase;
    if (preset_->feed) cache_[Discover::prefixKey(preset_->text)] = *preset_->feed;
    // An empty set in the preset is a choice and stays empty; only an absent one is replaced by
    // the automatic ticks.
    picked_ = preset_->picked ? *preset_->picked
                              : Discover::autoPick(preset_->feed ? preset_->feed->rows.value_or(std::vector<DiscoverRow>{})
                                                                 : std::vector<DiscoverRow>{},
                                                   0);
    seeds_ = preset_->seeds;
}

DiscoverModel::~DiscoverModel() {
    if (stopPause_) stopPause_();
    keyedStop_.request_stop();
    keyed_.cancel();
}

// Looks up by key, not by raw text, so "Bird call " and "bird call" share one reply.
const DiscoverFeed* DiscoverModel::current() const {
    auto it = cache_.find(Discover::prefixKey(prefix_));
    return it == cache_.end() ? nullptr : &it->second;
}

// The static empty vector gives the returned reference something to refer to when no reply or no
// rows exist.
const std::vector<DiscoverRow>& DiscoverModel::rows() const {
    static const std::vector<DiscoverRow> none;
    const DiscoverFeed* feed = current();
    return feed && feed->rows ? *feed->rows : none;
}

bool DiscoverModel::noPopularity() const {
    const std::vector<DiscoverRow>& shown = rows();
    return !shown.empty() && std::none_of(shown.begin(), shown.end(), [](const DiscoverRow& row) { return row.pop; });
}

void DiscoverModel::appear() {
    if (preset_) return;
    if (text_.empty()) {
        auto it = std::find(deps_.arguments.begin(), deps_.arguments.end(), "--prefix");
        if (it != deps_.arguments.end() && it + 1 != deps_.arguments.end()) {
            // Straight to the search, without the pause.
            text_ = *(it + 1);
            // With both members set here, a later submit() of the same text finds nothing to
            // commit.
            prefix_ = text_;
        }
    }
    if (text_.empty()) fieldFocused_ = true;
    emit changed();
    // An empty prefix also goes through here and leaves the phase at Idle.
    load(prefix_, false);
    loadSeeds();
}

void DiscoverModel::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    // The member is emptied before the old timer is stopped, so each keystroke starts the pause
    // anew and only the last text is committed.
    if (stopPause_) std::exchange(stopPause_, {})();
    emit changed();
    if (preset_) return;
    stopPause_ = after(kPause, [this, text] {
        // The timer has fired, so its stop function is dropped before the commit; the next
        // setText() must not call it.
        stopPause_ = {};
        commit(text);
    });
}

// A pause still running is left alone: when it ends, its text equals the prefix and commit()
// returns at once.
void DiscoverModel::submit() { commit(text_); }

void DiscoverModel::chooseSeed(const std::string& seed) {
    setText(seed);
    commit(seed);
}

void DiscoverModel::commit(const std::string& prefix) {
    // The keyed load restarts only when the prefix changes; the restart
    // cancels the load it replaces.
    if (prefix == prefix_) return;
    // Changed before the old load is cancelled, so a late completion is compared with the new
    // prefix. The comparison above is on raw text: "bird" to "bird " counts as a change although
    // the key is the same.
    prefix_ = prefix;
    keyedStop_.request_stop();
    keyed_.cancel();
    emit changed();
    load(prefix_, false);
}

// The ticks stay as they are; the new minimum reaches autoPick() with the next load that picks
// again.
void DiscoverModel::setMinPop(std::int64_t value) {
    if (value == minPop_) return;
    minPop_ = value;
    emit changed();
}

void DiscoverModel::setPicked(const std::string& term, bool on) {
    bool changedNow = on ? picked_.insert(term).second : picked_.erase(term) > 0;
    if (changedNow) emit changed();
}

void DiscoverModel::setFieldFocused(bool on) {
    if (on == fieldFocused_) return;
    fieldFocused_ = on;
    emit changed();
}

void DiscoverModel::reloadTokenChanged(std::int64_t token) {
    // The first token is only remembered. With tokens 3, 3, 4, the first is stored, the second
    // ignored and the third reloads.
    if (!reloadToken_) {
        reloadToken_ = token;
        return;
    }
    if (token == *reloadToken_) return;
    reloadToken_ = token;
    reloadInPlace();
}

void DiscoverModel::retry() { load(prefix_, true); }

// Other prefixes lose their replies and are fetched again when visited. Unlike a tracking change
// from elsewhere, this goes through load(), so the ticks are replaced.
void DiscoverModel::reloadInPlace() {
    if (preset_) return;
    std::string key = Discover::prefixKey(prefix_);
    std::erase_if(cache_, [&](const auto& entry) { return entry.first != key; });
    load(prefix_, true);
}

// Edits every cached reply, not just the one on show, so no request is needed. Row terms are
// normalised before the comparison; the change's terms are compared as they come.
void DiscoverModel::followTracking(const DataChange& change) {
    const std::set<std::string> tracked(change.tracked.begin(), change.tracked.end());
    const std::set<std::string> untracked(change.untracked.begin(), change.untracked.end());
    bool moved = false;
    for (auto& [key, feed] : cache_) {
        if (!feed.rows) continue;
        for (DiscoverRow& row : *feed.rows) {
            const std::string term = Engine::norm(row.term);
            if (!row.tracked && tracked.count(term)) {
                row.tracked = true;
                moved = true;
            } else if (row.tracked && untracked.count(term)) {
                row.tracked = false;
                // The rank goes with the tracked mark; a newly tracked row keeps the rank field it
                // had until a later reply.
                row.rank.reset();
                moved = true;
            }
        }
    }
    if (moved) emit changed();
}

void DiscoverModel::load(const std::string& prefix, bool force, std::function<void()> done) {
    fetch(prefix, force, true, std::move(done));
}

// `done` runs on the early returns as well as after a request, but not if the model is destroyed
// first.
void DiscoverModel::fetch(const std::string& prefix, bool force, bool repick, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    if (preset_) return finish();
    std::string key = Discover::prefixKey(prefix);
    // " a " has the key "a", one character, so it ends here at Idle with no request; cache and
    // ticks stay untouched.
    if (Text::graphemes(key) < 2) {
        phase_ = {};
        emit changed();
        return finish();
    }
    if (!force) {
        if (auto hit = cache_.find(key); hit != cache_.end()) {
            phase_ = {Phase::Kind::Loaded, {}};
            picked_ = Discover::autoPick(hit->second.rows.value_or(std::vector<DiscoverRow>{}), minPop_);
            emit changed();
            return finish();
        }
    }
    phase_ = {Phase::Kind::Loading, {}};
    emit changed();

    // Numbers grow in sending order, which lets the completion tell an older request from a newer
    // one.
    std::uint64_t number = ++sent_;
    std::stop_source stop;
    QFuture<DiscoverFeed> request = sendDiscover({"discover", app_.id, cc_, key}, stop.get_token());
    // The race: the timer cancels the request, and the time-out is reported
    // once the cancelled request has wound up.
    auto timedOut = std::make_shared<bool>(false);
    std::function<void()> stopTimer = after(std::chrono::milliseconds(static_cast<std::int64_t>(Discover::kTimeLimit * 1000)),
                                            [request, stop, timedOut]() mutable {
                                                *timedOut = true;
                                                // The flag is set before the cancel because the
                                                // completion reads it to tell a time-out from a load
                                                // that a new prefix replaced.
                                                stop.request_stop();
                                                request.cancel();
                                            });
    // Only an unforced load of the current prefix becomes the one that commit() and the destructor
    // stop.
    if (prefix == prefix_ && !force) {
        keyed_ = request;
        keyedStop_ = stop;
    }

    whenFinished(request, this, [this, key, number, timedOut, stopTimer, finish, repick](QFuture<DiscoverFeed> future) {
        // The request ended first, so the timer must not fire later and mark it as timed out.
        if (!*timedOut) stopTimer();
        // A newer reply for this key was applied already: this one is stale.
        bool stale = applied_[key] > number;
        bool isCurrent = Discover::prefixKey(prefix_) == key;
        if (std::exception_ptr failure = failureOf(future)) {
            if (!stale && isCurrent) {
                phase_ = Phase::failed(UserMessage::plain(failure));
                emit changed();
            }
        } else if (!answered(future)) {
            // A cancellation without a time-out is silent, since the load that replaced it sets
            // the phase itself.
            if (*timedOut && !stale && isCurrent) {
                phase_ = Phase::failed(UserMessage::plain(Discover::timedOutText(Discover::kTimeLimit)));
                emit changed();
            }
        } else if (!stale) {
            applied_[key] = number;
            cache_[key] = future.takeResult();
            // A reply for "bird" that arrives while "bird call" is the prefix is cached above but
            // leaves phase and ticks alone.
            if (isCurrent) {
                if (repick) picked_ = Discover::autoPick(cache_[key].rows.value_or(std::vector<DiscoverRow>{}), minPop_);
                phase_ = {Phase::Kind::Loaded, {}};
            }
            emit changed();
        }
        finish();
    });
}

void DiscoverModel::loadSeeds() {
    if (preset_ || !seeds_.empty()) return;
    std::vector<std::string> words;
    // Split at the space character only, so punctuation stays with its word.
    std::string label = Text::lower(app_.label());
    // "Bird Call UK" gives "bird" and "call"; "uk" has only two characters and is dropped. At the
    // last word, end is the label's size, so start passes it and the loop stops.
    for (std::size_t start = 0; start <= label.size();) {
        std::size_t end = std::min(label.find(' ', start), label.size());
        std::string word = label.substr(start, end - start);
        if (Text::graphemes(word) > 2) words.push_back(word);
        start = end + 1;
    }
    words = Engine::unique(words);
    if (words.size() > 3) words.resize(3);

    QFuture<KWList> request = deps_.list ? deps_.list({"list", app_.id, cc_})
                                         : (deps_.feeds ? *deps_.feeds : FeedRunner::shared())
                                               .run<KWList>({"list", app_.id, cc_}, kScript);
    whenFinished(request, this, [this, words](QFuture<KWList> future) {
        // Any failure, a cancellation included, falls back to the app's name, unannounced.
        std::vector<std::string> collected;
        if (!failureOf(future) && answered(future)) {
            KWList list = future.takeResult();
            std::vector<TrackedTerm> ranked;
            // Terms without a rank are left out here because the sort below dereferences every
            // rank.
            for (auto& term : list.terms.value_or(std::vector<TrackedTerm>{}))
                if (term.rank) ranked.push_back(std::move(term));
            std::stable_sort(ranked.begin(), ranked.end(),
                             [](const TrackedTerm& a, const TrackedTerm& b) { return *a.rank < *b.rank; });
            // Takes the best ranks first, up to three, passing over repeats and terms longer than
            // 22 characters.
            for (const auto& term : ranked) {
                if (collected.size() == 3) break;
                if (Text::graphemes(term.term) > 22) continue;
                if (std::find(collected.begin(), collected.end(), term.term) == collected.end())
                    collected.push_back(term.term);
            }
        }
        seeds_ = collected.empty() ? words : collected;
        emit changed();
    });
}

void DiscoverModel::trackPicked() {
    if (preset_) return;
    // Only ticks that match a row on show are sent; others stay in picked_.
    std::vector<std::string> chosen = Discover::ticked(rows(), picked_);
    if (chosen.empty() || track_.kind == TrackState::Kind::Working) return;
    // Working blocks a second call and makes the change listener skip what this save reports.
    track_ = {TrackState::Kind::Working, 0, {}};
    emit changed();

    Engine::Command command{"track", app_.id, cc_};
    command.insert(command.end(), chosen.begin(), chosen.end());
    QFuture<TrackOut> request = deps_.track ? deps_.track(command)
                                            : (deps_.feeds ? *deps_.feeds : FeedRunner::shared())
                                                  .run<TrackOut>(command, kScript);
    whenFinished(request, this, [this, chosen](QFuture<TrackOut> future) {
        // The engine's text is not shown: one fixed sentence stands for every failure.
        bool ok = !failureOf(future) && answered(future) && future.takeResult().ok;
        if (!ok) {
            track_ = {TrackState::Kind::Failed, 0, "Couldn't save these keywords. Try again."};
            emit changed();
            return;
        }
        track_ = {TrackState::Kind::Done, static_cast<std::int64_t>(chosen.size()), {}};
        // Only the phrases sent are unticked. The forced load then replaces all ticks with the
        // automatic ones once its reply is shown.
        for (const auto& term : chosen) picked_.erase(term);
        emit changed();
        load(prefix_, true);
    });
}

// The caller must keep the returned function to be able to stop the timer.
std::function<void()> DiscoverModel::after(std::chrono::milliseconds delay, std::function<void()> work) {
    if (deps_.after) return deps_.after(delay, std::move(work));
    return OneShot::after(this, delay, std::move(work));
}

QFuture<DiscoverFeed> DiscoverModel::sendDiscover(Engine::Command command, std::stop_token stop) {
    if (deps_.discover) return deps_.discover(std::move(command), std::move(stop));
    return (deps_.feeds ? *deps_.feeds : FeedRunner::shared())
        .run<DiscoverFeed>(std::move(command), kScript, std::move(stop));
}
