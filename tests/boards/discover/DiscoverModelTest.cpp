/*
 * Drives the Discover model through typing, submitting, retrying and tracking without an engine, a
 * network or real waiting. Requests land in fake queues, where a test reads the command and then
 * answers, fails or winds it up. Timers move only when the test advances the fake clock. After an
 * answer a test has to call settle(), since the result reaches the model through queued signals;
 * only then do phase, rows and ticks show it. Except where a preset's state is read directly, a
 * test calls appear() before it acts on the model.
 */
#include "boards/discover/DiscoverModel.h"

#include <gtest/gtest.h>

#include <functional>

#include "DiscoverFakes.h"
#include "boards/discover/DiscoverRules.h"
#include "feeds/DataChanges.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedTestSupport.h"

using namespace std::chrono_literals;
using DiscoverFakes::settle;
using Kind = DiscoverModel::Phase::Kind;

namespace {

// A successful reply. The prefix is given in the trimmed, lower case form that the model uses as
// its cache key.
DiscoverFeed reply(const std::string& prefix, std::vector<DiscoverRow> rows) {
    return DiscoverFeed{true, std::nullopt, prefix, std::move(rows)};
}

// Difficulty stays empty because these tests do not depend on it. Popularity is empty by default,
// and an untracked row without popularity passes any filter, so row("b") gets ticked automatically
// when its reply is shown.
DiscoverRow row(const std::string& term, std::optional<std::int64_t> pop = std::nullopt, bool tracked = false) {
    return DiscoverRow{term, pop, std::nullopt, tracked, std::nullopt};
}

// Owns the fakes that a model is wired to. The handlers hold pointers into these members, so a
// model must not outlive the fixture; the tests keep theirs in local variables. Tests that build
// several models reuse the same queues and clock, which is why they clear the queue they count
// before each case.
class DiscoverModelTest : public ::testing::Test {
protected:
    // Queued signals are delivered by the event loop, which needs an application object before
    // settle() can do its work.
    void SetUp() override { TestKit::coreApplication("discover_tests"); }

    // Builds a model for app "123" in store "us", the two values that show up in the expected
    // commands. The name matters only to the seed tests, where it supplies words when no ranked
    // term does.
    std::unique_ptr<DiscoverModel> make(std::optional<DiscoverModel::Preset> preset = std::nullopt,
                                        std::vector<std::string> arguments = {}, std::string name = "Bird Call ID Pro") {
        DiscoverModel::Deps deps;
        // Only this request takes a stop token. For it, cancelled() demands both a cancelled
        // future and a requested stop; for the other two the future alone decides.
        deps.discover = discover.stoppable();
        deps.list = list.handler();
        deps.track = track.handler();
        deps.after = timers.handler();
        deps.arguments = std::move(arguments);
        deps.feeds = &runner;
        return std::make_unique<DiscoverModel>(AppRow{"123", "bird", name}, "us", std::move(preset), std::move(deps));
    }

    DiscoverFakes::Queue<DiscoverFeed> discover;
    DiscoverFakes::Queue<KWList> list;
    DiscoverFakes::Queue<TrackOut> track;
    DiscoverFakes::Timers timers;
    // Where the window's other boards write; this board's own requests go to the queues above.
    FeedErrors ring;
    // Declared after the error ring because it is constructed with a reference to it, and members
    // are initialised in order of declaration. The stub answers every command with ok, so writes
    // made through it stand for successful work on other boards.
    FeedRunner runner{[](const Engine::Command&) { return std::string(R"({"ok":true})"); }, nullptr, ring};
};

// Each keystroke starts the 450 ms pause afresh. With "b", "bi" and "bir" typed at 0, 100 and 200
// ms, the request goes out at 650; the earlier pauses would have ended at 450 and 550 and must
// send nothing. One character after trimming is too short to ask for, while "b" with a line break
// counts as two and is sent.
TEST_F(DiscoverModelTest, TypingBecomesOneRequestAfterThePauseAndShortKeysSendNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;  // typed 100 ms apart
        std::chrono::milliseconds wait;  // after the last keystroke
        std::vector<Engine::Command> sent;
        Kind phase;
    };
    const Case cases[] = {
        {"a space, one letter and a space", {" a "}, 450ms, {}, Kind::Idle},
        {"three keystrokes, the pause not over", {"b", "bi", "bir"}, 449ms, {}, Kind::Idle},
        {"three keystrokes, then the pause", {"b", "bi", "bir"}, 450ms, {{"discover", "123", "us", "bir"}},
         Kind::Loading},
        {"capitals and outer spaces", {"\u00a0 Bird\t"}, 450ms, {{"discover", "123", "us", "bird"}}, Kind::Loading},
        {"a line break is not outer space", {"b\n"}, 450ms, {{"discover", "123", "us", "b\n"}}, Kind::Loading},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        discover.sent.clear();
        // The previous case's model is gone by now, but the clock is shared. The 449 ms case
        // leaves a pause with 1 ms to run, which the next case passes, so a destroyed model's
        // timer must not send anything.
        auto model = make();
        model->appear();
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            if (i > 0) timers.advance(100ms);
            model->setText(c.texts[i]);
        }
        timers.advance(c.wait);
        std::vector<Engine::Command> sent;
        for (const auto& pending : discover.sent) sent.push_back(pending.command);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(model->phase().kind, c.phase);
    }
}

