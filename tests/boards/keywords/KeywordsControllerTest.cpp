/*
 * Drives a KeywordsController through its public calls with a fake engine, clock, timers and ads
 * console, and checks the state it shows and the commands it sends. A test scripts the engine's
 * replies, starts a screen and spins the event loop until the awaited state appears, since replies
 * arrive asynchronously. Holding a command keeps its reply back until the test releases it by
 * number, which lets a test look at the state in between and choose the order in which replies
 * land. Replies must be scripted before the call that needs them. Two groups of tests need no
 * screen and check the rank flash table and the layout widths directly.
 */
#include "boards/keywords/KeywordsController.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include <QDateTime>
#include <QTimeZone>

#include "base/Memory.h"
#include "boards/discover/DiscoverFakes.h"
#include "boards/keywords/KeywordsLayout.h"
#include "boards/keywords/KeywordsTestSupport.h"
#include "boards/keywords/RankChecker.h"
#include "fakes/FakeClock.h"
#include "feeds/FeedTestSupport.h"
#include "settings/UserSettings.h"

using namespace std::chrono_literals;
using KeywordsTest::waitUntil;

namespace {

using Ranks = std::map<std::string, std::optional<std::int64_t>>;

// The wording the screen shows for a raw "database is locked" error. Tests feed the raw text
// through kLocked and expect this sentence, so the translation itself is under test along with the
// place where the message appears.
constexpr const char* kBusy = "The keyword database is busy. Try again in a moment.";

// Noon in Berlin on the sample's rank day, so every sample row counts as checked today.
std::chrono::system_clock::time_point sampleNoon() {
    // Berlin is one hour ahead of UTC in November, so this is 11:00 UTC. Noon lies far from
    // midnight on both sides, so the day stays 2026-11-15 through the short timer steps; only the
    // banner test moves the clock by a whole day.
    const QDateTime noon(QDate(2026, 11, 15), QTime(12, 0), QTimeZone("Europe/Berlin"));
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(noon.toMSecsSinceEpoch()));
}

// The defaults describe a keyword that is fully up to date: checked on the clock's day and with a
// popularity. Pass an earlier rankDay or none to make it due for a check, and popularity = false
// to leave the field unset, which the refresh tests count as waiting. An empty rank with today's
// rankDay means checked but not ranked.
KWTerm term(const std::string& text, std::optional<std::int64_t> rank, std::optional<std::string> rankDay = "2026-11-15",
            bool popularity = true) {
    KWTerm t;
    t.term = text;
    t.rank = rank;
    t.rankDay = std::move(rankDay);
    if (popularity) {
        Popularity pop;
        pop.pop100 = 40;
        t.popularity = pop;
    }
    return t;
}

// Sets ok as a successful engine reply would, so the encoded board is taken as a result and not as
// a failure.
KWBoard boardOf(std::vector<KWTerm> terms) {
    KWBoard b;
    b.ok = true;
    b.terms = std::move(terms);
    return b;
}

// Encodes with the feeds' own record code, so a scripted reply has the field names and shapes the
// decoder expects and the tests need not follow changes to the format by hand.
std::string json(const KWBoard& board) { return FeedRecord::encode(board).dump(); }

