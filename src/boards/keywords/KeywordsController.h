#pragma once
// The keywords screen's state and data flow, without widgets: the first
// load and the reloads after rank checks and the window's Reload, the rows
// on show with the filter pause, the row flashes after a reload, the edit
// commands, the popularity refresh, the rating load, the start of a rank
// check, the inspector's open rule, the sign-in banner rule and what the
// screen publishes to the window through the keywords bridge. A reply is
// applied only when it is newer than the last applied one of its kind.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QUuid>

#include "shell/KeywordsBridge.h"
#include "boards/keywords/IdeasRecords.h"
#include "boards/keywords/KWDerived.h"
#include "boards/keywords/KeywordsRecords.h"
#include "engine/Engine.h"
#include "feeds/AppRecords.h"

class Clock;
class FeedRunner;
class RankChecker;

// The ads console as the screen uses it; the window installs the real one.
class KeywordsConsole {
public:
    virtual ~KeywordsConsole() = default;
    // Absent until a session check has answered.
    virtual std::optional<bool> connected() const = 0;
    // Fetches popularity of the board's keywords (`days` 0: every keyword,
    // 1: values older than a day); `done` runs on `context`'s thread with
    // null or the failure.
    virtual void refresh(const std::string& app, const std::string& cc, int days, QObject* context,
                         std::function<void(std::exception_ptr)> done) = 0;
};

class KeywordsController : public QObject {
    Q_OBJECT
public:
    // A one-shot timer on this thread; calling the returned function stops it.
    using After = std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()>)>;

    struct Deps {
        FeedRunner* feeds = nullptr;        // null: the shared runner
        const Clock* clock = nullptr;       // null: Clock::current()
        After after;                        // null: QTimer
        RankChecker* checker = nullptr;     // null: the shared checker, or a private one when frozen
        KeywordsConsole* console = nullptr; // null: never connected
        KeywordsBridge* bridge = nullptr;   // null: outside a window, nothing is published
        // Runs the first rating load once the window has painted the board's
        // first read. null: at once.
        std::function<void(std::function<void()>)> afterFirstPaint;
        // This board's read, begun before the board was made; its first load
        // takes it instead of reading again. Empty: the first load reads.
        QFuture<KWBoard> firstRead;
    };

    static constexpr auto kFilterPause = std::chrono::milliseconds(150);
    static constexpr auto kFlashPause = std::chrono::milliseconds(1200);
    static constexpr const char* kNotNowKey = "keywords.adsBanner.notNowDay";

    KeywordsController(AppRow app, std::string cc, std::string query, std::optional<KeywordsPreview> preview,
                       Deps deps, QObject* parent = nullptr);
    ~KeywordsController() override;  // detaches from the bridge

    // Flash on a reload: true good news, false bad news; absent: no flash.
    // `previous` maps each keyword of the board before to its rank.
    static std::optional<bool> flashFor(const std::map<std::string, std::optional<std::int64_t>>& previous,
                                        const std::string& keyword, const std::optional<std::int64_t>& rank);
    static std::map<std::string, bool> flashesBetween(
        const std::map<std::string, std::optional<std::int64_t>>& previous,
        const std::map<std::string, std::optional<std::int64_t>>& next);

    // Lifecycle: the first appearance starts the loads; shown and hidden
    // attach to and detach from the bridge.
    void start();
    void shown();
    void hidden();

    // Loads; `done` runs once the reply was applied, dropped or failed.
    void load(bool flash, std::function<void()> done = {});
    // Derives the board's rows; the screen keeps those, not the record.
    void apply(const KWBoard& board, bool flash);
    void refilter();
    void reloadAfterRanks(std::function<void()> done = {});
    void loadRating(bool keepShown);
    void refreshPopularity(bool force);
    void startCheck();
    void cancelCheck();
    // Sends an edit command; `done` gets whether it worked.
    void run(const std::string& label, Engine::Command command, std::function<void(bool)> done = {});
    void track(const std::vector<std::string>& terms, std::function<void(bool)> done = {});

    // Row actions of the table and their edit sheet.
    void beginEdit(TermEdit::Kind kind, const std::vector<std::string>& terms);
    // An edit the table made; its sheet is shown while it is pending.
    void edit(TermEdit edit);
    // The sheet closed; a handed-back command is sent as "Saving…".
    void finishEdit(std::optional<Engine::Command> command);
    void removeTag(const std::string& tag, const std::vector<std::string>& terms);
    void untrack(const std::vector<std::string>& terms);

    // What the window and the user change.
    void setBoardWidth(double width);
    void setFilter(const std::string& filter);
    void setTagFilter(const std::string& tag);
    void setSort(std::vector<KWSort> sort);
    void setSelection(std::set<std::string> selection);
    void setInspector(bool open);
    void toggleInspector() { setInspector(!inspectorOpen()); }
    void setIdeasSource(IdeaTool tool);
    void setShowRatings(bool on);
    void reloadTokenChanged(int token);  // reacts to changes only
    void consoleChanged();               // the console published a new state
    void dismissActionError();           // clears the action error and the checker's error
    void retryLoad();                    // the load-error view's Retry
    void bannerNotNow();                 // puts the sign-in banner off for today
    void bannerBack();                   // the popularity tile's sign-in link

    const AppRow& app() const { return app_; }
    const std::string& cc() const { return cc_; }
    const std::optional<KeywordsPreview>& preview() const { return preview_; }
    bool frozen() const { return preview_ && !preview_->live; }
    RankChecker& checker() const { return *checker_; }

    // Present once a board arrived.
    const std::optional<KWBoardHead>& board() const { return board_; }
    const KWDerived& derived() const { return derived_; }
    const KWRowList& rows() const { return rows_; }
    const std::optional<std::string>& loadError() const { return loadError_; }
    // What the program said behind the load error's sentence; empty when it said no more.
    const std::optional<std::string>& actionError() const { return actionError_; }
    // The action banner's text: the action error, else the checker's error.
    std::optional<std::string> actionMessage() const;
    const std::optional<std::string>& busy() const { return busy_; }
    const std::set<std::string>& selection() const { return selection_; }
    const std::vector<KWSort>& sort() const { return sort_; }
    const std::string& filter() const { return filter_; }
    const std::string& tagFilter() const { return tagFilter_; }
    const RatingLoad& ratingState() const { return ratingState_; }
    bool showRatings() const { return showRatings_; }
    const std::optional<TermEdit>& editing() const { return editing_; }
    const std::optional<bool>& inspectorChoice() const { return inspector_; }
    IdeaTool ideasSource() const { return ideasSource_; }
    bool reloading() const { return reloading_; }
    bool reloadQueued() const { return reloadQueued_; }
    // A refresh runs, or the preview shows one.
    bool resolving() const { return resolving_ || (preview_ && preview_->resolving); }
    // The table's flashes: a frozen preview's when it has any, else the screen's.
    const std::map<std::string, bool>& flashes() const;
    const QUuid& bridgeOwner() const { return bridgeOwner_; }
    double boardWidth() const { return boardWidth_; }

    // The check and result on show: the preview's when present, else the checker's.
    std::optional<RankCheck> checkOnShow() const;
    std::optional<CheckResult> resultOnShow() const;
    // The console's connection as the screen reads it (a preview's first).
    std::optional<bool> connected() const;
    bool inspectorOpen() const;
    bool inspectorDocked() const { return inspectorOpen() && docks(); }
    double tableWidth() const;
    bool showBanner() const;
    bool bannerDismissed() const;
    KeywordsBridge::State bridgeState() const;
    // Today's day, "yyyy-MM-dd", by the injected clock.
    std::string today() const;