TEST_F(DiscoverModelTest, ReturnSendsAtOnceAndThePendingPauseStartsNothing) {
    auto model = make();
    model->appear();
    model->setText("bird");
    model->submit();
    ASSERT_EQ(discover.sent.size(), 1u);
    EXPECT_EQ(model->phase().kind, Kind::Loading);
    // The pause begun by typing runs out here. It finds its prefix already submitted and must
    // neither send it twice nor cancel the request in flight.
    timers.advance(450ms);
    EXPECT_EQ(discover.sent.size(), 1u);
    EXPECT_FALSE(discover.sent[0].cancelled());
}

TEST_F(DiscoverModelTest, CaseAndOuterSpacesShareOneCacheEntry) {
    auto model = make();
    model->appear();
    model->setText("Bird");
    model->submit();
    discover.sent[0].answer(reply("bird", {row("bird"), row("bird song", 30)}));
    settle();
    EXPECT_EQ(model->phase().kind, Kind::Loaded);
    // Moving to another prefix first makes the return to "bird" a real lookup in the cache instead
    // of a repeat of what is already on show.
    model->setText("bi");
    model->submit();
    model->setText("  bIRD ");
    model->submit();
    EXPECT_EQ(discover.sent.size(), 2u);  // "bi" asked, "bird" answered from the cache
    EXPECT_EQ(model->phase().kind, Kind::Loaded);
    EXPECT_EQ(model->rows().size(), 2u);
    EXPECT_EQ(model->cache().count("bird"), 1u);
}

// By index, the requests are: 0 the first "bird", 1 its retry, 2 "frog", 3 the retry of "frog".
// Leaving a prefix cancels the load started for it but not a retry, so a retry can finish after
// the prefix has changed.
TEST_F(DiscoverModelTest, ALateReplyIsCachedButNotShownAndALateFailureIsIgnored) {
    auto model = make();
    model->appear();
    model->setText("bird");
    model->submit();
    discover.sent[0].answer(reply("bird", {row("bird")}));
    settle();
    model->retry();  // a forced load the prefix change does not cancel
    ASSERT_EQ(discover.sent.size(), 2u);
    model->setText("frog");
    model->submit();
    ASSERT_EQ(discover.sent.size(), 3u);
    EXPECT_FALSE(discover.sent[1].cancelled());

    discover.sent[1].answer(reply("bird", {row("bird"), row("bird call")}));
    settle();
    // The late reply is stored under its own key, replacing the one-row entry, while the screen
    // stays with "frog", which has no rows yet.
    EXPECT_EQ(model->cache().at("bird").rows->size(), 2u);
    EXPECT_EQ(model->phase().kind, Kind::Loading);
    EXPECT_TRUE(model->rows().empty());

    model->retry();  // a second "frog" request, to fail after the prefix moved on
    model->setText("bird");
    model->submit();
    EXPECT_EQ(discover.sent.size(), 4u);  // "bird" came from the cache
    EXPECT_EQ(model->phase().kind, Kind::Loaded);
    EXPECT_EQ(model->rows().size(), 2u);
    EXPECT_TRUE(discover.sent[2].cancelled());  // the keyed "frog" load
    // The failure belongs to "frog", and "bird" is on show, so it must not turn a loaded screen
    // into a failed one.
    discover.sent[3].fail("URLError: offline");
    settle();
    EXPECT_EQ(model->phase().kind, Kind::Loaded);
}