// The process's resident bytes.
std::size_t residentBytes() {
    // The first number in statm is the total program size and the second the resident set, both
    // counted in pages, so the first is read just to get past it. Multiplying by the page size
    // gives bytes. If the file can't be read, pages stays 0 and so does the result.
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, pages = 0;
    statm >> size >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A failure in the engine's own form. The controller is expected to show kBusy for it, not this
// raw text.
const std::string kLocked = R"({"ok":false,"error":"database is locked"})";
// A success as the edit commands give it. The type of "added" matters:
// RunReportsWhetherTheCommandWorked sends a string there and expects the command to count as
// failed.
const std::string kDone = R"({"ok":true,"added":1})";

// The ads console: a published connection and refreshes answered by the test.
class FakeConsole : public KeywordsConsole {
public:
    // Empty stands for a connection whose state isn't known yet, which the screen treats
    // differently from a definite false in some places and alike in others. A test that changes it
    // must also call consoleChanged(), since nothing here notifies the screen.
    std::optional<bool> state;
    // Grows in step with pending: entry i is the argument of the refresh whose callback is
    // pending[i]. An empty list therefore proves that no refresh was asked for.
    std::vector<int> days;
    // Callbacks kept until the test calls them. A null exception pointer reports success and a set
    // one reports failure; until then the screen regards the refresh as running.
    std::vector<std::function<void(std::exception_ptr)>> pending;

    std::optional<bool> connected() const override { return state; }
    // Only records the request and never answers by itself, so a test can inspect the screen in
    // mid-refresh. The context object is ignored, which means a test has to call the stored
    // callback while its screen is still alive.
    void refresh(const std::string& app, const std::string& cc, int d, QObject*,
                 std::function<void(std::exception_ptr)> done) override {
        EXPECT_EQ(app, "123");
        EXPECT_EQ(cc, "us");
        days.push_back(d);
        pending.push_back(std::move(done));
    }
};

// Member order matters here. The scoped clock refers to clock, and the checker takes both the
// rig's runner and the clock, so they are declared after what they use and destroyed before it.
// Screens are locals of the tests and so go away before these members do.
class KeywordsControllerTest : public ::testing::Test {
protected:
    Fakes::FakeClock clock{sampleNoon()};
    Clock::Scoped scopedClock{clock};
    AppTest::PrivatePreferences preferences;
    KeywordsTest::Rig rig;
    RankChecker checker{"123", "us", rig.runner.get(), &clock};
    DiscoverFakes::Timers timers;
    FakeConsole console;
    KeywordsBridge bridge;

    // Builds a screen over the fixture's shared parts but does not start it, so a test can still
    // script replies or set the board width first. The bridge is left null unless asked for, which
    // keeps most tests independent of what a screen publishes.
    std::unique_ptr<KeywordsController> make(std::optional<KeywordsPreview> preview = std::nullopt,
                                             std::string query = {}, bool withBridge = false) {
        KeywordsController::Deps deps;
        deps.feeds = rig.runner.get();
        deps.clock = &clock;
        deps.after = timers.handler();
        deps.checker = &checker;
        deps.console = &console;
        deps.bridge = withBridge ? &bridge : nullptr;
        return std::make_unique<KeywordsController>(AppRow{"123", "app", "App"}, "us", std::move(query),
                                                    std::move(preview), std::move(deps));
    }

    // A screen over its own engine and checker.
    KeywordsController::Deps depsOver(KeywordsTest::Rig& engine, RankChecker& check, FakeConsole* with = nullptr) {
        // Deps holds plain pointers, so the engine and checker passed in must outlive the screen;
        // the tests declare them before it. With no console given the pointer stays null, and no
        // bridge is set.
        KeywordsController::Deps deps;
        deps.feeds = engine.runner.get();
        deps.clock = &clock;
        deps.after = timers.handler();
        deps.checker = &check;
        deps.console = with;
        return deps;
    }

    // Counts requests that have reached the engine, including those whose reply is still held.
    // Tests rely on this to tell that a held request has arrived.
    std::size_t lists() const { return rig.engine.calls("list").size(); }

    // A screen's own engine answering "list" with `replies` in turn and any
    // rating, and the screen's deps over it.
    KeywordsController::Deps listingInTurn(KeywordsTest::Rig& local, std::vector<std::string> replies) {
        // The scripted rating names no countries, so it ends as loaded with no value and puts no
        // error on the screen. The fixture's checker runs over the other engine, which is fine as
        // long as the test starts no rank check.
        local.engine.answerInTurn("list", std::move(replies));
        local.engine.answer("ratings", R"({"ok":true})");
        return depsOver(local, checker);
    }

    // Starts a screen and waits for its first board and rating.
    std::unique_ptr<KeywordsController> loaded(const KWBoard& board) {
        // Waits for the rating as well as the board, so a test continues from a settled state with
        // one "list" and one "ratings" already counted. It uses EXPECT because a fatal assertion
        // returns without a value and can't stand in a function that returns one.
        rig.engine.answer("list", json(board));
        rig.engine.answer("ratings", R"({"ok":true,"countries":[]})");
        auto c = make();
        c->start();
        EXPECT_TRUE(waitUntil([&] { return c->board() && c->ratingState().kind != RatingLoad::Kind::loading; }));
        return c;
    }
};

// Calls each way of loading, refreshing and editing on a frozen preview and expects the engine to
// see no command. The edit callbacks still report true, so a sheet or button waiting for an answer
// can finish.
TEST_F(KeywordsControllerTest, AFrozenPreviewSendsNothing) {
    struct Case {
        const char* tokens;
        bool board;
        std::optional<std::string> loadError;
        RatingLoad rating;
    };
    // Tokens are joined with "+", and each case lists what they must leave on the screen. The last
    // one has neither a board nor a load error, the state of a load still under way, while its
    // rating is loaded but empty.
    const Case cases[] = {
        {"", true, std::nullopt, RatingLoad::loaded(KeywordsPreview::sampleRating())},
        {"error", false, kBusy, RatingLoad::loaded(KeywordsPreview::sampleRating())},
        {"empty+ratingfailed", true, std::nullopt, RatingLoad::failed("ratings: the App Store didn't answer")},
        {"loading+norating+actionerror", false, std::nullopt, RatingLoad::loaded(std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        const KeywordsPreview preview = KeywordsPreview::state(c.tokens);
        auto screen = make(preview);
        screen->start();
        // Two different tokens are needed: the first one a screen sees asks for nothing, so the
        // second is the call that would reload a live screen.
        screen->reloadTokenChanged(1);
        screen->reloadTokenChanged(2);
        screen->reloadAfterRanks();
        screen->loadRating(true);
        screen->loadRating(false);
        screen->refreshPopularity(true);
        bool tracked = false;
        screen->track({"new one"}, [&](bool ok) { tracked = ok; });
        bool ran = false;
        screen->run("Saving…", {"note", "123", "us", "a", "b"}, [&](bool ok) { ran = ok; });
        // Gives queued work a chance to run before the engine's call list is checked, so a command
        // sent a moment late would still be caught.
        QCoreApplication::processEvents();
        EXPECT_TRUE(rig.engine.calls().empty());
        EXPECT_TRUE(tracked);
        EXPECT_TRUE(ran);
        EXPECT_EQ(screen->board().has_value(), c.board);
        EXPECT_EQ(screen->loadError(), c.loadError);
        EXPECT_EQ(screen->actionError(), preview.actionError);
        EXPECT_EQ(screen->ratingState(), c.rating);
        EXPECT_FALSE(screen->busy());
        // Guarded because a preview without a board has no terms to dereference.
        if (c.board) EXPECT_EQ(screen->rows().size(), preview.board->terms->size());
    }
}

// The same failure goes to two places. With no board to show it becomes the load error that fills
// the screen; over an existing board it becomes an action error and the rows stay. For example,
// {two terms, locked} ends with 2 rows, no load error and kBusy as the action error.
TEST_F(KeywordsControllerTest, AFailedFirstLoadIsALoadErrorAndALaterOneAnActionError) {
    const KWBoard two = boardOf({term("a", 3), term("b", 9)});
    struct Case {
        const char* name;
        std::vector<std::string> replies;  // "list" in turn: start, then one reload
        bool reload;
        std::size_t rows;
        std::optional<std::string> loadError;
        std::optional<std::string> actionError;
    };
    const Case cases[] = {
        {"first load fails", {kLocked}, false, 0, kBusy, std::nullopt},
        {"reload fails over a board", {json(two), kLocked}, true, 2, std::nullopt, kBusy},
        {"reload after a failed first load", {kLocked, json(two)}, true, 2, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsTest::Rig local;
        KeywordsController::Deps deps = listingInTurn(local, c.replies);
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, deps);
        screen.start();
        ASSERT_TRUE(waitUntil([&] { return screen.board() || screen.loadError(); }));
        if (c.reload) {
            bool done = false;
            // The callback runs when the reload has finished, whether it worked or not. The second
            // case depends on this, since its reload fails and done would otherwise stay false
            // until the wait gave up.
            screen.reloadAfterRanks([&] { done = true; });
            ASSERT_TRUE(waitUntil([&] { return done; }));
        }
        EXPECT_EQ(screen.rows().size(), c.rows);
        EXPECT_EQ(screen.loadError(), c.loadError);
        EXPECT_EQ(screen.actionError(), c.actionError);
        // Only the first command is compared, as it is the one sent by start(); the app and
        // country must come from the screen's own row and argument.
        EXPECT_EQ(local.engine.calls("list").front(), (Engine::Command{"list", "123", "us"}));
    }
}

// The rating's lookup loads the network libraries; on a start it waits for
// the board's first read, whether that brings rows or fails.
TEST_F(KeywordsControllerTest, TheRatingIsAskedForOnceTheFirstReadHasLanded) {
    // Runs once with a board and once with a failure, because a rating that waited only for
    // success would load forever after a failed read.
    for (const std::string& reply : {json(boardOf({term("a", 3)})), std::string(kLocked)}) {
        SCOPED_TRACE(reply);
        KeywordsTest::Rig local;
        KeywordsController::Deps deps = listingInTurn(local, {reply});
        // Held before start(), so the first read stays open and the test can see that no rating
        // was requested in the meantime.
        local.engine.hold("list");
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, deps);
        screen.start();
        ASSERT_TRUE(waitUntil([&] { return !local.engine.calls("list").empty(); }));
        // A turn of the loop for anything queued by the start.
        waitUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_TRUE(local.engine.calls("ratings").empty());
        EXPECT_EQ(screen.ratingState().kind, RatingLoad::Kind::loading);
        // Held calls are numbered from zero in the order they reached the engine, so 0 is the read
        // made by start().
        local.engine.release("list", 0);
        ASSERT_TRUE(waitUntil([&] { return screen.ratingState().kind != RatingLoad::Kind::loading; }));
        EXPECT_EQ(local.engine.calls("ratings").size(), 1u);
    }
}

// A caller may begin the "list" read before the screen exists and hand it over as deps.firstRead.
// The first load must use that result, good or bad, without reading again, and a later load must
// not reuse it. The second scripted reply has three rows against the early two, so the row count
// tells which read was applied.
TEST_F(KeywordsControllerTest, AReadBegunBeforeTheBoardServesItsFirstLoadOnly) {
    const KWBoard early = boardOf({term("a", 3), term("b", 9)});
    const KWBoard later = boardOf({term("a", 3), term("b", 9), term("c", 12)});
    struct Case {
        const char* name;
        std::string begun;     // the reply the begun read gets
        std::size_t rows;      // after the first load
        std::optional<std::string> loadError;
    };
    const Case cases[] = {
        {"a board", json(early), 2, std::nullopt},
        {"a failure", kLocked, 0, kBusy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsTest::Rig local;
        KeywordsController::Deps deps = listingInTurn(local, {c.begun, json(later)});
        // Runs the same command the screen would send itself, so it takes the first scripted reply
        // and counts as the first "list" call.
        deps.firstRead = local.runner->run<KWBoard>({"list", "123", "us"}, "kw_engine.py");
        // Finished before the board is made (a failure rethrows here and again on delivery).
        try {
            deps.firstRead.waitForFinished();
        } catch (...) {
        }
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, deps);
        screen.start();
        ASSERT_TRUE(waitUntil([&] { return screen.board() || screen.loadError(); }));
        EXPECT_EQ(screen.rows().size(), c.rows);
        EXPECT_EQ(screen.loadError(), c.loadError);
        // Still one call: the read begun above. A second would mean that start() ignored the
        // future it was given.
        EXPECT_EQ(local.engine.calls("list").size(), 1u) << "the first load read again";
        // Any later load reads afresh.
        bool done = false;
        screen.reloadAfterRanks([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        // Three rows come from the later reply. In the failure case this also shows that a failed
        // early read doesn't prevent a good reload.
        EXPECT_EQ(screen.rows().size(), 3u);
        EXPECT_EQ(local.engine.calls("list").size(), 2u);
    }
}

// Changes that arrive while a list is running are folded into a single follow-up, however many
// there are. One change gives the first load plus one reload, 2 lists; two, three or five changes
// give the first load, the reload and one more, 3 lists. The follow-up is needed because the
// running read may have started before the later changes.
TEST_F(KeywordsControllerTest, ChangesDuringAReloadCauseOneMoreList) {
    struct Case {
        int bumps;
        std::size_t lists;  // the first load included
    };
    const Case cases[] = {{1, 2}, {2, 3}, {3, 3}, {5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bumps);
        KeywordsTest::Rig local;
        local.engine.answer("list", json(boardOf({term("a", 3)})));
        local.engine.answer("ratings", R"({"ok":true})");
        RankChecker own("123", "us", local.runner.get(), &clock);
        KeywordsController::Deps deps = depsOver(local, own);
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, deps);
        screen.start();
        ASSERT_TRUE(waitUntil([&] { return screen.board().has_value(); }));
        // Placed after the first load, so that load is answered at once and only the reloads are
        // held. The first reload is therefore call 1 and the follow-up call 2.
        local.engine.hold("list");
        // As a rank check lands its batches.
        for (int i = 0; i < c.bumps; ++i) local.runner->changes().mark(DataChange{"123", "us"});
        ASSERT_TRUE(waitUntil([&] { return screen.reloading(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen.reloading());
        // A single change is served by the running reload and leaves nothing queued; from the
        // second change on the flag is set, and further changes add nothing to it.
        EXPECT_EQ(screen.reloadQueued(), c.bumps > 1);
        local.engine.release("list", 1);
        if (c.bumps > 1) {
            ASSERT_TRUE(waitUntil([&] { return local.engine.calls("list").size() == 3; }));
            // The flag is cleared when the queued reload starts, not when it ends, so a change
            // during that reload can queue another one.
            EXPECT_FALSE(screen.reloadQueued());
            local.engine.release("list", 2);
        }
        ASSERT_TRUE(waitUntil([&] { return !screen.reloading(); }));
        // One more turn of the loop, so that a surplus reload started by the last reply would show
        // up in the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(local.engine.calls("list").size(), c.lists);
    }
}

// Replies may come back in a different order from the requests. Once a newer request's reply has
// been applied, an older one that arrives later must not put old rows back.
TEST_F(KeywordsControllerTest, AnOlderListReplyIsDroppedOnceANewerOneWasApplied) {
    // Replies belong to calls by number: call 0 is the first load, call 1 gets "old" and call 2
    // gets "new" with "newer". The differing row counts, one against two, also show which board
    // won.
    rig.engine.answerInTurn("list", {json(boardOf({term("a", 3)})), json(boardOf({term("old", 1)})),
                                     json(boardOf({term("new", 2), term("newer", 5)}))});
    rig.engine.answer("ratings", R"({"ok":true})");
    auto screen = make();
    screen->start();
    ASSERT_TRUE(waitUntil([&] { return screen->board().has_value(); }));
    rig.engine.hold("list");
    bool olderDone = false, newerDone = false;
    // The requests run on a pool: the second is sent once the first has
    // arrived, so the engine numbers them in the order they were made.
    screen->load(false, [&] { olderDone = true; });
    ASSERT_TRUE(waitUntil([&] { return rig.engine.calls("list").size() == 2; }));
    screen->load(false, [&] { newerDone = true; });
    ASSERT_TRUE(waitUntil([&] { return rig.engine.calls("list").size() == 3; }));
    // Released newest first, the reverse of the order they were sent in. Waiting for newerDone
    // makes sure the newer board is in place before the older reply lands.
    rig.engine.release("list", 2);
    ASSERT_TRUE(waitUntil([&] { return newerDone; }));
    rig.engine.release("list", 1);
    // The older load's callback still runs although its reply is dropped, so a caller waiting for
    // it isn't left hanging.
    ASSERT_TRUE(waitUntil([&] { return olderDone; }));
    ASSERT_EQ(screen->rows().size(), 2u);
    EXPECT_EQ(screen->derived().tracked().count("new"), 1u);
    EXPECT_EQ(screen->derived().tracked().count("old"), 0u);
}

// Checks the whole path of an edit: the exact command sent, the busy label while it runs, then
// either a reload on success or an action error and no reload on refusal.
TEST_F(KeywordsControllerTest, RunSendsEachEditCommandAndReloads) {
    struct Case {
        const char* name;
        std::function<void(KeywordsController&)> act;
        Engine::Command command;
        const char* busy;
        std::string reply;
        bool flashes;  // the reload flashes the newly tracked keyword
        std::optional<std::string> actionError;
    };
    // The last row shows how an engine error without a sentence of its own is worded: the
    // exception name before the colon is dropped and the first letter raised, so "ValueError: no
    // such keyword" becomes "No such keyword".
    const Case cases[] = {
        {"track", [](KeywordsController& s) { s.track({"fresh"}); }, {"track", "123", "us", "fresh"}, "Adding…", kDone,
         true, std::nullopt},
        {"untrack", [](KeywordsController& s) { s.untrack({"a", "b"}); }, {"untrack", "123", "us", "a", "b"},
         "Removing…", kDone, false, std::nullopt},
        {"untag", [](KeywordsController& s) { s.removeTag("sale", {"a"}); }, {"untag", "123", "us", "sale", "a"},
         "Saving…", kDone, false, std::nullopt},
        {"tag from the sheet",
         [](KeywordsController& s) {
             // A sheet's edit is opened first and then finished with the command to send.
             // Finishing closes the edit at once, before the engine has answered, which is why
             // editing() is already empty while the command is held.
             s.beginEdit(TermEdit::Kind::tag, {"a", "b"});
             s.finishEdit(Engine::Command{"tag", "123", "us", "sale", "a", "b"});
         },
         {"tag", "123", "us", "sale", "a", "b"}, "Saving…", kDone, false, std::nullopt},
        {"note from the sheet",
         [](KeywordsController& s) {
             s.beginEdit(TermEdit::Kind::note, {"a"});
             s.finishEdit(Engine::Command{"note", "123", "us", "a", "hello"});
         },
         {"note", "123", "us", "a", "hello"}, "Saving…", kDone, false, std::nullopt},
        {"a refused track", [](KeywordsController& s) { s.track({"fresh"}); }, {"track", "123", "us", "fresh"},
         "Adding…", kLocked, false, kBusy},
        {"a refused untrack", [](KeywordsController& s) { s.untrack({"a"}); }, {"untrack", "123", "us", "a"},
         "Removing…", R"({"ok":false,"error":"ValueError: no such keyword"})", false, "No such keyword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsTest::Rig local;
        const std::string word = c.command.front();
        // The second list contains "fresh" in each case, though only the successful track expects
        // a flash. This shows that a new row flashes because the reload follows a track, and that
        // the reload after an untrack, tag or note edit shows the same row quietly.
        local.engine.answerInTurn("list", {json(boardOf({term("a", 3), term("b", 5)})),
                                           json(boardOf({term("a", 3), term("b", 5), term("fresh", std::nullopt)}))});
        local.engine.answer("ratings", R"({"ok":true})");
        local.engine.answer(word, c.reply);
        // Holds the edit command itself, so the busy label can be read before the reply clears it.
        local.engine.hold(word);
        KeywordsController::Deps deps = depsOver(local, checker);
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, deps);
        screen.start();
        ASSERT_TRUE(waitUntil([&] { return screen.board().has_value(); }));
        c.act(screen);
        EXPECT_FALSE(screen.editing());
        EXPECT_EQ(screen.busy(), std::optional<std::string>(c.busy));
        local.engine.release(word, 0);
        ASSERT_TRUE(waitUntil([&] { return !screen.busy(); }));
        ASSERT_EQ(local.engine.calls(word).size(), 1u);
        EXPECT_EQ(local.engine.calls(word).front(), c.command);
        const bool ok = !c.actionError;
        // A refused command changed nothing, so the board isn't read again: one list after a
        // refusal, two after a success.
        EXPECT_EQ(local.engine.calls("list").size(), ok ? 2u : 1u);
        EXPECT_EQ(screen.actionError(), c.actionError);
        using Flashes = std::map<std::string, bool>;
        const Flashes expected = c.flashes ? Flashes{{"fresh", true}} : Flashes{};
        EXPECT_EQ(screen.flashes(), expected);
    }
}

// A write made through the same runner by other code must reach this board if it touches the same
// app and country. The test never asks the screen to reload; the screen lists again by itself when
// the runner reports the change.
TEST_F(KeywordsControllerTest, AKeywordTrackedElsewhereReachesTheRowsWithoutAReload) {
    rig.engine.answerInTurn("list", {json(boardOf({term("a", 3), term("b", 5), term("c", 12)})),
                                     json(boardOf({term("a", 3), term("b", 5), term("c", 12), term("mood", 2),
                                                   term("mood music", std::nullopt)}))});
    rig.engine.answer("ratings", R"({"ok":true,"countries":[]})");
    rig.engine.answer("track", kDone);
    rig.engine.answer("discover", R"({"ok":true})");
    auto screen = make();
    screen->start();
    ASSERT_TRUE(waitUntil([&] { return screen->board().has_value(); }));
    ASSERT_EQ(screen->rows().size(), 3u);

    // Writes of other countries and apps, and reads, leave this board alone.
    const Engine::Command others[] = {{"track", "123", "de", "mood"}, {"track", "999", "us", "mood"},
                                      {"discover", "123", "us", "mood"}};
    for (const Engine::Command& other : others) {
        SCOPED_TRACE(other[0] + " " + other[1] + " " + other[2]);
        // Checked after each write by itself, so a failure names the command that wrongly caused a
        // reload. The list count stays at the one made by the first load.
        ASSERT_TRUE(FeedTest::write(*rig.runner, other));
        EXPECT_FALSE(screen->reloading());
        EXPECT_EQ(lists(), 1u);
    }

    // As Discover tracks two phrases of this app and country: the rows follow, the new ones flash.
    ASSERT_TRUE(FeedTest::write(*rig.runner, {"track", "123", "US", "mood", "mood music"}));
    // Two phrases tracked by one command bring one more list, not two. Waiting for the reload to
    // end as well as for five rows keeps the flash check below from running too early.
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 5 && !screen->reloading(); }));
    EXPECT_EQ(lists(), 2u);
    EXPECT_EQ(screen->flashes(), (std::map<std::string, bool>{{"mood", true}, {"mood music", true}}));
}

// One screen was never started and the other is a frozen preview. Neither may react to a matching
// change: the first will read fresh data when it starts, and the second must keep its sample
// state.
TEST_F(KeywordsControllerTest, ABoardNotYetShownOrFrozenLoadsNothingOnAChange) {
    rig.engine.answer("track", kDone);
    auto unshown = make();
    auto frozen = make(KeywordsPreview::state(""));
    frozen->start();
    ASSERT_TRUE(FeedTest::write(*rig.runner, {"track", "123", "us", "mood"}));
    EXPECT_FALSE(unshown->reloading());
    EXPECT_FALSE(frozen->reloading());
    EXPECT_EQ(lists(), 0u);
}

// The callback reports the real outcome. The third reply says ok but has a string where a number
// belongs, so it can't be decoded and must count as a failure, even though the engine itself
// reported success.
TEST_F(KeywordsControllerTest, RunReportsWhetherTheCommandWorked) {
    auto screen = loaded(boardOf({term("a", 3)}));
    struct Case {
        std::string reply;
        bool ok;
    };
    const Case cases[] = {{kDone, true}, {kLocked, false}, {R"({"ok":true,"added":"x"})", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        rig.engine.answer("note", c.reply);
        // Optional, so that a callback not yet called can be told from one that reported false.
        std::optional<bool> got;
        screen->run("Saving…", {"note", "123", "us", "a", "n"}, [&](bool ok) { got = ok; });
        ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
        EXPECT_EQ(*got, c.ok);
        EXPECT_FALSE(screen->busy());
    }
}

// An edit starts from the keyword's stored note, so the sheet can show it. Each opening gets a new
// id, so a second edit isn't mistaken for the one before, even when nothing closed the first.
TEST_F(KeywordsControllerTest, ANoteEditCarriesTheCurrentNoteAndEachOpeningIsNew) {
    KWTerm noted = term("a", 3);
    noted.note = "best one";
    auto screen = loaded(boardOf({noted, term("b", 5)}));
    screen->beginEdit(TermEdit::Kind::note, {"a"});
    ASSERT_TRUE(screen->editing());
    // Copied, because the next beginEdit replaces the value behind editing() and the ids are
    // compared afterwards.
    const TermEdit first = *screen->editing();
    EXPECT_EQ(first.note, "best one");
    EXPECT_EQ(first.app, "123");
    EXPECT_EQ(first.cc, "us");
    screen->beginEdit(TermEdit::Kind::tag, {"a", "b"});
    EXPECT_NE(screen->editing()->id, first.id);
    // Keyword "a" has a note, but a tag edit must not carry it; the note belongs to note edits.
    EXPECT_EQ(screen->editing()->note, "");
    EXPECT_EQ(screen->editing()->terms, (std::vector<std::string>{"a", "b"}));
    // Finishing without a command is how a sheet is cancelled: the edit closes and nothing is
    // sent.
    screen->finishEdit(std::nullopt);
    EXPECT_FALSE(screen->editing());
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.engine.calls("note").empty() && rig.engine.calls("tag").empty());
}

// Two things start a popularity refresh: a new connection, which passes 1 to the console, and
// refreshPopularity(true), which passes 0. The connection trigger acts only if some keyword still
// lacks a popularity, no live preview is set and no refresh is running. The recorded arguments
// tell the two apart.
TEST_F(KeywordsControllerTest, PopularityRefreshPaths) {
    // The two boards differ only in whether "b" has a popularity, so that alone decides if a new
    // connection starts a refresh.
    const KWBoard waiting = boardOf({term("a", 3), term("b", 5, "2026-11-15", false)});
    const KWBoard measured = boardOf({term("a", 3), term("b", 5)});
    struct Case {
        const char* name;
        KWBoard board;
        bool live;           // a live preview is set
        bool force;          // pressed Refresh instead of the connection trigger
        bool alreadyRunning; // a refresh already runs when the console connects
        std::optional<bool> connectedTo;
        std::vector<int> days;
        std::exception_ptr failure;
        std::optional<std::string> actionError;
    };
    const auto locked = std::make_exception_ptr(std::runtime_error("database is locked"));
    const Case cases[] = {
        {"connecting with keywords waiting", waiting, false, false, false, true, {1}, nullptr, std::nullopt},
        {"connecting with none waiting", measured, false, false, false, true, {}, nullptr, std::nullopt},
        {"signing out", waiting, false, false, false, false, {}, nullptr, std::nullopt},
        {"under a live preview", waiting, true, false, false, true, {}, nullptr, std::nullopt},
        {"while a refresh runs", waiting, false, false, true, true, {0}, nullptr, std::nullopt},
        {"Refresh with Alt", measured, false, true, false, std::nullopt, {0}, nullptr, std::nullopt},
        {"a failing refresh still reloads", waiting, false, false, false, true, {1}, locked, kBusy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsTest::Rig local;
        FakeConsole own;
        local.engine.answer("list", json(c.board));
        local.engine.answer("ratings", R"({"ok":true})");
        KeywordsController::Deps deps = depsOver(local, checker, &own);
        std::optional<KeywordsPreview> preview;
        if (c.live) {
            preview = KeywordsPreview();
            // A live preview loads from the engine like a normal screen, which is why the wait for
            // the board below works, but it must not start a refresh by itself. Its own connection
            // is left unset, so it doesn't override the console's.
            preview->live = true;
            preview->connected.reset();
        }
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", preview, deps);
        screen.start();
        ASSERT_TRUE(waitUntil([&] { return screen.board().has_value(); }));
        // For the case where a refresh already runs, the forced one occupies the console first.
        // The connection that follows must add nothing, so the list stays {0} and does not become
        // {0, 1}.
        if (c.force || c.alreadyRunning) screen.refreshPopularity(true);
        if (c.connectedTo) {
            own.state = c.connectedTo;
            screen.consoleChanged();
        }
        EXPECT_EQ(own.days, c.days);
        // Read straight after the call, before the event loop turns: the screen counts as
        // resolving from the moment it asks, which is what blocks a second refresh.
        EXPECT_EQ(screen.resolving(), !c.days.empty());
        const std::size_t before = local.engine.calls("list").size();
        // Ends the refreshes by hand. In the failing case the error has the engine's "database is
        // locked" text, and it must come out as kBusy like an engine failure.
        for (auto& done : own.pending) done(c.failure);
        if (!own.pending.empty()) {
            ASSERT_TRUE(waitUntil([&] { return !screen.resolving(); }));
            // The board is read again once for each finished refresh, failed ones included, so
            // popularity stored before the failure still reaches the rows.
            EXPECT_EQ(local.engine.calls("list").size(), before + own.pending.size());
        }
        EXPECT_EQ(screen.actionError(), c.actionError);
    }
}

// A refresh that failed (signed out, unreachable) leaves the banner once a
// later success disproves it: the session proven again, or a refresh that
// works. What does not disprove it, and a later error of another action, stay.
TEST_F(KeywordsControllerTest, APopularityFailureLeavesWithTheSuccessThatDisprovesIt) {
    // No keyword waits for a popularity, so consoleChanged() starts no refresh of its own here.
    // That keeps the number of pending callbacks equal to the number of refreshes the test asks
    // for.
    const KWBoard measured = boardOf({term("a", 3), term("b", 5)});
    enum class Then { signedIn, refreshWorks, signedOut, stillChecking, otherActionFails };
    struct Case {
        const char* name;
        std::optional<bool> before;  // the connection when the refresh failed
        Then then;
        bool stays;
    };
    const Case cases[] = {
        {"signed out, then a proven sign-in", false, Then::signedIn, false},
        {"unreachable while checking, then proven", std::nullopt, Then::signedIn, false},
        {"unreachable while signed in, then a refresh works", true, Then::refreshWorks, false},
        {"signed out, and the session stays out", false, Then::signedOut, true},
        {"unreachable, and no answer yet", std::nullopt, Then::stillChecking, true},
        {"another action fails after it, then proven", false, Then::otherActionFails, true},
    };
    const auto failure = std::make_exception_ptr(std::runtime_error("Apple Ads signed you out."));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsTest::Rig local;
        FakeConsole own;
        own.state = c.before;
        local.engine.answer("list", json(measured));
        local.engine.answer("ratings", R"({"ok":true})");
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, depsOver(local, checker, &own));
        screen.start();
        ASSERT_TRUE(waitUntil([&] { return screen.board().has_value(); }));
        // Lets the screen see the starting connection before the failure, so the later
        // consoleChanged() is a change from it and not the first one.
        screen.consoleChanged();
        screen.refreshPopularity(true);
        ASSERT_EQ(own.pending.size(), 1u);
        own.pending.front()(failure);
        ASSERT_TRUE(waitUntil([&] { return !screen.resolving(); }));
        // Taken from the screen and not written out, as the raw error may be reworded on the way.
        // What matters is whether the same message is still there afterwards.
        const std::optional<std::string> shown = screen.actionMessage();
        ASSERT_TRUE(shown.has_value());

        // Each branch produces one event after the failure. A proven connection and a working
        // refresh remove the message; a connection that is still false or still unknown proves
        // nothing and leaves it.
        switch (c.then) {
        case Then::refreshWorks:
            screen.refreshPopularity(true);
            ASSERT_EQ(own.pending.size(), 2u);
            own.pending.back()(nullptr);
            ASSERT_TRUE(waitUntil([&] { return !screen.resolving(); }));
            break;
        case Then::otherActionFails: {
            local.engine.answer("untrack", kLocked);
            bool done = false;
            screen.run("Removing…", {"untrack", "123", "us", "a"}, [&](bool) { done = true; });
            ASSERT_TRUE(waitUntil([&] { return done; }));
            // The sign-in is proven after the untrack has failed. The banner now holds that newer
            // error, which a popularity success says nothing about, so kBusy must remain.
            own.state = true;
            screen.consoleChanged();
            break;
        }
        case Then::signedIn: own.state = true; screen.consoleChanged(); break;
        case Then::signedOut: own.state = false; screen.consoleChanged(); break;
        case Then::stillChecking: own.state = std::nullopt; screen.consoleChanged(); break;
        }
        if (c.then == Then::otherActionFails) EXPECT_EQ(screen.actionMessage(), std::optional<std::string>(kBusy));
        else if (c.stays) EXPECT_EQ(screen.actionMessage(), shown);
        else EXPECT_EQ(screen.actionMessage(), std::nullopt);
    }
}

// A check covers the keywords that are due, those whose rank day is not today. With a board but
// nothing due it gives a result at once without asking the engine, and before the first load it
// does nothing.
TEST_F(KeywordsControllerTest, StartCheckCases) {
    struct Case {
        const char* name;
        std::optional<KWBoard> board;  // absent: before the first load
        bool running;                  // a check already runs
        std::optional<RankCheck> check;
        std::optional<CheckResult> result;
        std::size_t rankCalls;
    };
    // In the case with three terms, "a" was checked yesterday and "c" never, while "b" is from
    // today, so the total is 2. The unranked "b" of the second case still counts as checked,
    // because the rank day decides and not the rank. When a check already runs with a total of 9,
    // the new request is ignored and the 9 stays.
    const Case cases[] = {
        {"before the first load", std::nullopt, false, std::nullopt, std::nullopt, 0},
        {"everything checked today", boardOf({term("a", 3), term("b", std::nullopt)}), false, std::nullopt,
         CheckResult{2, 0, std::nullopt}, 0},
        {"no keywords", boardOf({}), false, std::nullopt, CheckResult{0, 0, std::nullopt}, 0},
        {"two of three due",
         boardOf({term("a", 3, "2026-11-14"), term("b", 4), term("c", std::nullopt, std::nullopt)}), false,
         RankCheck{0, 2}, std::nullopt, 1},
        {"while a check runs", boardOf({term("a", 3, "2026-11-14")}), true, RankCheck{0, 9}, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsTest::Rig local;
        // Keeps the rank call open, so the check stays at {0, 2} and has no result while the test
        // looks at it.
        local.engine.hold("ranks");
        if (c.board) local.engine.answer("list", json(*c.board));
        else local.engine.hold("list");
        local.engine.answer("ratings", R"({"ok":true})");
        RankChecker own("123", "us", local.runner.get(), &clock);
        KeywordsController::Deps deps = depsOver(local, own);
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, deps);
        screen.start();
        if (c.board) ASSERT_TRUE(waitUntil([&] { return screen.board().has_value(); }));
        if (c.running) own.start(9);
        screen.startCheck();
        EXPECT_EQ(own.check(), c.check);
        EXPECT_EQ(own.result(), c.result);
        if (c.rankCalls) ASSERT_TRUE(waitUntil([&] { return local.engine.calls("ranks").size() == c.rankCalls; }));
        // Lets a late second rank call show itself before the count is compared; this matters most
        // for the case where a check was already running.
        QCoreApplication::processEvents();
        EXPECT_EQ(local.engine.calls("ranks").size(), c.rankCalls);
        if (!c.running && c.rankCalls)
            EXPECT_EQ(local.engine.calls("ranks").front(), (Engine::Command{"ranks", "123", "us", "--max", "25"}));
        // The rank call was never released, so the check is ended here before its engine goes
        // away.
        own.cancel();
    }
}

// One outcome feeds three texts: the status line with the counts, its help with a readable reason,
// and the board's banner with the message as it came. After dismissal the banner stays away for
// that outcome but returns with the next check.
TEST_F(KeywordsControllerTest, AFailedCheckSaysWhyInItsHelp) {
    struct Case {
        const char* name;
        std::string reply;
        std::string checked;
        std::optional<std::string> help;
        std::optional<std::string> banner;  // what the board's own banner is given
    };
    // When every search fails without a message, the help stays empty and the banner states the
    // number of failures. When the whole batch fails the reply has no counts, yet the status line
    // says 2 failed, because both due keywords went unanswered.
    const Case cases[] = {
        // Every search refused: the status line keeps the counts and the board says why.
        {"every search refused",
         R"({"ok":true,"checked":0,"due":2,"errors":2,"first_error":"HTTPError: HTTP Error 403: Forbidden"})",
         "Checked 0 keywords, 2 failed", "Apple is limiting requests right now. Try again in a few minutes.",
         "HTTPError: HTTP Error 403: Forbidden"},
        {"every search failed without a message", R"({"ok":true,"checked":0,"due":2,"errors":2})",
         "Checked 0 keywords, 2 failed", std::nullopt, "The App Store didn't answer 2 rank checks."},
        {"the batch failed", R"({"ok":false,"error":"OperationalError: database is locked"})",
         "Checked 0 keywords, 2 failed", "The keyword database is busy. Try again in a moment.",
         "OperationalError: database is locked"},
        {"nothing failed", R"({"ok":true,"checked":2,"due":2,"errors":0})", "Checked 2 keywords", std::nullopt,
         std::nullopt},
    };
    const QLocale previous;
    // The status text contains formatted numbers, so the default locale is fixed for the
    // comparison and put back after the loop.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsTest::Rig local;
        // Both keywords date from yesterday and the list reply never changes, so the second check
        // further down again finds two due and gets the same rank reply.
        local.engine.answer("list", json(boardOf({term("a", 3, "2026-11-14"), term("b", 4, "2026-11-14")})));
        local.engine.answer("ratings", R"({"ok":true})");
        local.engine.answer("ranks", c.reply);
        RankChecker own("123", "us", local.runner.get(), &clock);
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, depsOver(local, own));
        screen.start();
        ASSERT_TRUE(waitUntil([&] { return screen.board().has_value(); }));
        screen.startCheck();
        ASSERT_TRUE(waitUntil([&] { return own.result().has_value(); }));
        const KeywordsBridge::State state = screen.bridgeState();
        EXPECT_EQ(state.checked, c.checked);
        // The expected flag is derived from the text: the one case without failures is the only
        // one that reads "Checked 2 keywords".
        EXPECT_EQ(state.failed, c.checked != "Checked 2 keywords");
        EXPECT_EQ(state.checkedHelp, c.help);
        EXPECT_EQ(screen.actionMessage(), c.banner);
        // Closed, the banner stays closed for this outcome; the next check brings it back.
        screen.dismissActionError();
        EXPECT_FALSE(screen.actionMessage());
        // Without a banner there is nothing that could come back, so the second check is skipped.
        if (!c.banner) continue;
        screen.startCheck();
        ASSERT_TRUE(waitUntil([&] { return own.result().has_value(); }));
        EXPECT_EQ(screen.actionMessage(), c.banner);
    }
    QLocale::setDefault(previous);
}