signals:
    void changed();
    // The rows on show are new (the table resets its model).
    void rowsChanged();

private:
    void changedState();
    void clearPopularityFailure();
    void publish();
    std::function<void()> after(std::chrono::milliseconds delay, std::function<void()> work);
    bool docks() const;
    void refreshDone();

    AppRow app_;
    std::string cc_;
    std::string query_;
    std::optional<KeywordsPreview> preview_;
    Deps deps_;
    FeedRunner* feeds_;
    RankChecker* checker_;
    std::unique_ptr<RankChecker> ownChecker_;

    std::optional<KWBoardHead> board_;
    KWDerived derived_;
    KWRowList rows_;
    std::optional<std::string> loadError_;
    std::optional<std::string> actionError_;
    bool outcomeDismissed_ = false;  // the banner of a check that checked nothing was closed
    // What a failed popularity refresh put in the banner: a later refresh that
    // works, or a session proven again, takes it away.
    std::optional<std::string> popularityFailure_;
    std::optional<std::string> busy_;
    std::set<std::string> selection_;
    std::vector<KWSort> sort_;
    std::string filter_;
    std::string tagFilter_;
    RatingLoad ratingState_;
    bool showRatings_ = false;
    std::optional<TermEdit> editing_;
    std::optional<bool> inspector_;
    IdeaTool ideasSource_ = IdeaTool::hints;
    std::string bannerNotNowDay_;
    bool reloading_ = false;
    bool reloadQueued_ = false;
    bool resolving_ = false;
    std::map<std::string, bool> flashes_;
    QUuid bridgeOwner_ = QUuid::createUuid();
    double boardWidth_ = 1400;

    bool started_ = false;
    int ownWrites_ = 0;  // edits sent whose reply has not come yet
    std::optional<int> reloadToken_;
    std::optional<bool> lastConnected_;
    std::optional<KeywordsBridge::State> published_;
    std::function<void()> stopFilterPause_;
    // The generation rule: every request is numbered, a reply older than
    // the newest applied one of its kind is dropped.
    std::uint64_t listSent_ = 0;
    std::uint64_t listApplied_ = 0;
    std::uint64_t ratingSent_ = 0;
    std::uint64_t ratingApplied_ = 0;
};