// Both requests are for the same key, so the key alone cannot tell which reply is stale. The order
// of sending decides: once the second request has been answered, the first one's reply is dropped.
TEST_F(DiscoverModelTest, AnOlderReplyForTheSameKeyNeverReplacesANewerOne) {
    auto model = make();
    model->appear();
    model->setText("bird");
    model->submit();
    model->retry();
    discover.sent[1].answer(reply("bird", {row("new")}));
    settle();
    discover.sent[0].answer(reply("bird", {row("old")}));
    settle();
    ASSERT_EQ(model->rows().size(), 1u);
    EXPECT_EQ(model->rows()[0].term, "new");
}

TEST_F(DiscoverModelTest, TheTimeLimitShowsTheOfflineSentenceAndCancelsTheCall) {
    auto model = make();
    model->appear();
    model->setText("bird");
    model->submit();
    // The limit is 45 seconds from the submit. Stopping 1 ms short proves that the request is left
    // alone until then.
    timers.advance(44999ms);
    EXPECT_FALSE(discover.sent[0].cancelled());
    timers.advance(1ms);
    EXPECT_TRUE(discover.sent[0].cancelled());
    settle();
    EXPECT_EQ(model->phase().kind, Kind::Loading);  // reported once the request has wound up
    discover.sent[0].windUp();
    settle();
    EXPECT_EQ(model->phase(),
              DiscoverModel::Phase::failed(
                  "You're offline or Apple can't be reached. Check your connection and try again."));
    // The timeout sentence has to be one that isOffline recognises, so rewording either side alone
    // breaks this.
    EXPECT_TRUE(Discover::isOffline(model->phase().message));
}

TEST_F(DiscoverModelTest, AReplyInTimeStopsTheTimerAndAFailureKeepsTheCachedRows) {
    auto model = make();
    model->appear();
    model->setText("bird");
    model->submit();
    timers.advance(450ms);  // the pause ends, so only the race's timer is left
    EXPECT_EQ(timers.live(), 1u);
    discover.sent[0].answer(reply("bird", {row("bird")}));
    settle();
    // The time limit's timer is cancelled along with the reply; left running, it would still be
    // pending here.
    EXPECT_EQ(timers.live(), 0u);
    model->retry();
    discover.sent[1].fail("Feed failed: the App Store answered 503 for this storefront");
    settle();
    EXPECT_EQ(model->phase().kind, Kind::Failed);
    // No rule words this failure: the card shows it as it came.
    EXPECT_EQ(model->phase().message, "Feed failed: the App Store answered 503 for this storefront");
    // A failed retry changes the phase only. The row from the first reply stays available next to
    // the error.
    EXPECT_EQ(model->rows().size(), 1u);
}

TEST_F(DiscoverModelTest, ReloadKeepsOnlyTheEntryOnShowAndForcesItsRequest) {
    auto model = make();
    model->appear();
    // The first token only sets the baseline. Later calls count as a reload only when the value
    // differs from the last one seen.
    model->reloadTokenChanged(0);
    for (const char* prefix : {"frog", "bird"}) {
        model->setText(prefix);
        model->submit();
        discover.sent.back().answer(reply(prefix, {row(prefix)}));
        settle();
    }
    model->reloadTokenChanged(0);
    EXPECT_EQ(discover.sent.size(), 2u);  // the value it started with asks nothing
    model->reloadTokenChanged(1);
    ASSERT_EQ(discover.sent.size(), 3u);
    // The "frog" entry is dropped instead of asked for again, so going back to it would send a new
    // request. The entry on show survives until its forced reply replaces it.
    EXPECT_EQ(model->cache().count("frog"), 0u);
    EXPECT_EQ(model->phase().kind, Kind::Loading);
    EXPECT_EQ(model->rows().size(), 1u);  // still on show while asked again
    discover.sent[2].answer(reply("bird", {row("bird"), row("bird two")}));
    settle();
    EXPECT_EQ(model->rows().size(), 2u);

    // One letter is too short to search, so no entry is on show. The next reload then has nothing
    // to keep or to ask for: it empties the cache and leaves the model idle.
    model->setText("b");
    model->submit();
    model->reloadTokenChanged(2);
    EXPECT_TRUE(model->cache().empty());
    EXPECT_EQ(model->phase().kind, Kind::Idle);
    EXPECT_EQ(discover.sent.size(), 3u);
}

