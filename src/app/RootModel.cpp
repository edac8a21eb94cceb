/*
 * Holds the main window's state, such as the chosen app, section and country, and is where user
 * actions and background replies change it. The setters for those three return early on an equal
 * value, store the new one, run a hook that saves preferences and resets what depended on the old
 * choice, and then notify. launch() fixes the start order: app list, restored choices, the
 * keywords board's read, then catch-up and top-10 counts. App lists and counts arrive
 * asynchronously under rising generation numbers, so a late reply cannot replace a newer one.
 * Completion callbacks run after success and failure alike, which lets longer sequences be chained
 * on them.
 */
#include "app/RootModel.h"

#include <algorithm>
#include <map>
#include <type_traits>
#include <utility>

#include <QFutureWatcher>
#include <QPromise>

#include <QtConcurrent/QtConcurrentRun>

#include "app/ShellMerge.h"
#include "app/ShellPrefs.h"
#include "app/ShellShortcuts.h"
#include "app/TopTen.h"
#include "base/Clock.h"
#include "base/Marks.h"
#include "catchup/RankCatchup.h"
#include "engine/EngineDatabase.h"
#include "engine/KeepAlive.h"
#include "feeds/DataChanges.h"
#include "feeds/FeedEnvelope.h"
#include "feeds/FeedRunner.h"
#include "feeds/ShellErrors.h"
#include "ui/kit/UserMessage.h"

namespace ShellLaunch {
// One flag for the whole process, shared by the models of all windows, so the step it guards in
// launch() runs for the first one only.
bool& ran() {
    static bool flag = false;
    return flag;
}
}  // namespace ShellLaunch

