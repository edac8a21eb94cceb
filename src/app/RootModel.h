#pragma once
// The main window's root state: the loaded apps, the chosen app, section and
// country, the open sheets and overlays, the Today feed, the top-10 counts
// and the popularity status; the start-up sequence, the loaders, the change
// handlers that keep the choices for the next launch, and the window's
// actions. Lives on the GUI thread; engine work goes through the feed runner
// and results come back to this thread. Widgets only draw it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include "shell/KeywordsBridge.h"
#include "app/LaunchRequest.h"
#include "app/PopularityStatus.h"
#include "app/RootRouting.h"
#include "shell/Section.h"
#include "app/ShellActions.h"
#include "app/ShellServices.h"
#include "feeds/AppRecords.h"
#include "feeds/TodayRecords.h"

class FeedRunner;
struct DataChange;

class RootModel : public QObject {
    Q_OBJECT
public:
    // The removal question's informative text.
    static constexpr const char* kRemovalText =
        "This deletes its keywords, rank history, rivals and notes from Ostralyn. The app itself is not touched. "
        "You can add it again later.";

    struct State {
        std::vector<AppRow> apps;
        std::optional<std::string> appID;  // an app id, "today" or none
        Section section = Section::keywords;
        std::string cc = "us";
        std::optional<std::string> error;  // user message of the last failed app load
        int reload = 0;                    // reload token the boards watch
        bool reloading = false;
        bool adding = false;
        std::optional<std::string> addLink;
        bool picking = false;
        bool allCountries = false;
        bool newCountry = false;
        bool quick = false;
        std::string kwQuery;
        int kwJump = 0;
        std::optional<TodayFeed> today;
        std::optional<std::int64_t> waiting;
        std::optional<std::int64_t> needReply;
        bool loaded = false;
        std::map<std::string, std::int64_t> counts;
        PopularityStatus popStatus;
        bool statusOpen = false;
        bool pendingCheck = false;
        double detailWidth = 1040;
    };

    // A keywords board's read, begun before its board is made.
    struct BoardRead {
        std::string app, cc;
        int reload = 0;  // the reload token it was begun under
        QFuture<KWList> read;
        std::stop_source stop;  // ends its work once nobody will take it
    };

    struct Deps {
        FeedRunner* feeds = nullptr;          // null: FeedRunner::shared()
        std::vector<std::string> arguments;   // the process arguments
        std::filesystem::path database;       // empty: EngineDatabase::defaultURL()
        std::function<bool()> headless;       // null: KeepAlive::headless()
        // The move prompt (MoveToApplications::checkOnce in the desktop);
        // null does nothing. It runs once per process.
        std::function<void()> checkMove;
        std::function<bool()> catchupAllowed;  // null: RankCatchup::Deps::allowed()
        std::function<void()> startCatchup;
        std::function<void()> openSignIn;      // opens the window "ads-login"
        std::function<void(const std::vector<AppRow>&)> registerRows;  // icon and label lookups
        // null: no session (off, never signed in). Outlives the model: a
        // refresh may still run on it after the window is gone.
        ShellConsole* console = nullptr;
        ShellUi* ui = nullptr;
        // null: PopularityStatus::read.
        std::function<PopularityStatus(std::optional<bool>, bool, std::chrono::system_clock::time_point)> readStatus;
        std::function<std::chrono::system_clock::time_point()> now;  // null: Clock::current()
        // The top-10 count, run on a worker thread. null: TopTen::counts.
        std::function<std::map<std::string, std::int64_t>(const std::vector<std::string>&,
                                                          const std::map<std::string, std::string>&,
                                                          const std::filesystem::path&)>
            topTen;
        // Runs work once the window has first painted. null: at once.
        std::function<void(std::function<void()>)> afterFirstPaint;
        // Runs work once the window has painted what changed by now. null: at once.
        std::function<void(std::function<void()>)> afterNextPaint;
        // Runs work after a delay on this thread (0: the next turn of the loop). null: QTimer.
        std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
        // The restored board's read begun before the window (beginStartRead),
        // on the same runner; the restore keeps it when it chooses its board.
        std::optional<BoardRead> startRead;
    };

    // The read of the board a start will most likely restore, begun from the
    // stored choices alone before the apps are loaded (the stored app taken
    // for one still added); nothing when the stored section is not Keywords.
    static std::optional<BoardRead> beginStartRead(FeedRunner& feeds, const std::vector<std::string>& arguments);

    explicit RootModel(Deps deps, QObject* parent = nullptr);
    ~RootModel() override;

    const State& state() const { return state_; }
    KeywordsBridge& bridge() { return bridge_; }
    // The process arguments the window was started with (--prefix, --section, …).
    const std::vector<std::string>& arguments() const { return deps_.arguments; }
    // The feed runner the window loads through (its popovers' loaders too).
    FeedRunner& feeds() const;
    // The bridge and the reload token, for the boards of this window.
    ShellEnvironment environment() { return {&bridge_, state_.reload}; }