TEST_F(DiscoverModelTest, RepliesOnShowAreTickedAutomatically) {
    auto model = make();
    model->appear();
    model->setMinPop(20);
    model->setText("bird");
    model->submit();
    discover.sent[0].answer(reply("bird", {row("a", 25), row("b"), row("c", 5), row("d", 90, true)}));
    settle();
    // With the filter at 20, "a" passes with 25 and "b" because its popularity is unknown. "c" is
    // below the filter and "d" is already tracked.
    EXPECT_EQ(model->picked(), (std::set<std::string>{"a", "b"}));
    model->setPicked("a", false);
    // Picking afresh at this point would tick "a" again and add "c", undoing the user's choice.
    // Ticks are chosen when a reply arrives, not when the filter moves.
    model->setMinPop(0);  // no re-pick
    EXPECT_EQ(model->picked(), (std::set<std::string>{"b"}));
}

// The filter is inclusive, unknown popularity passes, and tracked rows are left out whatever their
// popularity.
TEST_F(DiscoverModelTest, AutoPickTakesUntrackedRowsAtOrAboveTheFilter) {
    struct Case {
        const char* name;
        DiscoverRow row;
        std::int64_t minPop;
        bool picked;
    };
    const Case cases[] = {
        {"popular enough", row("x", 25), 20, true},
        {"exactly at the filter", row("x", 20), 20, true},
        {"no popularity yet", row("x"), 20, true},
        {"below the filter", row("x", 5), 20, false},
        {"tracked", row("x", 90, true), 20, false},
        {"tracked without popularity", row("x", std::nullopt, true), 0, false},
        {"popularity 0 with no filter", row("x", 0), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Discover::autoPick({c.row}, c.minPop).count("x"), c.picked ? 1u : 0u);
    }
}