namespace {

constexpr const char* kScript = "kw_engine.py";

// Lets optional callbacks stay empty without a test at the place of the call.
void run(const std::function<void()>& work) {
    if (work) work();
}

// Runs blocking work on the pool; its failure reaches the future as the
// original exception (QtConcurrent alone would wrap a foreign one).
template <class Work>
auto onPool(QThreadPool& pool, Work work) {
    using Result = std::invoke_result_t<Work>;
    // The lambda is not mutable, so `work` must be callable as const. It is moved in, and the task
    // owns it until it ends.
    return QtConcurrent::run(&pool, [work = std::move(work)](QPromise<Result>& promise) {
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

// The stored app a start restores when `known` takes it: the window's, else
// the last one; Today is never restored.
std::optional<std::string> storedApp(const std::function<bool(const std::string&)>& known) {
    for (const std::string& candidate : {ShellPrefs::read("shell.app"), ShellPrefs::read("shell.lastApp")})
        if (!candidate.empty() && candidate != RootModel::kToday && known(candidate)) return candidate;
    return std::nullopt;
}

// The stored country of a restored app: its own, else the window's, else the last one.
std::optional<std::string> storedCountry(const std::string& app) {
    // The most specific choice wins: with "de" stored for this app and "us" for the window, the
    // app opens on "de". The window's and the last country serve only apps that have no entry of
    // their own.
    std::map<std::string, std::string> byApp = ShellPrefs::countries(ShellPrefs::read("shell.lastCountryByApp"));
    if (auto found = byApp.find(app); found != byApp.end()) return found->second;
    if (std::string scene = ShellPrefs::read("shell.cc"); !scene.empty()) return scene;
    if (std::string last = ShellPrefs::read("shell.lastCountry"); !last.empty()) return last;
    return std::nullopt;
}

// The section a start restores: the one asked for, else the window's, else the last one.
std::optional<Section> storedSection(const std::optional<Section>& requested) {
    if (requested) return requested;
    std::string scene = ShellPrefs::read("shell.section");
    return Sections::from(scene.empty() ? ShellPrefs::read("shell.lastSection") : scene);
}

RootModel::BoardRead readBoard(FeedRunner& feeds, std::string app, std::string cc, int reload) {
    std::stop_source stop;
    // The token links the read to `stop`, which is returned beside the future so that
    // dropBoardRead() can end the work later. `app` and `cc` are copied into the arguments here
    // and moved only in the line below. `reload` records the reload counter the read belongs to.
    QFuture<KWList> read = feeds.run<KWList>({"list", app, cc}, kScript, stop.get_token());
    return {std::move(app), std::move(cc), reload, std::move(read), std::move(stop)};
}

// Popularity refreshes run here, not on the model's pool: a fetch waits on
// the console page, which lives on the GUI thread, so a window closing on
// that thread must not wait for it. The pool lives as long as the process.
QThreadPool& refreshPool() {
    static QThreadPool* pool = [] {
        // Held by a plain pointer and never deleted, because the destructor of a QThreadPool waits
        // for its running work.
        auto* made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

}  // namespace

RootModel::RootModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)), bridge_(this) {
    // Dependencies the caller left empty get their working defaults here, so later code can call
    // these without a test. Others, such as the console, the dialogs and the delay hook, have no
    // default and are tested where they are used.
    if (deps_.database.empty()) deps_.database = EngineDatabase::defaultURL();
    if (!deps_.headless) deps_.headless = [] { return KeepAlive::headless(); };
    if (!deps_.catchupAllowed) deps_.catchupAllowed = [] { return RankCatchup::Deps::allowed(); };
    if (!deps_.startCatchup) deps_.startCatchup = [] { RankCatchup::shared().start(); };
    if (!deps_.readStatus)
        deps_.readStatus = [](std::optional<bool> connected, bool syncing, std::chrono::system_clock::time_point now) {
            return PopularityStatus::read(connected, syncing, now);
        };
    if (!deps_.topTen) deps_.topTen = TopTen::counts;
    if (!deps_.now) deps_.now = [] { return Clock::current().now(); };
    // Without a host that reports its paints there is nothing to wait for, so the work runs at
    // once.
    if (!deps_.afterFirstPaint) deps_.afterFirstPaint = [](std::function<void()> work) { work(); };
    if (!deps_.afterNextPaint) deps_.afterNextPaint = [](std::function<void()> work) { work(); };
    pool_.setMaxThreadCount(2);
    // Takes over a read that was begun before the window existed. Whether it fits is decided in
    // beginBoardRead(), once the restore has chosen a board.
    boardRead_ = std::exchange(deps_.startRead, std::nullopt);
    // The status also follows the clock: a refresh grows old without any event.
    statusLoop_.setInterval(std::chrono::seconds(300));
    connect(&statusLoop_, &QTimer::timeout, this, [this] { refreshStatus(); });
    // A queued check waits for a board that has its list (attached alone is too early).
    connect(&bridge_, &KeywordsBridge::attachedChanged, this, [this] { runPendingCheck(); });
    connect(&bridge_, &KeywordsBridge::stateChanged, this, [this] { runPendingCheck(); });
    connect(&feeds().changes(), &DataChanges::changed, this, [this](const DataChange& change) { dataChanged(change); });
}

RootModel::~RootModel() {
    // The board's read is told to stop first; then the destructor blocks until the count tasks in
    // pool_ have ended.
    dropBoardRead();
    pool_.waitForDone();
}

FeedRunner& RootModel::feeds() const { return deps_.feeds ? *deps_.feeds : FeedRunner::shared(); }

void RootModel::notify() {
    // However many changes come while quiet_ is set, they leave one flag, which launch() turns
    // into a single signal.
    if (quiet_) changedQuietly_ = true;
    else emit changed();
}

void RootModel::later(std::chrono::milliseconds delay, std::function<void()> work) {
    // The default timer has this model as its context, so Qt drops the work if the model is
    // destroyed before the delay is over.
    if (deps_.after) deps_.after(delay, std::move(work));
    else QTimer::singleShot(delay, this, std::move(work));
}

std::vector<AppRow> RootModel::watching() const {
    std::vector<AppRow> out;
    for (const AppRow& app : state_.apps)
        if (app.slug == "added") out.push_back(app);
    return out;
}

std::vector<AppRow> RootModel::live() const {
    std::vector<std::string> ids;
    if (state_.today && state_.today->apps)
        for (const TodayApp& card : *state_.today->apps) ids.push_back(card.appId);
    std::map<std::string, int> order = ShellMerge::order(ids);
    auto position = [&order](const AppRow& app) {
        auto found = order.find(app.id);
        // An app without a card today sorts behind the placed ones. If the order gives B 0 and A
        // 1, while C and D have no card, the result is B, A, then C and D by label.
        return found == order.end() ? 99 : found->second;
    };
    std::vector<AppRow> out;
    for (const AppRow& app : state_.apps)
        if (app.slug != "added" && !app.offSale.value_or(false)) out.push_back(app);
    std::stable_sort(out.begin(), out.end(), [&position](const AppRow& a, const AppRow& b) {
        int pa = position(a), pb = position(b);
        if (pa != pb) return pa < pb;
        return a.label() < b.label();
    });
    return out;
}

// Empty in three cases: no app chosen, Today chosen, or an id the loaded list does not hold.
// Callers use it as the test for a real app being open.
std::optional<AppRow> RootModel::current() const {
    if (!state_.appID || *state_.appID == kToday) return std::nullopt;
    for (const AppRow& app : state_.apps)
        if (app.id == *state_.appID) return app;
    return std::nullopt;
}

std::map<std::string, TodayApp> RootModel::cards() const {
    std::map<std::string, TodayApp> out;
    // try_emplace keeps the first card when an app id occurs twice.
    if (state_.today && state_.today->apps)
        for (const TodayApp& card : *state_.today->apps) out.try_emplace(card.appId, card);
    return out;
}

DetailBranch RootModel::detail() const {
    return detailBranch({state_.appID, current().has_value(), state_.loaded, state_.apps.empty(), state_.error});
}

std::string RootModel::windowTitle() const {
    std::optional<AppRow> app = current();
    return RootRouting::windowTitle(state_.appID, app ? std::optional(app->label()) : std::nullopt);
}

bool RootModel::compactPill() const { return RootRouting::compactPill(state_.detailWidth); }

std::map<Section, std::int64_t> RootModel::badges() const {
    return {{Section::decisions, state_.waiting.value_or(0)}, {Section::reviews, state_.needReply.value_or(0)}};
}

std::map<std::string, std::string> RootModel::catchupNames() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const AppRow& app : state_.apps) pairs.emplace_back(app.id, app.label());
    return ShellMerge::names(pairs);
}

// A failed first load ends the busy state too, since it sets the error.
bool RootModel::sidebarBusy() const { return !state_.loaded && !state_.error; }

// The target when a command needs an app but none is open. The result is empty if no app is live
// and none is watched, and handing that to setAppID() clears the choice.
std::optional<std::string> RootModel::firstLiveOrWatching() const {
    std::vector<AppRow> first = live();
    if (first.empty()) first = watching();
    if (first.empty()) return std::nullopt;
    return first.front().id;
}

void RootModel::launch(std::function<void()> done) {
    if (!ShellLaunch::ran() && !deps_.headless()) {
        // Set before the check runs, so another model launched while the check is still busy does
        // not start it again.
        ShellLaunch::ran() = true;
        run(deps_.checkMove);
    }
    refreshStatus();
    statusLoop_.start();
    // The start's own switches, taken as a later start's would be before the first load.
    handOver(LaunchRequest::fromArguments(deps_.arguments));
    // The callback also runs when the list could not be loaded. The window then counts as loaded,
    // with the error set and no apps to restore.
    loadApps([this, done = std::move(done)] {
        state_.loaded = true;
        notify();
        // One change for the whole restore, told once the restored board's
        // read has begun, so the window never makes that board before it.
        quiet_ = true;
        restore(requested_);
        beginBoardRead();
        quiet_ = false;
        // quiet_ is off by now, so this notify() really emits. The exchange clears the flag, and
        // nothing is sent if the restore changed nothing.
        if (std::exchange(changedQuietly_, false)) notify();
        // The catch-up's and the counts' reads of every app wait for the
        // restored board's own: on few cores they would draw out its rows.
        afterBoardRead([this, done] {
            if (deps_.catchupAllowed()) run(deps_.startCatchup);
            // The paint hook comes from the host and may fire after this model is gone, hence the
            // guarded pointer.
            QPointer<RootModel> self(this);
            deps_.afterFirstPaint([self, done] {
                if (self) self->loadCounts(done);
            });
        });
    });
}

void RootModel::handOver(const LaunchRequest& request) {
    if (request.signIn) run(deps_.openSignIn);
    // A name that Sections::from() does not know is ignored. After the first load a request is
    // also dropped when there are no apps, since no section could be shown.
    if (std::optional<Section> section = request.section ? Sections::from(*request.section) : std::nullopt) {
        // Before the first load the restore applies it, as it does the start's own.
        if (!state_.loaded) requested_ = section;
        else if (!state_.apps.empty()) goSection(*section);
    }
    if (request.addApp) openAddApp(request.addLink);
}

void RootModel::restore(const std::optional<Section>& requested) {
    auto known = [this](const std::string& id) {
        return std::any_of(state_.apps.begin(), state_.apps.end(), [&id](const AppRow& app) { return app.id == id; });
    };
    if (std::optional<std::string> pick = storedApp(known)) {
        // Read before the app's change stores its own choices.
        std::optional<std::string> country = storedCountry(*pick);
        // The app is set before the country because onCountryChanged() files the country under the
        // app chosen at that moment.
        setAppID(pick);
        if (country) setCC(*country);
    } else {
        // Here the country goes first: if the app chosen below has a stored country of its own,
        // onAppChanged() lets that one replace the onboarding value.
        if (std::string cc = ShellPrefs::read("onboarding.cc"); !cc.empty()) setCC(cc);
        std::string onboarded = ShellPrefs::read("onboarding.app");
        if (!onboarded.empty() && known(onboarded)) setAppID(onboarded);
        else setAppID(state_.apps.empty() ? std::nullopt : std::optional(state_.apps.front().id));
    }

    std::optional<Section> section = storedSection(requested);
    // Without an open app the stored section is not applied, and the state keeps the section it
    // has.
    if (section && current()) setSection(*section);
}

std::optional<RootModel::BoardRead> RootModel::beginStartRead(FeedRunner& feeds,
                                                              const std::vector<std::string>& arguments) {
    // The app list is not loaded yet, so any stored id is accepted. This is a forecast of what
    // restore() will choose; if it proves wrong, beginBoardRead() drops the read.
    std::optional<std::string> app = storedApp([](const std::string&) { return true; });
    if (!app) return std::nullopt;
    std::optional<std::string> asked = LaunchRequest::fromArguments(arguments).section;
    std::optional<Section> section = storedSection(asked ? Sections::from(*asked) : std::nullopt);
    // No stored section counts as keywords. For another section there is no keyword board to
    // prepare, so nothing is read.
    if (section.value_or(Section::keywords) != Section::keywords) return std::nullopt;
    // Without a stored country the read uses the default of a fresh State, the same value a new
    // model starts with.
    return readBoard(feeds, *app, storedCountry(*app).value_or(State().cc), 0);
}

void RootModel::beginBoardRead() {
    std::optional<AppRow> app = current();
    const bool keywords = app && state_.section == Section::keywords;
    // The read begun before the window serves when the restore chose its board.
    if (keywords && boardRead_ && boardRead_->app == app->id && boardRead_->cc == state_.cc &&
        boardRead_->reload == state_.reload)
        return;
    // What is left belongs to a board that will not be shown. In another section boardRead_ stays
    // empty, and afterBoardRead() then runs its work at once.
    dropBoardRead();
    if (keywords) boardRead_ = readBoard(feeds(), app->id, state_.cc, state_.reload);
}

void RootModel::afterBoardRead(std::function<void()> work) {
    if (!boardRead_) return work();
    // Whoever takes the read, it ends here too: with rows, a failure or a
    // stop. The work then waits for the frame that shows what the read brought.
    auto* watcher = new QFutureWatcher<KWList>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, work = std::move(work)] {
        watcher->deleteLater();
        deps_.afterNextPaint([self = QPointer<RootModel>(this), work] {
            if (self) work();
        });
    });
    // Set after connect(), so a read that has already finished still reports. The watcher shares
    // the future's state and therefore keeps working after takeBoardRead() has moved the future
    // out.
    watcher->setFuture(boardRead_->read);
}

