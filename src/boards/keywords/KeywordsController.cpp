/*
 * Drives the keywords board of one app and cc: loads it, filters it, sends edits to the engine
 * script and tells the bridge what to show. A received board passes through apply, which rebuilds
 * derived_, and refilter, which takes rows_ from it. Edits go through run, which reads the board
 * again after the reply, while outside changes go through reloadAfterRanks. Numbered requests keep
 * a late reply from replacing a newer one. Outside changes are ignored until start has run, and
 * while frozen() holds the state comes from the preview and no load or edit is sent.
 */
#include "boards/keywords/KeywordsController.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <QPointer>
#include <QString>

#include "base/Clock.h"
#include "boards/keywords/KeywordsLayout.h"
#include "boards/keywords/RankChecker.h"
#include "feeds/DataChanges.h"
#include "feeds/FeedRunner.h"
#include "feeds/OneShot.h"
#include "feeds/RatingRecords.h"
#include "settings/UserSettings.h"
#include "ui/kit/UserMessage.h"

namespace {

constexpr const char* kScript = "kw_engine.py";

std::string lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

KeywordsController::KeywordsController(AppRow app, std::string cc, std::string query,
                                       std::optional<KeywordsPreview> preview, Deps deps, QObject* parent)
    : QObject(parent),
      app_(std::move(app)),
      cc_(std::move(cc)),
      query_(std::move(query)),
      preview_(std::move(preview)),
      deps_(std::move(deps)),
      feeds_(deps_.feeds ? deps_.feeds : &FeedRunner::shared()),
      derived_(KWBoard{}),
      sort_{KWSort{KWSort::Key::pop, false}} {
    // A checker handed in comes first. A frozen screen otherwise gets one of its own, so it does
    // not take up the one that RankChecker::shared gives the live screens.
    if (deps_.checker) {
        checker_ = deps_.checker;
    } else if (frozen()) {
        ownChecker_ = std::make_unique<RankChecker>(app_.id, cc_, feeds_, deps_.clock);
        checker_ = ownChecker_.get();
    } else {
        checker_ = &RankChecker::shared(app_.id, cc_);
    }
    // With no hook given the work runs at once, so start can call this without testing it.
    if (!deps_.afterFirstPaint) deps_.afterFirstPaint = [](std::function<void()> work) { work(); };
    bannerNotNowDay_ = UserSettings::text(kNotNowKey).value_or("");
    if (deps_.console) lastConnected_ = deps_.console->connected();
    connect(checker_, &RankChecker::checkChanged, this, &KeywordsController::changedState);
    connect(checker_, &RankChecker::resultChanged, this, [this] {
        // A dismissal counts for one result only; the next one may show its failure again.
        outcomeDismissed_ = false;
        changedState();
    });
    connect(checker_, &RankChecker::errorChanged, this, &KeywordsController::changedState);
    connect(&feeds_->changes(), &DataChanges::changed, this, [this](const DataChange& change) {
        // An edit of this board's own reloads it once its reply is in; the
        // reload that follows reads whatever was written meanwhile too.
        if (!started_ || frozen() || ownWrites_ > 0 || !change.touches(app_.id, cc_)) return;
        reloadAfterRanks();
    });
}

KeywordsController::~KeywordsController() {
    // The pending pause calls back with a plain this, so it is stopped before the object goes.
    if (stopFilterPause_) stopFilterPause_();
    if (deps_.bridge) deps_.bridge->detach(bridgeOwner_);
}

std::function<void()> KeywordsController::after(std::chrono::milliseconds delay, std::function<void()> work) {
    // setFilter keeps the returned function as its means of calling the wait off.
    if (deps_.after) return deps_.after(delay, std::move(work));
    return OneShot::after(this, delay, std::move(work));
}

std::string KeywordsController::today() const {
    // The due count in startCheck and the banner's day both come from here, so a clock handed in
    // governs them together.
    return KWDay::iso((deps_.clock ? *deps_.clock : Clock::current()).now());
}

void KeywordsController::changedState() {
    // For changes that bridgeState may reflect. Setters that touch only the screen, such as
    // setSort, emit changed alone.
    emit changed();
    publish();
}

// Flashes.

std::optional<bool> KeywordsController::flashFor(const std::map<std::string, std::optional<std::int64_t>>& previous,
                                                 const std::string& keyword,
                                                 const std::optional<std::int64_t>& rank) {
    // True is a gain, false a loss, and no value means no flash. Rank 12 to 8 gives true, 8 to 12
    // false, none to 40 true, 8 to none false, and 8 to 8 nothing.
    auto before = previous.find(keyword);
    if (before == previous.end()) return true;  // newly tracked
    const std::optional<std::int64_t>& r0 = before->second;
    if (!r0) return rank ? std::optional<bool>(true) : std::nullopt;
    if (!rank) return false;  // lost its rank
    if (*rank == *r0) return std::nullopt;
    return *rank < *r0;
}

std::map<std::string, bool> KeywordsController::flashesBetween(
    const std::map<std::string, std::optional<std::int64_t>>& previous,
    const std::map<std::string, std::optional<std::int64_t>>& next) {
    std::map<std::string, bool> out;
    // Without this an empty earlier board would make every keyword count as newly tracked, and all
    // would flash.
    if (previous.empty()) return out;
    // Only the new board is walked, so a keyword that is no longer tracked gets no flash.
    for (const auto& [keyword, rank] : next)
        if (auto flash = flashFor(previous, keyword, rank)) out[keyword] = *flash;
    return out;
}

const std::map<std::string, bool>& KeywordsController::flashes() const {
    if (preview_ && !preview_->flash.empty()) return preview_->flash;
    return flashes_;
}

// Start and loads.

void KeywordsController::start() {
    if (started_) return;
    started_ = true;
    bannerNotNowDay_ = UserSettings::text(kNotNowKey).value_or("");
    // A filter from the preview wins over the query the screen was opened with.
    if (preview_ && preview_->filter) filter_ = *preview_->filter;
    else if (!query_.empty()) filter_ = query_;
    if (frozen()) {
        if (preview_->board) {
            board_ = KWBoardHead{preview_->board->popularityMonth};
            derived_ = KWDerived(*preview_->board);
        }
        // Reads derived_ and filter_, so both must be set by now.
        refilter();
        if (preview_->loadError) loadError_ = UserMessage::plain(*preview_->loadError);
        actionError_ = preview_->actionError;
        if (preview_->ratingLoad) ratingState_ = *preview_->ratingLoad;
        else ratingState_ = RatingLoad::loaded(preview_->rating);
        changedState();
        return;
    }
    actionError_ = preview_ ? preview_->actionError : std::nullopt;
    refilter();
    changedState();
    // The board is what the window waits for; the rating's fetch (a lookup
    // that loads the network libraries) waits for its rows and the first frame.
    QPointer<KeywordsController> self(this);
    // load calls back after a failure too, so the rating is fetched even when the board did not
    // arrive. The inner check of self is needed because the screen may be gone by the time the
    // first frame is painted.
    load(false, [self] {
        if (self)
            self->deps_.afterFirstPaint([self] {
                if (self) self->loadRating(false);
            });
    });
}

void KeywordsController::load(bool flash, std::function<void()> done) {
    if (frozen()) {
        if (done) done();
        return;
    }
    // Only a reply numbered above listApplied_ is used. If requests 4 and 5 are out and 5 arrives
    // first, listApplied_ becomes 5 and the board of 4 is dropped, though its done still runs.
    const std::uint64_t generation = ++listSent_;
    // A read handed in is used once: the exchange leaves an invalid future behind, so later loads
    // send the list command.
    QFuture<KWBoard> read = std::exchange(deps_.firstRead, {});
    if (!read.isValid()) read = feeds_->run<KWBoard>({"list", app_.id, cc_}, kScript);
    Feed::deliver(
        std::move(read), this,
        [this, generation, flash, done](KWBoard board) {
            if (generation > listApplied_) {
                listApplied_ = generation;
                apply(board, flash);
                loadError_.reset();
                changedState();
            }
            // The rows keep what they show; the record, with every keyword's
            // history several times their size, goes back to the system.
            feeds_->release(std::move(board));
            if (done) done();
        },
        [this, generation, done](std::exception_ptr failure) {
            // A failure leaves listApplied_ alone, so an older request still on its way can
            // deliver its board. With a board on screen the message is an action error beside the
            // rows; without one it is the load error.
            if (generation > listApplied_) {
                const std::string message = UserMessage::plain(failure);
                if (board_) actionError_ = message;
                else loadError_ = message;
                changedState();
            }
            if (done) done();
        });
}

void KeywordsController::apply(const KWBoard& board, bool flash) {
    std::map<std::string, std::optional<std::int64_t>> previous;
    // Has to be taken before derived_ is replaced, since tracked() is made from the rows held
    // there.
    if (flash) previous = derived_.tracked();
    KWDerived next(board);
    board_ = KWBoardHead{board.popularityMonth};
    derived_ = std::move(next);
    refilter();
    std::map<std::string, bool> fresh;
    if (!previous.empty()) fresh = flashesBetween(previous, derived_.tracked());
    // When nothing moved, flashes already on show are left to run out.
    if (!fresh.empty()) {
        flashes_ = std::move(fresh);
        // Every clearing empties the whole map, later flashes included.
        after(kFlashPause, [this] {
            flashes_.clear();
            emit changed();
        });
    }
    changedState();
}

void KeywordsController::refilter() {
    // Needed after each change to derived_, the filters or the sort. Until then rows_ goes on
    // sharing the rows of the earlier board, which stay alive through it.
    rows_ = derived_.shown(filter_, tagFilter_, sort_);
    emit rowsChanged();
}

void KeywordsController::reloadAfterRanks(std::function<void()> done) {
    if (frozen()) {
        if (done) done();
        return;
    }
    // One reload runs at a time. Calls made meanwhile only set the flag, so three of them lead to
    // one further load; their done runs at once, without waiting for that load.
    if (reloading_) {
        reloadQueued_ = true;
        if (done) done();
        return;
    }
    reloading_ = true;
    reloadQueued_ = false;
    auto step = std::make_shared<std::function<void()>>();
    // The loop's own step holds itself only while a load is on its way.
    *step = [this, done, weak = std::weak_ptr<std::function<void()>>(step)] {
        // Runs after each load. A queued request starts another round, otherwise the loop ends and
        // the done of the call that began it runs.
        if (reloadQueued_) {
            reloadQueued_ = false;
            load(true, [again = weak.lock()] {
                if (again) (*again)();
            });
            return;
        }
        reloading_ = false;
        if (done) done();
    };
    load(true, [step] { (*step)(); });
}

void KeywordsController::loadRating(bool keepShown) {
    if (frozen()) return;
    // With keepShown the tile goes on showing its present rating until the reply replaces it.
    if (!keepShown) {
        ratingState_ = RatingLoad::loading();
        emit changed();
    }
    const std::uint64_t generation = ++ratingSent_;
    Feed::deliver(
        feeds_->run<RatingsFeed>({"ratings", app_.id, cc_}, kScript), this,
        [this, generation](RatingsFeed reply) {
            // Numbered like the board's loads, except that a failure which is shown also advances
            // ratingApplied_, so an older reply cannot cover it.
            if (generation <= ratingApplied_) return;
            ratingApplied_ = generation;
            std::optional<CountryRating> row;
            for (const auto& country : reply.countries.value_or(std::vector<CountryRating>{})) {
                // Letter case is ignored and the first match is taken. With no match the state is
                // loaded without a rating, which is not a failure.
                if (lower(country.cc) == lower(cc_)) {
                    row = country;
                    break;
                }
            }
            ratingState_ = RatingLoad::loaded(std::move(row));
            emit changed();
        },
        [this, generation, keepShown](std::exception_ptr failure) {
            if (generation <= ratingApplied_ || keepShown) return;  // a kept tile keeps its content
            ratingApplied_ = generation;
            ratingState_ = RatingLoad::failed(Feed::describe(failure));
            emit changed();
        });
}

void KeywordsController::refreshPopularity(bool force) {
    if (frozen()) return;
    // Stays set until the board has been read again, not merely until the refresh ends, and keeps
    // consoleChanged from starting a second refresh in that time.
    resolving_ = true;
    emit changed();
    auto finish = [this](std::exception_ptr failure) {
        if (failure) {
            actionError_ = UserMessage::plain(failure);
            // A copy of the message, by which clearPopularityFailure later tells whether the
            // banner still shows this failure.
            popularityFailure_ = actionError_;
        } else {
            clearPopularityFailure();
        }
        emit changed();
        // The board is read again after a failure as well, and load calls back either way, so
        // resolving_ is cleared in both cases.
        load(false, [this] {
            resolving_ = false;
            emit changed();
        });
    };
    if (!deps_.console) {
        finish(nullptr);  // nothing to fetch through; the board is read again
        return;
    }
    deps_.console->refresh(app_.id, cc_, force ? 0 : 1, this, finish);
}

void KeywordsController::startCheck() {
    // A running check is not started over, and without a board there are no rows to count.
    if (checker_->check() || !board_) return;
    const std::string day = today();
    std::int64_t due = 0, all = 0;
    // Counts the whole board, not rows_, so a filter on screen does not narrow the check.
    for (const KWRow& row : derived_.rows) {
        ++all;
        if (!row.rankDay || *row.rankDay != day) ++due;
    }
    // With 20 rows of which 5 carry today's day, 15 are due. If all 20 carry it, no check starts
    // and a result for 20 is set at once.
    if (due > 0) checker_->start(due);
    else checker_->setResult(CheckResult{all, 0, std::nullopt});
}

void KeywordsController::cancelCheck() { checker_->cancel(); }

// Edit commands.

void KeywordsController::run(const std::string& label, Engine::Command command, std::function<void(bool)> done) {
    if (frozen()) {
        if (done) done(true);
        return;
    }
    busy_ = label;
    // A count and not a flag, because commands may overlap. While it is above zero the change
    // handler skips its reload, as the command brings its own.
    ++ownWrites_;
    emit changed();
    // Must be read before the command is moved away below. Only newly tracked keywords flash;
    // other edits reload without flashes.
    const bool flash = !command.empty() && command.front() == "track";
    Feed::deliver(
        feeds_->run<TrackOut>(std::move(command), kScript), this,
        [this, flash, done](TrackOut) {
            // Lowered before the load, so a change that arrives during it is acted on again.
            --ownWrites_;
            // busy_ lasts until the reload is over, and done hears true even if that reload fails,
            // since the command itself went through.
            load(flash, [this, done] {
                busy_.reset();
                emit changed();
                if (done) done(true);
            });
        },
        [this, done](std::exception_ptr failure) {
            // Nothing is reloaded here: the rows stay as they were and the message explains why.
            --ownWrites_;
            actionError_ = UserMessage::plain(failure);
            busy_.reset();
            emit changed();
            if (done) done(false);
        });
}

void KeywordsController::track(const std::vector<std::string>& terms, std::function<void(bool)> done) {
    if (frozen()) {
        if (done) done(true);
        return;
    }
    Engine::Command command{"track", app_.id, cc_};
    command.insert(command.end(), terms.begin(), terms.end());
    run("Adding…", std::move(command), std::move(done));
}

void KeywordsController::beginEdit(TermEdit::Kind kind, const std::vector<std::string>& terms) {
    std::string note;
    if (kind == TermEdit::Kind::note && !terms.empty()) {
        // Searches the whole board, so the note is found even when a filter hides its row.
        auto row = std::find_if(derived_.rows.begin(), derived_.rows.end(),
                                [&](const KWRow& r) { return r.id == terms.front(); });
        if (row != derived_.rows.end()) note = row->note;
    }
    editing_ = TermEdit::make(kind, app_.id, cc_, terms, std::move(note));
    emit changed();
}

void KeywordsController::edit(TermEdit edit) {
    editing_ = std::move(edit);
    emit changed();
}

void KeywordsController::finishEdit(std::optional<Engine::Command> command) {
    // The sheet closes before the command is sent, so a failure appears as the action error and
    // the typed text is not kept here. Without a command it only closes.
    editing_.reset();
    emit changed();
    if (command) run("Saving…", std::move(*command));
}

void KeywordsController::removeTag(const std::string& tag, const std::vector<std::string>& terms) {
    Engine::Command command{"untag", app_.id, cc_, tag};
    command.insert(command.end(), terms.begin(), terms.end());
    run("Saving…", std::move(command));
}

void KeywordsController::untrack(const std::vector<std::string>& terms) {
    Engine::Command command{"untrack", app_.id, cc_};
    command.insert(command.end(), terms.begin(), terms.end());
    run("Removing…", std::move(command));
}

// What the window and the user change.

void KeywordsController::setBoardWidth(double width) {
    if (width == boardWidth_) return;
    boardWidth_ = width;
    // The width can change whether the inspector is open by default, which the bridge shows as
    // well.
    changedState();
}

void KeywordsController::setFilter(const std::string& filter) {
    if (filter == filter_) return;
    filter_ = filter;
    emit changed();
    // Each keystroke calls off the wait before it, so the rows are filtered once typing rests for
    // kFilterPause. filter_ is already new, so a refilter from elsewhere, such as a sort, uses it
    // at once.
    if (stopFilterPause_) stopFilterPause_();
    stopFilterPause_ = after(kFilterPause, [this] {
        // The wait is over, so the next keystroke and the destructor must not try to stop it.
        stopFilterPause_ = nullptr;
        refilter();
    });
}

void KeywordsController::setTagFilter(const std::string& tag) {
    if (tag == tagFilter_) return;
    tagFilter_ = tag;
    refilter();
    emit changed();
}

void KeywordsController::setSort(std::vector<KWSort> sort) {
    // KWSort has no equality to test, so even an unchanged order is sorted again.
    sort_ = std::move(sort);
    refilter();
    emit changed();
}

void KeywordsController::setSelection(std::set<std::string> selection) {
    if (selection == selection_) return;
    selection_ = std::move(selection);
    emit changed();
}

void KeywordsController::setInspector(bool open) {
    // From now on this choice outranks the preview and the default for the width.
    inspector_ = open;
    changedState();
}

void KeywordsController::setIdeasSource(IdeaTool tool) {
    if (tool == ideasSource_) return;
    ideasSource_ = tool;
    emit changed();
}

void KeywordsController::setShowRatings(bool on) {
    if (on == showRatings_) return;
    showRatings_ = on;
    emit changed();
}

void KeywordsController::reloadTokenChanged(int token) {
    // The first token is only remembered. A call with 3 does nothing, a second 3 does nothing, and
    // a following 4 reloads the board and then the rating.
    const bool moved = reloadToken_ && *reloadToken_ != token;
    reloadToken_ = token;
    if (!moved) return;
    reloadAfterRanks([this] { loadRating(true); });
}

void KeywordsController::consoleChanged() {
    const std::optional<bool> now = deps_.console ? deps_.console->connected() : std::nullopt;
    // An unknown state is a value of its own here, so going from unknown to connected counts as a
    // move.
    const bool moved = now != lastConnected_;
    lastConnected_ = now;
    // A session proven again disproves a refresh that failed for the want of one.
    if (moved && now == true) clearPopularityFailure();
    // Every published field shows somewhere (the tile's progress line), so every change redraws.
    emit changed();
    if (!moved) return;
    // Fetches only on the move to connected, and only if a keyword still waits for its popularity.
    // Without the moved test above, each progress update of a connected console could start a
    // fetch.
    if (now == true && derived_.stats.waiting >= 1 && !preview_ && !resolving_) refreshPopularity(false);
}

void KeywordsController::clearPopularityFailure() {
    // Only while the banner still shows it: a later error of another action stays.
    if (popularityFailure_ && actionError_ == popularityFailure_) actionError_.reset();
    popularityFailure_.reset();
}

void KeywordsController::dismissActionError() {
    actionError_.reset();
    // The message can come from three sources, listed in actionMessage, so all three are silenced.
    // The result itself is kept and only its message hidden, until the checker reports another.
    outcomeDismissed_ = true;
    checker_->setError(std::nullopt);
    emit changed();
}

void KeywordsController::retryLoad() {
    loadError_.reset();
    emit changed();
    load(false);
}

void KeywordsController::bannerNotNow() {
    // Keeps the day and not a flag, so the banner comes back by itself once today() gives another
    // day.
    bannerNotNowDay_ = today();
    UserSettings::setText(kNotNowKey, bannerNotNowDay_);
    emit changed();
}

void KeywordsController::bannerBack() {
    bannerNotNowDay_.clear();
    UserSettings::setText(kNotNowKey, "");
    emit changed();
}

// Computed state.

std::optional<std::string> KeywordsController::actionMessage() const {
    // The first source that has a message wins: this screen's own error, then the checker's, then
    // a result in which everything failed.
    if (actionError_) return actionError_;
    if (checker_->error()) return checker_->error();
    // A check that checked nothing says why on the board, not only in the
    // status line's tooltip.
    const std::optional<CheckResult> result = resultOnShow();
    if (result && result->allFailed() && !outcomeDismissed_) return result->reason.value_or(result->unanswered() + ".");
    return std::nullopt;
}

std::optional<RankCheck> KeywordsController::checkOnShow() const {
    // Values set in the preview take precedence over the checker's, here and in resultOnShow.
    if (preview_ && preview_->check) return preview_->check;
    return checker_->check();
}

std::optional<CheckResult> KeywordsController::resultOnShow() const {
    if (preview_ && preview_->checkResult) return preview_->checkResult;
    return checker_->result();
}

std::optional<bool> KeywordsController::connected() const {
    if (preview_ && preview_->connected) return preview_->connected;
    return deps_.console ? deps_.console->connected() : std::nullopt;
}

bool KeywordsController::inspectorOpen() const {
    // The user's own choice comes first, then the preview's, and only then the default for the
    // board's width.
    if (inspector_) return *inspector_;
    if (preview_ && preview_->inspector) return *preview_->inspector;
    return KeywordsLayout::openByDefault(boardWidth_);
}

bool KeywordsController::docks() const { return KeywordsLayout::docks(boardWidth_); }

double KeywordsController::tableWidth() const { return KeywordsLayout::tableWidth(boardWidth_, inspectorOpen()); }

bool KeywordsController::showBanner() const {
    // Only a known connection hides the banner; an unknown one does not. The last test holds it
    // back until a board has arrived.
    if (connected() == true) return false;
    if (preview_ && preview_->bannerNotNow) return false;
    if (bannerNotNowDay_ == today()) return false;
    return board_.has_value();
}

bool KeywordsController::bannerDismissed() const {
    if (preview_ && preview_->bannerNotNow) return true;
    return bannerNotNowDay_ == today();
}

KeywordsBridge::State KeywordsController::bridgeState() const {
    KeywordsBridge::State state;
    // One source fills the status: a running check, else the last result, else the newest day on
    // the board. With none of them the text is left unset.
    if (auto check = checkOnShow()) {
        state.checking = true;
        state.stopping = check->stopping;
        state.done = check->done;
        state.total = check->total;
    } else if (auto result = resultOnShow()) {
        state.checked = result->text();
        state.failed = result->failed > 0;
        if (state.failed && result->reason) state.checkedHelp = UserMessage::plain(*result->reason);
    } else if (auto day = KWDay::shortLabel(derived_.stats.checkedDay)) {
        state.checked = "Checked " + *day;
        state.checkedHelp = "Newest rank check: " + derived_.stats.checkedDay.value_or("");
    }
    state.canCheck = board_.has_value();
    state.inspectorOpen = inspectorOpen();
    return state;
}

// The bridge.

void KeywordsController::shown() {
    if (!deps_.bridge) return;
    KeywordsBridge::Handlers handlers;
    // The bridge holds these handlers and may outlive the screen, so each tests self before
    // calling.
    QPointer<KeywordsController> self(this);
    handlers.onCheck = [self] {
        if (self) self->startCheck();
    };
    handlers.onCancel = [self] {
        if (self) self->cancelCheck();
    };
    handlers.onToggle = [self] {
        if (self) self->toggleInspector();
    };
    // Remembered as already sent, so publish does not push the same state again right after
    // attaching.
    published_ = bridgeState();
    deps_.bridge->attach(bridgeOwner_, std::move(handlers), *published_);
}

void KeywordsController::hidden() {
    if (deps_.bridge) deps_.bridge->detach(bridgeOwner_);
}

void KeywordsController::publish() {
    if (!deps_.bridge) return;
    KeywordsBridge::State state = bridgeState();
    // changedState runs for many changes that leave the bridge's state as it was; those stop here.
    if (published_ && *published_ == state) return;
    published_ = state;
    deps_.bridge->push(bridgeOwner_, state);  // counts only while this screen owns the bridge
}