// Ranked terms come first, best rank leading, with at most three distinct ones of up to 22
// characters. If none qualifies, or the list command fails, the app's name is split into lower
// case words; "id" is dropped while the three letter "pro" stays.
TEST_F(DiscoverModelTest, SeedsComeFromRankedTermsOrTheAppName) {
    auto term = [](const std::string& text, std::optional<std::int64_t> rank) {
        TrackedTerm t;
        t.term = text;
        t.rank = rank;
        return t;
    };
    struct Case {
        const char* name;
        std::optional<std::vector<TrackedTerm>> terms;  // none: the list command fails
        std::string appName;
        std::vector<std::string> seeds;
    };
    // In the repeats case duplicates go before the limit of three is applied: cutting a1, a1, b2,
    // c3, d4 to three first would leave only two seeds. In the first case the unranked term is
    // skipped even though there is room for no more than the three ranked ones.
    const Case cases[] = {
        {"ranks 4, 1, 1 and unranked",
         std::vector<TrackedTerm>{term("four", 4), term("one a", 1), term("none", std::nullopt), term("one b", 1)},
         "Bird", {"one a", "one b", "four"}},
        {"23 characters never, 22 may",
         std::vector<TrackedTerm>{term("abcdefghijklmnopqrstuvw", 1), term("abcdefghijklmnopqrstuv", 2)}, "Bird",
         {"abcdefghijklmnopqrstuv"}},
        {"repeats give distinct seeds",
         std::vector<TrackedTerm>{term("a1", 1), term("a1", 2), term("b2", 3), term("c3", 4), term("d4", 5)}, "Bird",
         {"a1", "b2", "c3"}},
        {"no ranked term: the app's words", std::vector<TrackedTerm>{term("x", std::nullopt)}, "Bird Call ID Pro",
         {"bird", "call", "pro"}},
        {"the list fails", std::nullopt, "Bird Call ID Pro", {"bird", "call", "pro"}},
        {"punctuation stays with its word", std::nullopt, "Birds, Calls & more", {"birds,", "calls", "more"}},
        {"a repeated word once", std::nullopt, "Call call CALL Bird", {"call", "bird"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.sent.clear();
        auto model = make(std::nullopt, {}, c.appName);
        model->appear();
        ASSERT_EQ(list.sent.size(), 1u);
        EXPECT_EQ(list.sent[0].command, (Engine::Command{"list", "123", "us"}));
        if (c.terms)
            list.sent[0].answer(KWList{true, std::nullopt, std::nullopt, *c.terms, std::nullopt});
        else
            list.sent[0].fail("database is locked");
        settle();
        EXPECT_EQ(model->seeds(), c.seeds);
    }
}

TEST_F(DiscoverModelTest, TrackingSendsTheTickedRowsOnceAndReloads) {
    auto model = make();
    model->appear();
    model->setText("bird");
    model->submit();
    discover.sent[0].answer(reply("bird", {row("c"), row("a", 10, true), row("b"), row("d")}));
    settle();
    // The reply ticked "c", "b" and "d", since none of them is tracked. Unticking "d" leaves two
    // phrases to send.
    model->setPicked("d", false);
    model->setPicked("elsewhere", true);  // ticked under another prefix: ignored, stays ticked
    model->trackPicked();
    model->trackPicked();  // a double press
    ASSERT_EQ(track.sent.size(), 1u);
    // The phrases follow the order of the rows on show. Taken straight from the sorted set of
    // ticks, "b" would come before "c".
    EXPECT_EQ(track.sent[0].command, (Engine::Command{"track", "123", "us", "c", "b"}));
    EXPECT_EQ(model->track().kind, DiscoverModel::TrackState::Kind::Working);

    track.sent[0].answer(TrackOut{true, std::nullopt, 2});
    settle();
    EXPECT_EQ(model->track(), (DiscoverModel::TrackState{DiscoverModel::TrackState::Kind::Done, 2, {}}));
    // Success clears the ticks that were sent and leaves the others, including one not among the
    // rows on show.
    EXPECT_EQ(model->picked(), (std::set<std::string>{"elsewhere"}));
    ASSERT_EQ(discover.sent.size(), 2u);  // the forced reload
    discover.sent[1].answer(reply("bird", {row("c", std::nullopt, true), row("a", 10, true), row("b", 3, true), row("d")}));
    settle();
    // The reload after this board's own tracking picks from scratch: "d" is untracked in the new
    // reply and is ticked again, and "elsewhere" is gone. Reloads caused by other boards keep the
    // ticks instead.
    EXPECT_EQ(model->picked(), (std::set<std::string>{"d"}));
}

// Another board's writes reach the replies kept here without undoing the
// user's ticks: a track or an untrack naming its phrases is followed without
// asking again; ranks, notes and tags are not shown here; any other change of
// what is tracked asks again for the reply on show only.
TEST_F(DiscoverModelTest, WritesElsewhereAreFollowedWithoutUndoingTheTicks) {
    auto model = make();
    model->appear();
    // A write before any reply is on show asks nothing.
    ASSERT_TRUE(FeedTest::write(runner, {"untrack", "123", "us", "a"}));
    EXPECT_TRUE(discover.sent.empty());
    // Fills the cache with two replies that both contain "a", leaving "bird" on show. This lets
    // the cases tell whether a write reaches a reply that is not visible.
    for (const char* prefix : {"frog", "bird"}) {
        model->setText(prefix);
        model->submit();
        discover.sent.back().answer(reply(prefix, {row("a", 10, true), row(prefix), row(std::string(prefix) + "s")}));
        settle();
    }
    ASSERT_EQ(discover.sent.size(), 2u);
    ASSERT_EQ(model->picked(), (std::set<std::string>{"bird", "birds"}));
    // Serves as a marker: "birds" would be ticked by any fresh automatic pick, so its absence
    // shows that the user's ticks were kept.
    model->setPicked("birds", false);
    const std::set<std::string> ticks{"bird"};
    auto trackedIn = [&](const std::string& key, const std::string& term) {
        for (const DiscoverRow& r : model->cache().at(key).rows.value())
            if (r.term == term) return r.tracked;
        ADD_FAILURE() << term << " not in " << key;
        return false;
    };

    struct Case {
        const char* name;
        std::function<void()> write;
        bool aTracked, birdsTracked;
    };
    // The cases run in sequence on one model and build on each other, so their order matters.
    // After the matching untrack "a" stays untracked in all later rows, and "birds" stays tracked
    // once it has been tracked. The typed " Birds" and "US" must match the cached "birds" and
    // "us", so both sides are compared in a normalised form.
    const Case cases[] = {
        {"another country's untrack", [&] { FeedTest::write(runner, {"untrack", "123", "de", "a"}); }, true, false},
        {"another app's untrack", [&] { FeedTest::write(runner, {"untrack", "9", "us", "a"}); }, true, false},
        {"a read", [&] { FeedTest::write(runner, {"list", "123", "us"}); }, true, false},
        {"the keywords board untracks a", [&] { FeedTest::write(runner, {"untrack", "123", "us", "a"}); }, false, false},
        {"and tracks birds, typed its own way", [&] { FeedTest::write(runner, {"track", "123", "US", " Birds"}); },
         false, true},
        {"a rank check lands", [&] {
             runner.changes().mark(DataChange{"123", "us", DataChange::Kind::ranks});
             settle();
         }, false, true},
        {"a note", [&] { FeedTest::write(runner, {"note", "123", "us", "birds", "hello"}); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        settle();
        EXPECT_EQ(discover.sent.size(), 2u) << "asked again";
        EXPECT_EQ(model->picked(), ticks);
        EXPECT_EQ(trackedIn("bird", "a"), c.aTracked);
        // The cached "frog" reply is updated too, though it is not on show; otherwise returning to
        // it would bring back the old mark without a request.
        EXPECT_EQ(trackedIn("frog", "a"), c.aTracked);
        EXPECT_EQ(trackedIn("bird", "birds"), c.birdsTracked);
    }
    EXPECT_EQ(model->cache().size(), 2u);

    // A change that does not say which phrases (an import) asks again for
    // the reply on show, drops the other, and keeps the ticks.
    runner.changes().mark(DataChange{});
    settle();
    ASSERT_EQ(discover.sent.size(), 3u);
    EXPECT_EQ(discover.sent[2].command, (Engine::Command{"discover", "123", "us", "bird"}));
    EXPECT_EQ(model->cache().count("frog"), 0u);
    discover.sent[2].answer(reply("bird", {row("a", 10), row("bird"), row("birds")}));
    settle();
    EXPECT_FALSE(model->rows().front().tracked);
    // All three rows are untracked now, so a fresh pick would have ticked "a" and "birds" as well.
    EXPECT_EQ(model->picked(), ticks);

    // This board's own track: the change it made waits for the reload it makes itself.
    model->trackPicked();
    ASSERT_EQ(track.sent.size(), 1u);
    ASSERT_TRUE(FeedTest::write(runner, {"track", "123", "us", "bird"}));
    // While the track request is open, the model holds back from reacting to the change. Its
    // answer then triggers the reload, so the count goes from 3 to 4 and not to 5.
    EXPECT_EQ(discover.sent.size(), 3u);
    track.sent[0].answer(TrackOut{true, std::nullopt, 1});
    settle();
    EXPECT_EQ(discover.sent.size(), 4u);
}

TEST_F(DiscoverModelTest, AFailedTrackingKeepsTheTicksAndNothingTickedSendsNothing) {
    auto model = make();
    model->appear();
    model->setText("bird");
    model->submit();
    discover.sent[0].answer(reply("bird", {row("a"), row("b")}));
    settle();
    // A request that throws and a reply that says ok is false end the same way: one fixed
    // sentence, the ticks intact for another try, and no reload. The original error text is not
    // what the user sees.
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "ok false" : "a failure");
        track.sent.clear();
        model->trackPicked();
        ASSERT_EQ(track.sent.size(), 1u);
        if (refused)
            track.sent[0].answer(TrackOut{false, "no", std::nullopt});
        else
            track.sent[0].fail("Add this app first.");
        settle();
        EXPECT_EQ(model->track(), (DiscoverModel::TrackState{DiscoverModel::TrackState::Kind::Failed, 0,
                                                             "Couldn't save these keywords. Try again."}));
        EXPECT_EQ(model->picked(), (std::set<std::string>{"a", "b"}));
        EXPECT_EQ(discover.sent.size(), 1u);
    }
    model->setPicked("a", false);
    model->setPicked("b", false);
    track.sent.clear();
    model->trackPicked();
    EXPECT_TRUE(track.sent.empty());
    // Pressing with nothing ticked returns before the state is touched, so the earlier failure is
    // still shown.
    EXPECT_EQ(model->track().kind, DiscoverModel::TrackState::Kind::Failed);
}

// Appearing is enough to start this search, with no pause and no submit. The word after the first
// "--prefix" is used, trimmed and lower cased like typed text, and a later one is ignored. A flag
// with nothing after it counts as absent, and the field then takes the focus.
TEST_F(DiscoverModelTest, ThePrefixArgumentSearchesAtOnceOrLeavesTheFocus) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<Engine::Command> sent;
        bool focused;
    };
    const Case cases[] = {
        {"a phrase follows", {"ostralyn", "--prefix", "Bird Call", "--prefix", "frog"},
         {{"discover", "123", "us", "bird call"}}, false},
        {"the last argument", {"ostralyn", "--prefix"}, {}, true},
        {"none", {"ostralyn"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        discover.sent.clear();
        auto model = make(std::nullopt, c.arguments);
        model->appear();
        std::vector<Engine::Command> sent;
        for (const auto& pending : discover.sent) sent.push_back(pending.command);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(model->fieldFocused(), c.focused);
    }
}

// Tries each way a request could start: the prefix argument, a changed reload token, typing
// followed by more than the 450 ms pause, submit and retry. None may reach the queues, and even
// the seed list that appear() usually asks for stays unsent.
TEST_F(DiscoverModelTest, APresetFreezesTheScreen) {
    auto model = make(DiscoverModel::Preset::sample("full"), {"ostralyn", "--prefix", "frog"});
    model->appear();
    model->reloadTokenChanged(0);
    model->reloadTokenChanged(1);
    model->setText("frog");
    timers.advance(1000ms);
    model->submit();
    model->retry();
    settle();
    EXPECT_TRUE(discover.sent.empty());
    EXPECT_TRUE(list.sent.empty());
    EXPECT_EQ(model->phase().kind, Kind::Loaded);
}

// A preset sets the state in the constructor, so nothing here calls appear() or settle(). Keys are
// matched exactly: "Empty" and the misspelt "emtpy" fall back to the full ten row sample rather
// than failing.
TEST_F(DiscoverModelTest, SamplePresetsGiveTheirStates) {
    struct Case {
        std::string key;
        std::string text;
        Kind phase;
        std::size_t rows;
        std::set<std::string> picked;
        std::size_t seeds;
        bool noPopularity;
    };
    const std::string untracked = "bird call app \u2013 songs of uk birds";
    const Case cases[] = {
        {"empty", "", Kind::Idle, 0, {}, 3, false},
        {"loading", "bird ca", Kind::Loading, 0, {}, 0, false},
        {"error", "bird call", Kind::Failed, 0, {}, 0, false},
        {"failed", "bird call", Kind::Failed, 0, {}, 0, false},
        {"noads", "bird call", Kind::Loaded, 4, {}, 0, true},
        {"default", "bird call", Kind::Loaded, 10, {untracked}, 0, false},
        {"Empty", "bird call", Kind::Loaded, 10, {untracked}, 0, false},
        {"emtpy", "bird call", Kind::Loaded, 10, {untracked}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto model = make(DiscoverModel::Preset::sample(c.key));
        EXPECT_EQ(model->text(), c.text);
        EXPECT_EQ(model->prefix(), c.text);
        EXPECT_EQ(model->phase().kind, c.phase);
        EXPECT_EQ(model->rows().size(), c.rows);
        EXPECT_EQ(model->picked(), c.picked);
        EXPECT_EQ(model->seeds().size(), c.seeds);
        EXPECT_EQ(model->noPopularity(), c.noPopularity);
    }
    // The two failing presets agree in all the columns above and differ only in their message,
    // which decides whether the failure counts as being offline.
    EXPECT_TRUE(Discover::isOffline(DiscoverModel::Preset::sample("error").phase.message));
    EXPECT_FALSE(Discover::isOffline(DiscoverModel::Preset::sample("failed").phase.message));
}

}  // namespace