void RootModel::dropBoardRead() {
    if (!boardRead_) return;
    // Both calls are needed: the stop request reaches the running read through its token, while
    // cancel() marks the future itself as cancelled for others that hold it.
    boardRead_->stop.request_stop();
    boardRead_->read.cancel();
    boardRead_.reset();
}

std::optional<QFuture<KWList>> RootModel::takeBoardRead(const std::string& app, const std::string& cc) {
    // App, country and reload count must all agree. A read begun at reload 0 is not handed out
    // once doReload() has raised the count to 1; it is stopped, and the caller has to start its
    // own.
    if (!boardRead_ || boardRead_->app != app || boardRead_->cc != cc || boardRead_->reload != state_.reload) {
        dropBoardRead();
        return std::nullopt;
    }
    // The exchange empties boardRead_, so the read is handed out once and a later dropBoardRead()
    // cannot stop it. Destroying the stop source left in the temporary requests no stop.
    return std::move(std::exchange(boardRead_, std::nullopt)->read);
}

void RootModel::loadApps(std::function<void()> done) {
    // If requests 1 and 2 are out and 2 answers first, appsApplied_ becomes 2 and reply 1 fails
    // the test 1 > 2. Its rows are dropped, but its `done` still runs, because the steps chained
    // on that request must go on.
    const std::uint64_t generation = ++appsIssued_;
    Feed::deliver(
        feeds().run<AddedAppsFeed>({"added-apps"}, kScript), this,
        [this, generation, done](AddedAppsFeed feed) {
            // A reply older than the one applied last is dropped.
            if (generation > appsApplied_) {
                appsApplied_ = generation;
                std::vector<AppRow> rows;
                // A reply without a list counts as an empty one and clears the sidebar.
                for (const AddedApp& app : feed.apps.value_or(std::vector<AddedApp>{}))
                    rows.push_back(AppRow::fromAdded(app));
                state_.apps = rows;
                if (deps_.registerRows) deps_.registerRows(rows);
                if (deps_.console) {
                    std::vector<std::string> ids;
                    // Only added apps are offered to the console as candidates.
                    for (const AppRow& row : rows)
                        if (row.slug == "added") ids.push_back(row.id);
                    deps_.console->setCandidates(ids);
                }
                // A good reply clears the error that an earlier failure left.
                state_.error.reset();
                notify();
            }
            run(done);
        },
        [this, generation, done](std::exception_ptr failure) {
            ShellErrors::note("apps: " + Feed::describe(failure));
            if (generation > appsApplied_) {
                // A failure counts as applied as well, so an older reply that arrives later cannot
                // hide the error. The rows loaded before stay in place.
                appsApplied_ = generation;
                state_.error = UserMessage::plain(failure);
                notify();
            }
            run(done);
        });
}