// A smaller rank number is better, so 10 to 9 flashes as a gain (true) and 10 to 11 as a loss
// (false). An unchanged rank gives no flash. Coming into the ranking is a gain, dropping out is a
// loss, and a keyword that wasn't there before counts as a gain even without a rank.
TEST(KeywordsFlash, RankChangesByTheTable) {
    // An entry with an empty rank differs from no entry: "unranked" was known and flashes only
    // once it gets a rank, while "new" is missing here and flashes either way. "gone" is there to
    // be absent from the later board, where it must yield no flash.
    const Ranks previous = {{"ranked", 10}, {"unranked", std::nullopt}, {"gone", 4}};
    struct Case {
        const char* keyword;
        std::optional<std::int64_t> rank;
        std::optional<bool> flash;
    };
    const Case cases[] = {
        {"new", 50, true},
        {"new", std::nullopt, true},
        {"unranked", std::nullopt, std::nullopt},
        {"unranked", 80, true},
        {"ranked", std::nullopt, false},
        {"ranked", 10, std::nullopt},
        {"ranked", 9, true},
        {"ranked", 1, true},
        {"ranked", 11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " " + (c.rank ? std::to_string(*c.rank) : "none"));
        EXPECT_EQ(KeywordsController::flashFor(previous, c.keyword, c.rank), c.flash);
    }
    // Removed keywords get nothing, and a first board (nothing before) never flashes.
    EXPECT_EQ(KeywordsController::flashesBetween(previous, {{"ranked", 12}, {"unranked", 3}, {"new", std::nullopt}}),
              (std::map<std::string, bool>{{"ranked", false}, {"unranked", true}, {"new", true}}));
    EXPECT_TRUE(KeywordsController::flashesBetween({}, {{"new", 1}}).empty());
}

