/*
 * Checks how the today screen picks its state from a preset, a failure and a feed, and how
 * TodayModel moves between states as its loads finish. The first tests call plain functions and
 * the built-in sample. The model tests put a FeedRunner over GatedProducer, which holds each
 * request until the test releases an answer for its arrival number. Since requests and outcomes
 * come asynchronously, a test spins until the expected one has shown up before it takes the next
 * step.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "boards/today/TodayState.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedFailure.h"
#include "feeds/FeedRunner.h"
#include "feeds/FixtureProducer.h"
#include "support/EventLoop.h"

namespace {

// Takes the first entries of the sample, so events may be at most 7 and apps at most 4; more would
// read past the end. With 0 the lists are present but empty, which differs from a feed lacking the
// keys.
TodayFeed withCounts(int events, int apps) {
    TodayFeed feed;
    feed.ok = true;
    TodayFeed sample = TodaySample::feed(false);
    feed.events = std::vector<TodayEvent>(sample.events->begin(), sample.events->begin() + events);
    feed.apps = std::vector<TodayApp>(sample.apps->begin(), sample.apps->begin() + apps);
    return feed;
}

TEST(TodayState, PresetThenFailureThenFeed) {
    using K = TodayState::Kind;
    struct Case {
        const char* name;
        std::optional<TodayState> preset;
        std::optional<std::string> failed;
        std::optional<TodayFeed> feed;
        K kind;
        std::string message;
    };
    TodayFeed held = withCounts(1, 1);
    // The order of precedence is preset, failure, feed, then loading. A preset hides even a
    // failure, and a failure hides a feed that is still held.
    const Case cases[] = {
        {"nothing yet", std::nullopt, std::nullopt, std::nullopt, K::loading, ""},
        {"feed", std::nullopt, std::nullopt, held, K::loaded, ""},
        {"failure over an older feed", std::nullopt, "boom", held, K::failed, "boom"},
        {"failure without a feed", std::nullopt, "boom", std::nullopt, K::failed, "boom"},
        {"loading preset over a feed", TodayState::loading(), std::nullopt, held, K::loading, ""},
        {"failed preset", TodayState::failed("preset"), "boom", held, K::failed, "preset"},
        {"loaded preset over a failure", TodayState::loaded(withCounts(0, 0)), "boom", std::nullopt, K::loaded, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TodayState state = todayState(c.preset, c.failed, c.feed);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_EQ(state.message, c.message);
    }
}

TEST(TodayState, ContentUnderThePulse) {
    struct Case {
        const char* name;
        TodayFeed feed;
        bool failed;
        TodayContent expected;
    };
    TodayFeed absent;
    absent.ok = true;
    // A failure wins over cards that are held. Otherwise one entry in either list is enough for
    // cards, and an absent list counts like an empty one.
    const Case cases[] = {
        {"neither", withCounts(0, 0), false, TodayContent::empty},
        {"absent keys count as empty", absent, false, TodayContent::empty},
        {"apps only", withCounts(0, 2), false, TodayContent::cards},
        {"events only", withCounts(3, 0), false, TodayContent::cards},
        {"both", withCounts(3, 2), false, TodayContent::cards},
        {"failed with cards held", withCounts(3, 2), true, TodayContent::error},
        {"failed with nothing", withCounts(0, 0), true, TodayContent::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(todayContent(c.feed, c.failed), c.expected);
    }
}

TEST(TodayState, SlugsChooseTheState) {
    using K = TodayState::Kind;
    struct Case {
        std::string slug;
        K kind;
        std::size_t events, apps;
        std::string message;
    };
    // Three slugs select special states, and matching heeds case: "Empty" gives the full sample,
    // just as "sample" does.
    const Case cases[] = {
        {"empty", K::loaded, 0, 0, ""},
        {"loading", K::loading, 0, 0, ""},
        {"error", K::failed, 0, 0, "today.py exited with status 1: no such table: ranks"},
        {"sample", K::loaded, 7, 4, ""},
        {"Empty", K::loaded, 7, 4, ""},
        {"", K::loaded, 7, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        TodayState state = TodaySample::state(c.slug);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_EQ(state.message, c.message);
        // Loading and failed states carry no feed worth comparing, so the counts in those rows are
        // not read.
        if (c.kind != K::loaded) continue;
        EXPECT_TRUE(state.feed.ok);
        EXPECT_EQ(state.feed.day, "2026-11-17");
        EXPECT_EQ(state.feed.events.value().size(), c.events);
        EXPECT_EQ(state.feed.apps.value().size(), c.apps);
    }
}

TEST(TodayState, SampleHoldsTheFixedOverview) {
    TodayFeed feed = TodaySample::feed(false);
    const auto& apps = *feed.apps;
    // Stops before the indexing below could run past a shorter list.
    ASSERT_EQ(apps.size(), 4u);
    EXPECT_EQ(apps[0].slug, "sample app a");
    // revComplete is an optional, and an unset one does not equal false, so this also proves that
    // the flag is present. The same holds for rankTracked in the loop at the end.
    EXPECT_EQ(apps[1].revComplete, false);
    EXPECT_EQ(apps[2].rev, std::nullopt);
    EXPECT_EQ(apps[2].newRatings, std::nullopt);
    EXPECT_EQ(apps[3].stars, std::nullopt);
    EXPECT_EQ(apps[3].spend, std::nullopt);
    for (const TodayApp& a : apps) {
        SCOPED_TRACE(a.appId);
        EXPECT_EQ(a.rankDay, "2026-11-17");
        EXPECT_EQ(a.since, "2026-11-10");
    }
    const auto& events = *feed.events;
    ASSERT_EQ(events.size(), 7u);
    EXPECT_DOUBLE_EQ(events[2].roas.value(), 1.4608076009501187);
    EXPECT_DOUBLE_EQ(events[4].roas.value(), 0.38863636363636367);
    EXPECT_EQ(events[6].roas, std::nullopt);
    EXPECT_EQ(events[3].from, std::nullopt);
    const bool tracked[] = {false, false, true, false, true, false, false};
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(events[i].id());
        EXPECT_EQ(events[i].rankTracked, tracked[i]);
    }
}

TEST(TodayState, ErrorCauseNamesAMissingProducer) {
    struct Case {
        std::string message;
        std::string expected;
    };
    const std::string database =
        "The rank database couldn't be read. The counters above still work; the keyword and app cards need it.";
    // The producer sentence is recognised by how the message begins, whichever feed it names. The
    // same words later in a message do not count, so the last row gets the database text.
    const Case cases[] = {
        {"No feed producer is set up for the today feed.", "No feed producer is set up for the daily overview."},
        {"No feed producer is set up for the today.py feed.", "No feed producer is set up for the daily overview."},
        {"today.py exited with status 1: no such table: ranks", database},
        {"", database},
        {"the reply said: No feed producer is set up", database},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(todayErrorCause(c.message), c.expected);
    }
}

// Answers the today feed in the order the test releases the requests.
class GatedProducer : public FeedProducer {
public:
    // Numbers requests from 0 as they arrive and holds the calling thread until its number is
    // released or the gate closes. Waiting gives up the mutex, so several requests can be held at
    // once. A released answer counts even after closing; without one, closing ends the call with a
    // failure. An answer starting with "fail:" is thrown as a failure with the rest as its
    // message. The arguments are ignored, cancellation included, so a superseded request stays
    // held too.
    std::string produce(const std::string&, const Engine::Command&, const Cancelled&) override {
        std::unique_lock guard(lock_);
        int mine = arrived_++;
        wake_.notify_all();
        wake_.wait(guard, [&] { return released_.count(mine) > 0 || closed_; });
        if (!released_.count(mine)) throw Feed::Failure("the test has ended");
        const std::string& answer = released_[mine];
        if (answer.rfind("fail:", 0) == 0) throw Feed::Failure(answer.substr(5));
        return answer;
    }
    // May be called before the request arrives: the answer waits in the map, and the predicate
    // finds it at once.
    void release(int request, std::string answer) {
        std::lock_guard guard(lock_);
        released_[request] = std::move(answer);
        wake_.notify_all();
    }
    int arrived() {
        std::lock_guard guard(lock_);
        return arrived_;
    }
    // Lets every held request go, so a failed test ends instead of hanging
    // on the runner's pool.
    void close() {
        std::lock_guard guard(lock_);
        closed_ = true;
        wake_.notify_all();
    }

private:
    // Guards the fields below, which the test thread and the threads running produce share.
    std::mutex lock_;
    std::condition_variable wake_;
    std::map<int, std::string> released_;
    int arrived_ = 0;
    bool closed_ = false;
};

// One answer has apps and no events, the next events and no apps, so a test can tell from the
// lists present which answer the model holds.
const char* kOneApp =
    R"({"ok":true,"day":"2026-11-17","apps":[{"app_id":"1","slug":"a","name":"A","cc":"us","top10":1,"tracked":2}]})";
const char* kTwoEvents =
    R"({"ok":true,"events":[{"kind":"rank","app":"A","app_id":"1","cc":"us","term":"x"},)"
    R"({"kind":"ads","app":"A","app_id":"1","cc":"us","term":"y"}]})";

struct TodayModelTest : ::testing::Test {
    void SetUp() override { TestKit::coreApplication("today_model_tests"); }
    // A destructor body runs before the members are destroyed, so held requests are let go while
    // the runner still exists.
    ~TodayModelTest() override { producer->close(); }
    std::shared_ptr<GatedProducer> producer = std::make_shared<GatedProducer>();
    FeedErrors ring;
    // Declared after producer and ring because it is built from them. The engine function throws,
    // so an answer can come only from the producer.
    FeedRunner runner{[](const Engine::Command&) -> std::string { throw Engine::Failure("no engine here"); },
                      producer, ring};
    std::vector<std::string> notes;
    TodayModel::Deps deps() {
        return {&runner, [this](const std::string& line) { notes.push_back(line); }};
    }
};

TEST_F(TodayModelTest, LoadsOnceShownAndReloadsOnEachNewToken) {
    TodayModel model(std::nullopt, deps());
    model.reloadTokenChanged(5);  // the window's first token asks for nothing
    EXPECT_EQ(model.state().kind, TodayState::Kind::loading);
    model.shown();
    // A second shown must not load again; the count of 2 arrivals at the end, one of them the
    // reload, confirms it.
    model.shown();
    ASSERT_TRUE(TestKit::spinUntil([&] { return producer->arrived() == 1; }));
    producer->release(0, kOneApp);
    ASSERT_TRUE(TestKit::spinUntil([&] { return model.feed().has_value(); }));
    EXPECT_EQ(model.state().kind, TodayState::Kind::loaded);
    EXPECT_EQ(model.state().feed.apps->size(), 1u);

    model.reloadTokenChanged(5);
    // tick counts reloads and not the first load: it is still 0 after that load and a repeated
    // token, and turns 1 with the new token.
    EXPECT_EQ(model.tick(), 0);
    model.reloadTokenChanged(6);
    EXPECT_EQ(model.tick(), 1);
    ASSERT_TRUE(TestKit::spinUntil([&] { return producer->arrived() == 2; }));
    // The reload keeps the cards on screen until its answer comes.
    EXPECT_EQ(model.state().kind, TodayState::Kind::loaded);
    producer->release(1, "fail:today.py exited with status 1: no such table: ranks");
    ASSERT_TRUE(TestKit::spinUntil([&] { return model.failed().has_value(); }));
    // A failed reload shows the error although the older feed is held.
    EXPECT_EQ(model.state().kind, TodayState::Kind::failed);
    EXPECT_TRUE(model.feed().has_value());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "today: today.py exited with status 1: no such table: ranks");
    EXPECT_EQ(producer->arrived(), 2);
}

TEST_F(TodayModelTest, RetryShowsTheSkeletonAtOnce) {
    TodayModel model(std::nullopt, deps());
    model.shown();
    ASSERT_TRUE(TestKit::spinUntil([&] { return producer->arrived() == 1; }));
    // A reply that arrives intact but says ok false is a failure too, and its error text becomes
    // the message.
    producer->release(0, R"({"ok":false,"error":"no such table: ranks"})");
    ASSERT_TRUE(TestKit::spinUntil([&] { return model.failed().has_value(); }));
    EXPECT_EQ(model.state().message, "no such table: ranks");
    EXPECT_EQ(notes, std::vector<std::string>{"today: no such table: ranks"});

    model.retry();
    // Checked before the event loop runs again: retry itself clears the failure, and with no feed
    // held the state falls back to loading.
    EXPECT_EQ(model.state().kind, TodayState::Kind::loading);
    EXPECT_EQ(model.tick(), 1);
    ASSERT_TRUE(TestKit::spinUntil([&] { return producer->arrived() == 2; }));
    producer->release(1, kTwoEvents);
    ASSERT_TRUE(TestKit::spinUntil([&] { return model.feed().has_value(); }));
    EXPECT_EQ(model.state().kind, TodayState::Kind::loaded);
    EXPECT_EQ(model.state().feed.events->size(), 2u);
    EXPECT_FALSE(model.state().feed.apps.has_value());
}

TEST_F(TodayModelTest, AnOlderAnswerIsDropped) {
    TodayModel model(std::nullopt, deps());
    model.reloadTokenChanged(0);
    model.shown();
    // The producer numbers requests as they reach it: the first must be in
    // before the second is sent, or the two threads may swap numbers.
    ASSERT_TRUE(TestKit::spinUntil([&] { return producer->arrived() == 1; }));
    model.reloadTokenChanged(1);
    ASSERT_TRUE(TestKit::spinUntil([&] { return producer->arrived() == 2; }));
    // The newer request is answered first, while the older one is still held.
    producer->release(1, kTwoEvents);
    ASSERT_TRUE(TestKit::spinUntil([&] { return model.feed().has_value(); }));
    producer->release(0, "fail:stale");
    // The runner records the stale failure in ring although the model must ignore it, which shows
    // that the failure has got through the runner.
    ASSERT_TRUE(TestKit::spinUntil([&] { return ring.lines().size() == 1; }));
    // One more load answered after the stale failure, so its outcome has
    // been handed over before this one's.
    model.reloadTokenChanged(2);
    ASSERT_TRUE(TestKit::spinUntil([&] { return producer->arrived() == 3; }));
    producer->release(2, kOneApp);
    // feed() still holds kTwoEvents, which has no apps, so apps turning up marks the arrival of
    // the third answer. Had the stale failure been accepted, it would have left a note by now.
    ASSERT_TRUE(TestKit::spinUntil([&] { return model.feed()->apps.has_value(); }));
    EXPECT_FALSE(model.failed().has_value());
    EXPECT_TRUE(notes.empty());
}

TEST_F(TodayModelTest, APresetNeverLoads) {
    TodayModel model(TodaySample::state("error"), deps());
    // Each of these calls would start a load in a model without a preset.
    model.shown();
    model.reloadTokenChanged(1);
    model.reloadTokenChanged(2);
    model.retry();
    EXPECT_EQ(model.state().kind, TodayState::Kind::failed);
    EXPECT_EQ(model.state().message, "today.py exited with status 1: no such table: ranks");
    QCoreApplication::processEvents();
    EXPECT_EQ(producer->arrived(), 0);
}

TEST_F(TodayModelTest, NoProducerFailsWithItsSentence) {
    // Declared before the model, which keeps a pointer to it and so must be destroyed first.
    FeedRunner bare([](const Engine::Command&) -> std::string { throw Engine::Failure("no engine here"); }, nullptr,
                    ring);
    TodayModel model(std::nullopt, {&bare, [this](const std::string& line) { notes.push_back(line); }});
    model.shown();
    ASSERT_TRUE(TestKit::spinUntil([&] { return model.failed().has_value(); }));
    // Ties the runner's real message to the beginning that todayErrorCause looks for; if the two
    // wordings drift apart, the database text comes back and this fails.
    EXPECT_EQ(todayErrorCause(*model.failed()), "No feed producer is set up for the daily overview.");
}

}  // namespace