void RootModel::loadCounts(std::function<void()> done) {
    std::vector<AppRow> apps = watching();
    if (apps.empty()) {
        // `done` must run here too, or a sequence waiting on it, such as the one in doReload(),
        // would stop.
        run(done);
        return;
    }
    std::map<std::string, std::string> cc = ShellPrefs::countries(ShellPrefs::read("shell.lastCountryByApp"));
    // The open app is counted in the country now on screen, whatever the preferences hold for it.
    if (state_.appID) cc[*state_.appID] = state_.cc;
    std::vector<std::string> ids;
    for (const AppRow& app : apps) ids.push_back(app.id);
    const std::uint64_t generation = ++countsIssued_;
    // The task gets copies of what it needs, so the pool thread reads no member of the model while
    // the GUI thread may be changing it.
    QFuture<std::map<std::string, std::int64_t>> future =
        onPool(pool_, [count = deps_.topTen, ids, cc, database = deps_.database] { return count(ids, cc, database); });
    Feed::deliver(
        std::move(future), this,
        [this, generation, done](std::map<std::string, std::int64_t> counts) {
            if (generation > countsApplied_) {
                countsApplied_ = generation;
                state_.counts = std::move(counts);
                notify();
            }
            run(done);
        },
        [done](std::exception_ptr failure) {
            // The count catches its own failures; anything else is a fault worth a line.
            ShellErrors::note("top-10 counts: " + Feed::describe(failure));
            run(done);
        });
}