// The four lists are the first load, a reload where "a" goes from 10 to 8 and "c" from 10 to 12,
// one that adds "d", and one with no change. The middle two show that each reload replaces the
// flashes instead of adding to them.
TEST_F(KeywordsControllerTest, FlashesAppearOnAReloadAndVanishTogether) {
    rig.engine.answerInTurn("list", {json(boardOf({term("a", 10), term("b", 10), term("c", 10)})),
                                     json(boardOf({term("a", 8), term("b", 10), term("c", 12)})),
                                     json(boardOf({term("a", 8), term("b", 10), term("c", 12), term("d", 1)})),
                                     json(boardOf({term("a", 8), term("b", 10), term("c", 12), term("d", 1)}))});
    rig.engine.answer("ratings", R"({"ok":true})");
    auto screen = make();
    screen->start();
    ASSERT_TRUE(waitUntil([&] { return screen->board().has_value(); }));
    EXPECT_TRUE(screen->flashes().empty());  // the first board never flashes

    bool done = false;
    screen->reloadAfterRanks([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(screen->flashes(), (std::map<std::string, bool>{{"a", true}, {"c", false}}));
    // Moves close to the end of the first flashes without reaching it, so the next reload brings
    // new flashes while the earlier clearing is still due.
    timers.advance(1000ms);
    done = false;
    screen->reloadAfterRanks([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(screen->flashes(), (std::map<std::string, bool>{{"d", true}}));
    // Now 1200 ms after the first flashes but only 200 ms after "d" began. The timer set by the
    // first reload clears whatever is showing, so "d" disappears early.
    timers.advance(200ms);  // the first clearing empties the later flashes too
    EXPECT_TRUE(screen->flashes().empty());

    done = false;
    screen->reloadAfterRanks([&] { done = true; });  // nothing changed: nothing flashes
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(screen->flashes().empty());

    // A frozen preview's flashes are the table's, whatever the screen holds.
    auto frozen = make(KeywordsPreview::state("flash"));
    frozen->start();
    EXPECT_EQ(frozen->flashes().size(), 3u);
}

// Typing restarts a 150 ms wait before the rows are filtered, while a tag or sort choice is
// applied in the same call.
TEST_F(KeywordsControllerTest, TheFilterWaitsForAPauseAndTheTagAndSortApplyAtOnce) {
    KWTerm sale = term("running shoes", 3);
    sale.tags = std::vector<std::string>{"sale"};
    sale.note = "fast delivery";
    auto screen = loaded(boardOf({sale, term("trail", 4), term("boots", 9)}));
    ASSERT_EQ(screen->rows().size(), 3u);
    // This text never takes effect: it is replaced after 100 ms. At 100 + 149 = 249 ms the rows
    // are still unfiltered, which proves that the second text started the wait anew; one more
    // millisecond completes its own 150.
    screen->setFilter("Run ");
    timers.advance(100ms);
    // The words are matched one by one and across fields: "shoes" is in the keyword and "fast" in
    // its note. No single field contains the whole text.
    screen->setFilter("shoes fast");
    timers.advance(149ms);
    EXPECT_EQ(screen->rows().size(), 3u);
    timers.advance(1ms);
    ASSERT_EQ(screen->rows().size(), 1u);
    EXPECT_EQ(screen->rows().front().id, "running shoes");
    // Clearing the filter waits like any other text, so the timers must move on before the tag is
    // tested on its own.
    screen->setFilter("");
    timers.advance(150ms);
    screen->setTagFilter("sale");
    EXPECT_EQ(screen->rows().size(), 1u);
    screen->setTagFilter("");
    // With false the order is descending, so rank 9 comes before 4 and 3 and "boots" leads.
    screen->setSort({KWSort{KWSort::Key::rank, false}});
    ASSERT_EQ(screen->rows().size(), 3u);
    EXPECT_EQ(screen->rows().front().id, "boots");
}

// An optional filter lets a preview ask for no filter at all: the empty string is a choice and
// beats the query, while an absent one lets the query through.
TEST_F(KeywordsControllerTest, ThePreviewFilterWinsOverTheQuery) {
    struct Case {
        const char* name;
        std::optional<std::string> previewFilter;
        std::string query;
        std::string filter;
    };
    const Case cases[] = {
        {"query", std::nullopt, "shoes", "shoes"},
        {"preview filter", "zzz", "shoes", "zzz"},
        {"empty preview filter", "", "shoes", ""},
        {"neither", std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsPreview preview;
        preview.filter = c.previewFilter;
        auto screen = make(preview, c.query);
        screen->start();
        EXPECT_EQ(screen->filter(), c.filter);
    }
}

// From 800 up the margin is 22, below it 16. An open inspector docks from 1000 up and takes 321
// from the main area, its 320 plus 1, so 1300 leaves 979. The table loses a margin on each side:
// 979 - 44 = 935.
TEST(KeywordsLayout, WidthRules) {
    struct Case {
        double width;
        bool open;
        double margin;
        double main;
        double panel;  // docked 320, else the floating width
        bool docked;
        double table;
    };
    const Case cases[] = {
        {1300, true, 22, 979, 320, true, 935},   {1299, true, 22, 978, 320, true, 934},
        {1299, false, 22, 1299, 320, false, 1255}, {1000, true, 22, 679, 320, true, 635},
        {999, true, 22, 999, 320, false, 955},   {800, true, 22, 800, 320, false, 756},
        {799, true, 16, 799, 320, false, 767},   {368, true, 16, 368, 320, false, 336},
        {300, true, 16, 300, 252, false, 268},   {40, true, 16, 40, 0, false, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(KeywordsLayout::margin(c.width), c.margin);
        EXPECT_EQ(KeywordsLayout::mainWidth(c.width, c.open), c.main);
        // docks() looks at the width alone, so it is combined with the open flag; at 1299 with the
        // inspector closed nothing is docked although the width would allow it.
        EXPECT_EQ(c.open && KeywordsLayout::docks(c.width), c.docked);
        // The floating panel is 320 wide but leaves at least 48 free, and it does not go below
        // zero. So 368 still gives 320, 300 gives 252, and 40 gives 0 where the plain difference
        // would be -8.
        EXPECT_EQ(c.docked ? KeywordsLayout::kPanel : KeywordsLayout::floatingWidth(c.width), c.panel);
        EXPECT_EQ(KeywordsLayout::tableWidth(c.width, c.open), c.table);
    }
}

// The user's choice wins, then the preview's, and without either the inspector opens from a width
// of 1300 up. Open and docked are separate: at 999 an opened inspector stays open but floats, so
// the table keeps the full width less its margins, 999 - 44 = 955.
TEST_F(KeywordsControllerTest, TheInspectorFollowsTheUserThenThePreviewThenTheWidth) {
    struct Case {
        const char* name;
        std::optional<bool> previewChoice;
        std::optional<bool> userChoice;
        double width;
        bool open;
        bool docked;
        double table;
    };
    const Case cases[] = {
        {"1300 by default", std::nullopt, std::nullopt, 1300, true, true, 935},
        {"1299 by default", std::nullopt, std::nullopt, 1299, false, false, 1255},
        {"opened at 1200", std::nullopt, true, 1200, true, true, 835},
        {"opened, then 999", std::nullopt, true, 999, true, false, 955},
        {"799 floating", std::nullopt, true, 799, true, false, 767},
        {"799 closed", std::nullopt, false, 799, false, false, 767},
        {"preview closes it at 1400", false, std::nullopt, 1400, false, false, 1356},
        {"the user overrides the preview", false, true, 1400, true, true, 1035},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsPreview preview;
        preview.inspector = c.previewChoice;
        auto screen = make(preview, {}, true);
        // The width is set before the screen is shown, so the first state published to the bridge
        // already has the right default for the inspector.
        screen->setBoardWidth(c.width);
        screen->shown();
        if (c.userChoice) screen->setInspector(*c.userChoice);
        EXPECT_EQ(screen->inspectorOpen(), c.open);
        EXPECT_EQ(screen->inspectorDocked(), c.docked);
        EXPECT_EQ(screen->tableWidth(), c.table);
        EXPECT_EQ(bridge.state().inspectorOpen, c.open);  // floating counts as open
        // Toggling through the bridge must act on the screen that owns it, in the floating layout
        // too, where the inspector counts as open and so closes.
        bridge.toggle();
        EXPECT_EQ(screen->inspectorOpen(), !c.open);
    }
}

// The banner needs a loaded board and a connection not known to be present, and it must not have
// been put off today. A live preview's own connection, when set, replaces the console's. An
// unknown connection counts as not connected here.
TEST_F(KeywordsControllerTest, TheSignInBannerRule) {
    struct Case {
        const char* name;
        std::optional<bool> connected;
        std::optional<bool> previewConnected;  // with a live preview
        bool previewNotNow;
        std::string storedDay;
        bool loaded;
        bool shown;
        bool dismissed;
    };
    const Case cases[] = {
        {"signed out", false, std::nullopt, false, "", true, true, false},
        {"unknown connection", std::nullopt, std::nullopt, false, "", true, true, false},
        {"connected", true, std::nullopt, false, "", true, false, false},
        {"not loaded", false, std::nullopt, false, "", false, false, false},
        {"put off today", false, std::nullopt, false, "2026-11-15", true, false, true},
        {"put off yesterday", false, std::nullopt, false, "2026-11-14", true, true, false},
        {"preview not connected over a connected console", true, false, false, "", true, true, false},
        {"preview connected", false, true, false, "", true, false, false},
        {"preview not now", false, std::nullopt, true, "2026-11-14", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for each case, the empty ones included, because the stored day outlives the
        // screen and would carry over from the case before.
        UserSettings::setText(KeywordsController::kNotNowKey, c.storedDay);
        console.state = c.connected;
        std::optional<KeywordsPreview> preview;
        // A live preview is made only for cases that need one, so the others test the console and
        // the stored day alone.
        if (c.previewConnected || c.previewNotNow) {
            preview = KeywordsPreview();
            preview->live = true;
            preview->connected = c.previewConnected;
            preview->bannerNotNow = c.previewNotNow;
        }
        rig.engine.answer("list", json(boardOf({term("a", 1)})));
        // Replaces the board reply set just above, so the first load ends in an error and no board
        // is there.
        if (!c.loaded) rig.engine.answer("list", kLocked);
        auto screen = make(preview);
        screen->start();
        ASSERT_TRUE(waitUntil([&] { return screen->board() || screen->loadError(); }));
        // Hidden and dismissed are checked separately: a connected screen hides the banner without
        // counting as dismissed, while putting it off does both.
        EXPECT_EQ(screen->showBanner(), c.shown);
        EXPECT_EQ(screen->bannerDismissed(), c.dismissed);
    }
    // Not now hides it until the next day; the sign-in link brings it back.
    UserSettings::setText(KeywordsController::kNotNowKey, "");
    console.state = false;
    auto screen = loaded(boardOf({term("a", 1)}));
    EXPECT_TRUE(screen->showBanner());
    screen->bannerNotNow();
    EXPECT_FALSE(screen->showBanner());
    EXPECT_EQ(UserSettings::text(KeywordsController::kNotNowKey), std::optional<std::string>("2026-11-15"));
    // The stored day is compared with the clock's day, so at 2026-11-16 the entry for the 15th no
    // longer applies and nothing has to erase it.
    clock.advance(24h);
    EXPECT_TRUE(screen->showBanner());
    // Back to the day on which the banner was put off, so that bannerBack() and not the date is
    // what brings it back.
    clock.advance(-24h);
    screen->bannerBack();
    EXPECT_TRUE(screen->showBanner());
}

// Compares the state the screen computes with the one the bridge holds, so both the content and
// the publishing are covered.
TEST_F(KeywordsControllerTest, TheBridgeState) {
    struct Case {
        const char* tokens;
        KeywordsBridge::State state;
    };
    // The values are, in order: the status text, its help, whether something failed, whether a
    // check is running, its progress and total, whether the board is loaded, and whether the
    // inspector is open. A running check empties the text even if an older result exists, so
    // "checked+checking" shows 450 of 2093 alone. A stopped check isn't a failed one.
    const Case cases[] = {
        {"", {"Checked today", "Newest rank check: 2026-11-15", false, false, 0, 0, true, true}},
        {"checked", {"Checked 2,081 keywords, 12 failed", std::nullopt, true, false, 0, 0, true, true}},
        {"stopped+closed", {"Stopped at 450 of 2,093 keywords", std::nullopt, false, false, 0, 0, true, false}},
        {"checked+checking", {std::nullopt, std::nullopt, false, true, 450, 2093, true, true}},
        {"loading", {std::nullopt, std::nullopt, false, false, 0, 0, false, true}},
    };
    const QLocale previous;
    // The expected texts group thousands with a comma, as in 2,081, which depends on the default
    // locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        auto screen = make(KeywordsPreview::state(c.tokens), {}, true);
        screen->setBoardWidth(1400);
        screen->start();
        screen->shown();
        EXPECT_EQ(screen->bridgeState(), c.state);
        EXPECT_EQ(bridge.state(), c.state);
        EXPECT_EQ(bridge.owner(), screen->bridgeOwner());
    }
    QLocale::setDefault(previous);
}

// The bridge belongs to the screen shown last. An earlier screen may still change or be destroyed
// afterwards, but neither may alter or release what the later one published.
TEST_F(KeywordsControllerTest, ASecondScreenTakesTheBridge) {
    auto first = make(KeywordsPreview::state("closed"), {}, true);
    auto second = make(KeywordsPreview::state("closed"), {}, true);
    first->start();
    second->start();
    first->shown();
    second->shown();
    first->setInspector(true);  // the first screen's change is not published
    EXPECT_FALSE(bridge.state().inspectorOpen);
    second->setInspector(true);
    EXPECT_TRUE(bridge.state().inspectorOpen);
    // Destroys the first screen while the second owns the bridge. It may let go only of a bridge
    // that is still its own, otherwise the live screen would lose its connection.
    first.reset();  // going away leaves the second screen's bridge alone
    EXPECT_TRUE(bridge.attached());
    EXPECT_EQ(bridge.owner(), second->bridgeOwner());
    second->hidden();
    EXPECT_FALSE(bridge.attached());
}

// keepShown decides what a second load does to a rating already on screen: kept, it stays through
// the load and even through a failure; not kept, it turns to loading at once and then takes
// whatever comes, an error included.
TEST_F(KeywordsControllerTest, TheRatingLoad) {
    struct Case {
        const char* name;
        std::vector<std::string> replies;  // "ratings" in turn: start, then one reload
        bool keepShown;
        RatingLoad first;
        RatingLoad after;
    };
    CountryRating us;
    us.cc = "US";
    us.avg = 4.5;
    // The wanted country comes second and in capitals while the screen asks for "us", so the row
    // must be found by its code, ignoring case, and not by position.
    const std::string withUs = R"({"ok":true,"countries":[{"cc":"fr","avg":3.0},{"cc":"US","avg":4.5}]})";
    const std::string failed = R"({"ok":false,"error":"ratings: the App Store didn't answer"})";
    const Case cases[] = {
        {"kept through a failure", {withUs, failed}, true, RatingLoad::loaded(us), RatingLoad::loaded(us)},
        {"not kept", {withUs, failed}, false, RatingLoad::loaded(us),
         RatingLoad::failed("ratings: the App Store didn't answer")},
        {"no row of the country", {R"({"ok":true,"countries":[{"cc":"fr"}]})", withUs}, true,
         RatingLoad::loaded(std::nullopt), RatingLoad::loaded(us)},
        {"no countries at all", {R"({"ok":true})", failed}, true, RatingLoad::loaded(std::nullopt),
         RatingLoad::loaded(std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsTest::Rig local;
        local.engine.answer("list", json(boardOf({term("a", 1)})));
        local.engine.answerInTurn("ratings", c.replies);
        KeywordsController::Deps deps = depsOver(local, checker);
        KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, deps);
        EXPECT_EQ(screen.ratingState(), RatingLoad::loading());
        screen.start();
        ASSERT_TRUE(waitUntil([&] { return screen.ratingState().kind != RatingLoad::Kind::loading; }));
        EXPECT_EQ(screen.ratingState(), c.first);
        screen.loadRating(c.keepShown);
        EXPECT_EQ(screen.ratingState().kind == RatingLoad::Kind::loading, !c.keepShown);
        // Waits for the second request before looking at the state. In the kept cases the shown
        // rating already equals the expected one, so the state alone would pass before the reload
        // had even been sent.
        ASSERT_TRUE(waitUntil([&] { return local.engine.calls("ratings").size() == 2; }));
        ASSERT_TRUE(waitUntil([&] { return screen.ratingState() == c.after; }));
        EXPECT_EQ(local.engine.calls("ratings").back(), (Engine::Command{"ratings", "123", "us"}));
    }
}

// With an afterFirstPaint hook the rating request is handed to the hook, while the board's read
// goes out at once. The rating stays loading until the hook runs its work.
TEST_F(KeywordsControllerTest, TheRatingWaitsForTheWindowsFirstPaintAndTheBoardDoesNot) {
    KeywordsTest::Rig local;
    local.engine.answer("list", json(boardOf({term("a", 1)})));
    local.engine.answer("ratings", R"({"ok":true,"countries":[{"cc":"us","avg":4.5}]})");
    std::vector<std::function<void()>> afterPaint;
    KeywordsController::Deps deps = depsOver(local, checker);
    // Stores the work instead of running it, so the test plays the part of the window and decides
    // when the first paint has happened.
    deps.afterFirstPaint = [&](std::function<void()> work) { afterPaint.push_back(std::move(work)); };
    KeywordsController screen(AppRow{"123", "app", "App"}, "us", "", std::nullopt, deps);
    screen.start();
    ASSERT_TRUE(waitUntil([&] { return screen.board().has_value(); }));
    EXPECT_TRUE(local.engine.calls("ratings").empty());
    EXPECT_EQ(screen.ratingState(), RatingLoad::loading());

    // The work must have been handed over exactly once, or the rating would be fetched twice.
    ASSERT_EQ(afterPaint.size(), 1u);
    afterPaint.front()();
    ASSERT_TRUE(waitUntil([&] { return screen.ratingState().kind != RatingLoad::Kind::loading; }));
    EXPECT_EQ(local.engine.calls("ratings").size(), 1u);
    EXPECT_EQ(screen.ratingState().kind, RatingLoad::Kind::loaded);
}

// Covers both ends of an error: retryLoad() removes the load error straight away, before the new
// reply, and dismissActionError() clears the screen's own error together with the checker's.
TEST_F(KeywordsControllerTest, DismissClearsBothErrorsAndRetryLoadsAgain) {
    rig.engine.answerInTurn("list", {kLocked, json(boardOf({term("a", 1)}))});
    rig.engine.answer("ratings", R"({"ok":true})");
    auto screen = make();
    screen->start();
    ASSERT_TRUE(waitUntil([&] { return screen->loadError().has_value(); }));
    // The sign-in banner needs a board, so a failed load shows the error without it, whatever the
    // connection is.
    EXPECT_FALSE(screen->showBanner());
    screen->retryLoad();
    EXPECT_FALSE(screen->loadError());
    ASSERT_TRUE(waitUntil([&] { return screen->board().has_value(); }));
    EXPECT_FALSE(screen->loadError());

    // The checker keeps its own error, and the screen shows it while it has none of its own. Once
    // the untrack below fails, that newer action error takes its place in actionMessage().
    checker.setError("App Store search is not answering.");
    EXPECT_EQ(screen->actionMessage(), std::optional<std::string>("App Store search is not answering."));
    rig.engine.answer("untrack", kLocked);
    bool done = false;
    screen->run("Removing…", {"untrack", "123", "us", "a"}, [&](bool) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(screen->actionMessage(), std::optional<std::string>(kBusy));
    screen->dismissActionError();
    EXPECT_FALSE(screen->actionMessage());
    // The checker's error lay hidden behind the action error. If dismissing cleared only the
    // visible one, the older message would come up in its place.
    EXPECT_FALSE(checker.error());
}

// The first token a screen receives is just remembered; a different one afterwards reloads the
// list and the rating. The rating loads with the old value kept, so the failing reply leaves the
// loaded, empty rating in place.
TEST_F(KeywordsControllerTest, TheWindowsReloadReloadsTheListAndKeepsTheRating) {
    auto screen = loaded(boardOf({term("a", 1)}));
    screen->reloadTokenChanged(7);  // the first token asks for nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(lists(), 1u);
    // Changes the reply after the first rating has landed, so only the reload meets the failure.
    rig.engine.answer("ratings", R"({"ok":false,"error":"offline"})");
    screen->reloadTokenChanged(8);
    EXPECT_TRUE(screen->reloading());
    ASSERT_TRUE(waitUntil([&] { return rig.engine.calls("ratings").size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(lists(), 2u);
    EXPECT_EQ(screen->ratingState(), RatingLoad::loaded(std::nullopt));
}

}  // namespace

namespace {

// Both calls report the same unknown connection, yet each must emit changed(), because other
// console details may differ. Neither is a new connection, so no refresh is asked for.
TEST_F(KeywordsControllerTest, EveryConsoleChangeRedrawsButOnlyANewConnectionRefreshes) {
    auto screen = make();
    int redraws = 0;
    QObject::connect(screen.get(), &KeywordsController::changed, [&] { ++redraws; });
    // A fetch's progress changes while the connection stays: the tile must show it.
    console.state = std::nullopt;
    screen->consoleChanged();
    screen->consoleChanged();
    EXPECT_EQ(redraws, 2);
    EXPECT_TRUE(console.days.empty());
}

// Compares the process's memory before and after a large load, to show that the parsed reply and
// the decoded record are released once the rows are built from them.
TEST_F(KeywordsControllerTest, ALargeBoardsRecordIsNotKeptOnceItsRowsAreApplied) {
    // Thirty days of ranks a keyword, parsed and decoded on the pool.
    const std::string reply = json(KWSample::board(4000, true));
    rig.engine.answer("list", reply);
    rig.engine.answer("ratings", R"({"ok":true,"countries":[]})");
    // Returns memory freed while building the sample to the system. Otherwise the baseline would
    // include that unused memory, and the load could reuse it without the growth being noticed.
    Memory::giveBack();
    const std::size_t before = residentBytes();
    auto screen = make();
    screen->start();
    ASSERT_TRUE(waitUntil([&] { return screen->board().has_value(); }));
    // Makes sure the whole board arrived before the memory is judged; a partial board would meet
    // the limit too easily. The check that follows polls for up to five seconds, since the record
    // may be released a little after the board appears.
    EXPECT_EQ(screen->rows().size(), 4000u);
    // Kept, the parsed reply and the record are more than ten times the
    // reply's text; the rows are well below twice it.
    EXPECT_TRUE(waitUntil([&] { return residentBytes() < before + 2 * reply.size(); }, 5s))
        << "kept " << (residentBytes() - before) / 1024 << " KiB for a reply of " << reply.size() / 1024 << " KiB";
}

}  // namespace