    // Derived lists.
    std::vector<AppRow> watching() const;  // the added apps, in list order
    std::vector<AppRow> live() const;      // sample rows not off sale, by Today feed order
    std::optional<AppRow> current() const; // the app appID names; none on Today
    std::map<std::string, TodayApp> cards() const;  // Today cards by app id, first wins
    DetailBranch detail() const;
    std::string windowTitle() const;
    bool compactPill() const;
    std::map<Section, std::int64_t> badges() const;
    std::map<std::string, std::string> catchupNames() const;
    bool sidebarBusy() const;  // the first load runs and nothing failed

    // Start-up: arguments, move prompt, status, sign-in, --section,
    // --add-app, apps, catch-up, restore, counts. `done` runs at its end.
    void launch(std::function<void()> done = {});
    // A later start's request, handed over to this window: the sign-in
    // window, a section of the shown (or first) app, the add-app sheet.
    void handOver(const LaunchRequest& request);
    // Loaders; `done` runs when the result was handled (applied or dropped as stale).
    void loadApps(std::function<void()> done = {});
    void loadCounts(std::function<void()> done = {});
    void refreshStatus();
    // The restored keywords board's read, begun at start as soon as its app
    // is known (before the window, see beginStartRead), while the window is
    // still being built. Taken at most once, and only by the board it was
    // begun for with no data change since; any take drops it.
    std::optional<QFuture<KWList>> takeBoardRead(const std::string& app, const std::string& cc);

    // Choices made in the window; each runs its change handler on a change.
    void selectApp(const std::optional<std::string>& appID);  // the sidebar (Today gives "today")
    void selectSection(Section section);                        // the tab row
    void selectCountry(const std::string& cc);                  // the country menu and table
    void setDetailWidth(double width);
    void setPicking(bool on);
    void setAllCountries(bool on);
    void setNewCountry(bool on);
    void setQuick(bool on);
    void setStatusOpen(bool on);
    void setToday(std::optional<TodayFeed> feed);
    void setBadges(std::optional<std::int64_t> waiting, std::optional<std::int64_t> needReply);

    // The add-app sheet: opened with or without a link; an added app; the sheet gone.
    void openAddApp(const std::optional<std::string>& link = std::nullopt);
    void appAdded(const std::string& appID, const std::string& cc);
    void addSheetDismissed();
    // The new-country sheet opened a country.
    void countryOpened(const std::string& cc);

    // The Today board: open an app, or a section of the first app.
    void openFromToday(const std::string& appID);
    void openSectionFromToday(Section section);

    // The go-to palette's pick.
    struct QuickPick {
        enum class Kind { app, country, keyword };
        Kind kind;
        std::string value;
    };
    void pick(const QuickPick& choice);

    // An Astro import finished while the root view shows.
    void importFinished(const std::optional<std::string>& firstApp, const std::optional<std::string>& firstCountry);
    // The ads session's published state changed.
    void consoleChanged();
    // Retry of the error box.
    void retry();

    // The window's actions for the menus and toolbar.
    ShellActions actions();
    void goSection(Section section);
    void stepSection(int delta);
    void doReload();
    void checkRanks();
    void refreshPopularity();
    void exportKeywords(const AppRow& app);
    void removeApp(const AppRow& app);

    // "today": the Today overview's id.
    static constexpr const char* kToday = "today";

signals:
    // Any part of the state changed.
    void changed();

private:
    void setAppID(const std::optional<std::string>& appID);
    void setSection(Section section);
    void setCC(const std::string& cc);
    void onAppChanged();
    void onSectionChanged();
    void onCountryChanged();
    void runPendingCheck();
    void dataChanged(const DataChange& change);
    void restore(const std::optional<Section>& requested);
    void beginBoardRead();
    // Runs `work` once the restored board's read has ended, or now without one.
    void afterBoardRead(std::function<void()> work);
    void dropBoardRead();
    std::optional<std::string> firstLiveOrWatching() const;
    void later(std::chrono::milliseconds delay, std::function<void()> work);
    void notify();

    Deps deps_;
    State state_;
    KeywordsBridge bridge_;
    std::optional<bool> lastConnected_;
    std::optional<Section> requested_;  // the section asked for before the first load
    std::optional<BoardRead> boardRead_;
    bool quiet_ = false, changedQuietly_ = false;  // changes held back while quiet
    std::uint64_t appsIssued_ = 0, appsApplied_ = 0;
    std::uint64_t countsIssued_ = 0, countsApplied_ = 0;
    QTimer statusLoop_;
    QThreadPool pool_;  // top-10 counts
};

// The move prompt runs at most once per process.
namespace ShellLaunch {
bool& ran();
}