void RootModel::dataChanged(const DataChange& change) {
    // The start-up loads both itself.
    if (!state_.loaded) return;
    // The sidebar's top-10 counts cover every added app; an app the list
    // does not hold yet (an import, an app being added) reloads the list first.
    const bool listed = change.app && std::any_of(state_.apps.begin(), state_.apps.end(),
                                                  [&change](const AppRow& app) { return app.id == *change.app; });
    // A change that names no app counts as not listed and reloads the whole list. The counts
    // follow the list, because loadCounts() takes its ids from the loaded rows.
    if (listed) loadCounts();
    else loadApps([this] { loadCounts(); });
}

void RootModel::refreshStatus() {
    std::optional<bool> connected = deps_.console ? deps_.console->connected() : std::nullopt;
    bool syncing = deps_.console && deps_.console->syncing();
    // Remembered so that consoleChanged() can tell a change of the connection from other news.
    lastConnected_ = connected;
    state_.popStatus = deps_.readStatus(connected, syncing, deps_.now());
    notify();
}

void RootModel::consoleChanged() {
    std::optional<bool> connected = deps_.console ? deps_.console->connected() : std::nullopt;
    // The console may report changes that leave the connection as it was; these do not cause
    // another status read.
    if (connected != lastConnected_) refreshStatus();
}

void RootModel::setAppID(const std::optional<std::string>& appID) {
    if (state_.appID == appID) return;
    // Assigned before the hook, which reads the new id from state_. The hook may switch the
    // country too, and setCC() notifies on its own, so one call can emit changed() twice.
    state_.appID = appID;
    if (appID && *appID != kToday) Marks::note("app-selected");
    onAppChanged();
    notify();
}

void RootModel::setSection(Section section) {
    if (state_.section == section) return;
    state_.section = section;
    onSectionChanged();
    notify();
}

void RootModel::setCC(const std::string& cc) {
    if (state_.cc == cc) return;
    state_.cc = cc;
    onCountryChanged();
    notify();
}

void RootModel::onAppChanged() {
    state_.allCountries = false;
    state_.newCountry = false;
    state_.kwQuery.clear();
    // With no app chosen nothing is written, so the preferences still name the last one. Today is
    // written like an app id, and storedApp() passes over it at the next start.
    if (!state_.appID) return;
    ShellPrefs::write("shell.app", *state_.appID);
    ShellPrefs::write("shell.lastApp", *state_.appID);
    std::map<std::string, std::string> byApp = ShellPrefs::countries(ShellPrefs::read("shell.lastCountryByApp"));
    // Returning to an app brings back its country: if the window shows "us" and this app was last
    // seen in "de", the country becomes "de". An app without an entry stays on the current
    // country.
    if (auto found = byApp.find(*state_.appID); found != byApp.end() && found->second != state_.cc)
        setCC(found->second);
}

void RootModel::onSectionChanged() {
    // Cleared only on leaving the keywords section. On entering it the query must survive, because
    // pick() sets it just before the switch.
    if (state_.section != Section::keywords) state_.kwQuery.clear();
    ShellPrefs::write("shell.section", Sections::title(state_.section));
    ShellPrefs::write("shell.lastSection", Sections::title(state_.section));
}

void RootModel::onCountryChanged() {
    // A search chosen in the go-to palette belongs to the board it was chosen
    // for; another country's keywords board starts without it.
    state_.kwQuery.clear();
    ShellPrefs::write("shell.cc", state_.cc);
    ShellPrefs::write("shell.lastCountry", state_.cc);
    if (state_.appID && *state_.appID != kToday) {
        std::string stored = ShellPrefs::read("shell.lastCountryByApp");
        // The preference is one text covering all apps; setting() gets the old text and the result
        // replaces it. An empty preference starts as "{}".
        ShellPrefs::write("shell.lastCountryByApp",
                          ShellPrefs::setting(stored.empty() ? "{}" : stored, *state_.appID, state_.cc));
    }
    // The open app is counted in state_.cc, so its number belongs to the old country until this
    // reply arrives.
    loadCounts();
}

void RootModel::selectApp(const std::optional<std::string>& appID) { setAppID(appID); }

void RootModel::selectSection(Section section) { setSection(section); }

void RootModel::selectCountry(const std::string& cc) { setCC(cc); }

namespace {
template <class T>
bool assign(T& field, const T& value) {
    // Reports whether the value really changed, so the setters below stay silent when a view
    // writes back what is already there.
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

void RootModel::setDetailWidth(double width) {
    if (assign(state_.detailWidth, width)) notify();
}
void RootModel::setPicking(bool on) {
    if (assign(state_.picking, on)) notify();
}
void RootModel::setAllCountries(bool on) {
    if (assign(state_.allCountries, on)) notify();
}
void RootModel::setNewCountry(bool on) {
    if (assign(state_.newCountry, on)) notify();
}
void RootModel::setQuick(bool on) {
    if (assign(state_.quick, on)) notify();
}
void RootModel::setStatusOpen(bool on) {
    if (assign(state_.statusOpen, on)) notify();
}

void RootModel::setToday(std::optional<TodayFeed> feed) {
    // The cards also set the order of live(), so a new feed can reorder the apps.
    state_.today = std::move(feed);
    notify();
}

void RootModel::setBadges(std::optional<std::int64_t> waiting, std::optional<std::int64_t> needReply) {
    state_.waiting = waiting;
    state_.needReply = needReply;
    notify();
}

void RootModel::openAddApp(const std::optional<std::string>& link) {
    // Assigned even when empty, so a link from an earlier request does not reappear in the sheet.
    state_.addLink = link;
    state_.adding = true;
    notify();
}

void RootModel::appAdded(const std::string& appID, const std::string& cc) {
    loadApps([this, appID, cc] {
        // Done only after the list is loaded, so that current() can find the new app. The country
        // follows the app: it then overrides one stored earlier for that app and is filed under
        // the right id.
        setAppID(appID);
        setCC(cc);
        setSection(Section::keywords);
        loadCounts();
    });
}

void RootModel::addSheetDismissed() {
    state_.adding = false;
    notify();
    // The dismissal does not tell whether an app was added, so the list is read again either way.
    loadApps([this] { loadCounts(); });
}

void RootModel::countryOpened(const std::string& cc) {
    state_.allCountries = false;
    state_.newCountry = false;
    setCC(cc);
    // setCC() is silent when the country is already open, but the two flags above may have
    // changed, so the views are told here in any case.
    notify();
}

void RootModel::openFromToday(const std::string& appID) { setAppID(appID); }

void RootModel::openSectionFromToday(Section section) {
    // A section needs an app to show, and Today is not one, so an app is chosen first.
    setAppID(firstLiveOrWatching());
    setSection(section);
}

void RootModel::pick(const QuickPick& choice) {
    switch (choice.kind) {
    case QuickPick::Kind::app:
        setAppID(choice.value);
        break;
    case QuickPick::Kind::country:
        setCC(choice.value);
        state_.allCountries = false;
        if (state_.appID == kToday) setAppID(firstLiveOrWatching());
        break;
    case QuickPick::Kind::keyword:
        state_.kwQuery = choice.value;
        // Choosing the same term again leaves kwQuery equal; the counter still changes, so the
        // repeated choice can be noticed.
        ++state_.kwJump;
        setSection(Section::keywords);
        state_.allCountries = false;
        break;
    }
    notify();
}

void RootModel::importFinished(const std::optional<std::string>& firstApp,
                               const std::optional<std::string>& firstCountry) {
    // The import writes the database directly, not through the feed runner.
    feeds().changes().mark(DataChange{});
    loadApps([this, firstApp, firstCountry] {
        bool known = firstApp && std::any_of(state_.apps.begin(), state_.apps.end(),
                                             [&firstApp](const AppRow& app) { return app.id == *firstApp; });
        // If the reloaded list lacks the imported app, or none was named, the window stays where
        // it is and only the counts are refreshed.
        if (known) {
            setAppID(firstApp);
            setSection(Section::keywords);
            if (firstCountry) setCC(*firstCountry);
        }
        loadCounts();
    });
}

void RootModel::retry() {
    loadApps([this] { loadCounts(); });
}

ShellActions RootModel::actions() {
    // The returned actions may be kept longer than the model lives. The callbacks hold this
    // guarded pointer and do nothing once the model is gone.
    QPointer<RootModel> self(this);
    // Turns a member function without arguments into such a guarded callback.
    auto bound = [self](auto method) {
        return [self, method] {
            if (self) (self.data()->*method)();
        };
    };
    std::optional<AppRow> app = current();
    ShellActions out;
    out.sections = Sections::tabOrder();
    // The fields are a snapshot taken now. Without an open app, the section, the app id, and the
    // check, export and remove actions stay unset.
    if (app) out.section = state_.section;
    for (const AppRow& row : watching()) out.apps.push_back({row.id, row.label()});
    for (const AppRow& row : ShellShortcuts::numbered(watching())) out.numbered.push_back({row.id, row.label()});
    if (app) out.appID = app->id;
    out.showsToday = true;
    out.today = state_.appID == kToday;
    out.goSection = [self](Section section) {
        if (self) self->goSection(section);
    };
    out.stepSection = [self](int delta) {
        if (self) self->stepSection(delta);
    };
    out.goApp = [self](const std::string& id) {
        if (self) self->setAppID(id);
    };
    out.goToday = [self] {
        if (self) self->setAppID(std::string(kToday));
    };
    out.quick = [self] {
        if (self) self->setQuick(!self->state_.quick);
    };
    // Tests for an open app when it is called, not when the actions were built, since the choice
    // may have changed in between.
    out.allCountries = [self] {
        if (self && self->current()) self->setAllCountries(!self->state_.allCountries);
    };
    out.addApp = [self] {
        if (self) self->openAddApp(std::nullopt);
    };
    out.reload = bound(&RootModel::doReload);
    if (app) {
        out.checkRanks = bound(&RootModel::checkRanks);
        // The row is copied, so the export concerns the app these actions were built for, even if
        // another one is chosen before the call.
        out.exportKeywords = [self, row = *app] {
            if (self) self->exportKeywords(row);
        };
        if (app->slug == "added") {
            out.removeApp = [self, row = *app] {
                if (self) self->removeApp(row);
            };
            out.removeLabel = app->label();
        }
    }
    return out;
}

void RootModel::goSection(Section section) {
    if (!state_.appID || *state_.appID == kToday) setAppID(firstLiveOrWatching());
    state_.allCountries = false;
    setSection(section);
    notify();
}

void RootModel::stepSection(int delta) {
    if (!current()) return;
    const std::vector<Section>& sections = Sections::tabOrder();
    const int n = static_cast<int>(sections.size());
    auto at = std::find(sections.begin(), sections.end(), state_.section);
    // A section missing from the tab order counts as the first, so a step of 1 leads to the
    // second.
    int i = at == sections.end() ? 0 : static_cast<int>(at - sections.begin());
    state_.allCountries = false;
    // In C++ the remainder keeps the sign of the dividend, so n is added before the second
    // remainder. With n = 5, i = 0 and delta = -1 this is (-1 + 5) % 5 = 4, the last section; from
    // 4, a step of 1 gives 0.
    setSection(sections[((i + delta) % n + n) % n]);
    notify();
}

void RootModel::doReload() {
    // The new count makes takeBoardRead() refuse a read that was begun before this reload.
    ++state_.reload;
    state_.reloading = true;
    notify();
    loadApps([this] {
        // Counts come after the list and the status after the counts. Both loads call back on
        // failure too, so the reloading state also ends when one of them fails.
        loadCounts([this] {
            refreshStatus();
            // The bar stays a moment, so a quick reload is still seen.
            later(std::chrono::milliseconds(600), [this] {
                state_.reloading = false;
                notify();
            });
        });
    });
}

void RootModel::checkRanks() {
    state_.allCountries = false;
    // Switches to the keywords board first, since the check is carried out by the board attached
    // to the bridge.
    setSection(Section::keywords);
    // A board that is attached but still loading would ignore the check: it waits too.
    if (bridge_.attached() && bridge_.state().canCheck) bridge_.check();
    else state_.pendingCheck = true;
    notify();
}

void RootModel::runPendingCheck() {
    if (!state_.pendingCheck || !bridge_.attached() || !bridge_.state().canCheck) return;
    // Cleared before anything is told or run, so further signals from the bridge cannot start the
    // same check twice.
    state_.pendingCheck = false;
    notify();
    // This runs inside a signal of the bridge. The zero delay, by default a timer, lets that
    // signal finish before the bridge is called again.
    later(std::chrono::milliseconds(0), [this] { bridge_.check(); });
}

void RootModel::refreshPopularity() {
    if (!state_.appID || *state_.appID == kToday || !deps_.console) return;
    ShellConsole* console = deps_.console;
    // Copied before the work moves to the pool, which must not read state_; a later change of app
    // or country does not affect a refresh under way.
    std::string id = *state_.appID, cc = state_.cc;
    Feed::deliver(
        onPool(refreshPool(), [console, id, cc] { return console->refresh(id, cc, 0); }), this,
        [this](long long) { doReload(); },
        [this](std::exception_ptr failure) {
            ShellErrors::note("refresh popularity: " + Feed::describe(failure));
            if (deps_.ui)
                deps_.ui->showError("Popularity didn't refresh", UserMessage::plain(failure));
            // The reload follows a failed refresh as well, so the window shows what is stored now.
            doReload();
        });
}

void RootModel::exportKeywords(const AppRow& app) {
    if (!deps_.ui) return;
    std::optional<std::string> path = deps_.ui->chooseExportFile(ExportName::suggested(app.label(), state_.cc));
    // No path or an empty one means that no file was chosen, and nothing is exported.
    if (!path || path->empty()) return;
    std::string chosen = *path;
    Feed::deliver(
        feeds().run<ExportOut>({"export", app.id, state_.cc, "--out", chosen}, kScript), this,
        [this, chosen](ExportOut out) {
            // The path in the reply takes precedence; the chosen one serves when the reply names
            // none.
            const std::string path = out.path.value_or(chosen);
            // The file manager may not come up: the window says where the file is.
            deps_.ui->notice(ExportName::written(out.rows, path));
            deps_.ui->reveal(path);
        },
        [this](std::exception_ptr failure) {
            std::string description = Feed::describe(failure);
            ShellErrors::note("export: " + description);
            deps_.ui->showError("Export didn't finish", description);
        });
}

void RootModel::removeApp(const AppRow& app) {
    if (!deps_.ui) return;
    const std::string label = app.label();
    if (!deps_.ui->confirmRemoval("Remove " + label + "?", kRemovalText)) return;
    Feed::deliver(
        feeds().run<KWOk>({"remove-app", app.id}, kScript), this,
        [this, id = app.id](KWOk) {
            // Clears the choice only if the removed app is still the open one. This comes before
            // the reload, so the window does not stay on an app that is gone.
            if (state_.appID == id) setAppID(std::nullopt);
            loadApps([this] {
                // Tested after the reload: an app the user chose in the meantime is kept, and only
                // an empty choice moves to the first row, or stays empty when no apps are left.
                if (!state_.appID)
                    setAppID(state_.apps.empty() ? std::nullopt : std::optional(state_.apps.front().id));
                loadCounts();
            });
        },
        [this, label](std::exception_ptr failure) {
            ShellErrors::note("remove app: " + Feed::describe(failure));
            deps_.ui->showError(label + " wasn't removed", UserMessage::plain(failure));
        });
}
