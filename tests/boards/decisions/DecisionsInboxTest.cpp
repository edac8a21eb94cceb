/*
 * Drives a DecisionsInbox through a FeedRunner while the test holds back each reply, so its state
 * can be checked before, during and after a decide. A decide passes from the inbox to the runner
 * and into produce(), which blocks on another thread until the test answers that request by
 * number. The test then spins until the inbox has taken in the reply. Numbers start at 0 and run
 * on for the life of one producer, so a test that builds several inboxes must keep counting across
 * them.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "boards/decisions/DecisionsInbox.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedFailure.h"
#include "feeds/FeedRecord.h"
#include "feeds/FeedRunner.h"
#include "support/EventLoop.h"

namespace {

// Holds each decide request until the test answers it; "fail:" throws.
class HeldProducer : public FeedProducer {
public:
    std::string produce(const std::string& script, const Engine::Command& args, const Cancelled&) override {
        std::unique_lock guard(lock_);
        // The number is taken and the request stored under one lock, so two calls cannot share a
        // number and requests_[n] is the text of request n.
        int mine = int(requests_.size());
        requests_.push_back(script + " " + join(args));
        wake_.notify_all();
        // notify_all wakes each waiter, and the predicate sends those whose own number is still
        // unanswered back to sleep. An answer stored before the request arrives is found here
        // without waiting.
        wake_.wait(guard, [&] { return closed_ || answers_.count(mine) > 0; });
        // Looking for the answer rather than at closed_ means a request that was answered before
        // close() still returns its reply.
        if (!answers_.count(mine)) throw Feed::Failure("never answered");
        std::string answer = answers_[mine];
        // The prefix is five characters long, so "fail:unknown id" throws a failure with the
        // message "unknown id".
        if (answer.rfind("fail:", 0) == 0) throw Feed::Failure(answer.substr(5));
        return answer;
    }
    void answer(int request, std::string bytes) {
        std::lock_guard guard(lock_);
        answers_[request] = std::move(bytes);
        wake_.notify_all();
    }
    // Ends every request still waiting, so a test that fails never hangs.
    void close() {
        std::lock_guard guard(lock_);
        closed_ = true;
        wake_.notify_all();
    }
    // Returns a copy made under the lock, because the runner's thread may append while the test is
    // reading.
    std::vector<std::string> requests() {
        std::lock_guard guard(lock_);
        return requests_;
    }

private:
    static std::string join(const Engine::Command& args) {
        std::string out;
        // The separator goes in front of each argument except the first: {"decide", "b", "later"}
        // becomes "decide b later".
        for (const auto& a : args) out += (out.empty() ? "" : " ") + a;
        return out;
    }
    std::mutex lock_;
    std::condition_variable wake_;
    std::map<int, std::string> answers_;
    std::vector<std::string> requests_;
    bool closed_ = false;
};

// Six items of mixed kinds, ages and proposers, and two decided rows.
const char* kFeed = R"({"ok":true,"items":[
 {"id":"a","src":"s","from":"growth","app":"one","kind":"money","title":"A","date":"2026-11-01","age":3,
  "prediction":{"choice":"approve","n":3,"of":4,"because":"cheap"}},
 {"id":"b","src":"s","from":"rule","app":"two","kind":"dead","title":"B","date":"2026-11-01","age":14},
 {"id":"c","src":"s","app":"one","kind":"fix","title":"C","date":"2026-11-01","age":15,
  "prediction":{"choice":"dismiss-now","n":1,"of":1,"because":"same"}},
 {"id":"d","src":"s","from":"growth","app":"portfolio","kind":"grow","title":"D","date":"2026-11-01","age":40},
 {"id":"e","src":"s","from":"","app":"two","kind":"keep","title":"E","date":"2026-11-01"},
 {"id":"f","src":"s","from":"growth","app":"one","kind":"money","title":"F","date":"2026-11-01","age":0,
  "prediction":{"choice":"later","n":2,"of":5,"because":"busy"}}],
 "decided":[{"at":"2026-11-10T09:00","id":"z","choice":"approve","title":"Z","read_on":"2026-11-17"},
            {"at":"2026-11-09T09:00","id":"y","choice":"approve","title":"Y","read_on":"2026-11-16"},
            {"at":"2026-11-08","id":"x","choice":"later","title":"X"}]})";

DecisionsFeed fixture(const char* bytes = kFeed) {
    return FeedRecord::decodeJson<DecisionsFeed>(bytes);
}

std::vector<std::string> ids(const std::vector<const DecisionItem*>& list) {
    std::vector<std::string> out;
    for (const DecisionItem* item : list) out.push_back(item->id);
    return out;
}

struct DecisionsInboxTest : ::testing::Test {
    void SetUp() override { TestKit::coreApplication("decisions_model_tests"); }
    // Runs before the fixture's members are destroyed, so a produce() call that is still blocked
    // can end before the runner goes away.
    void TearDown() override { producer->close(); }
    std::shared_ptr<HeldProducer> producer = std::make_shared<HeldProducer>();
    FeedErrors ring;
    // Members are built in this order and destroyed in reverse: the runner needs the producer and
    // the ring, and the inbox keeps the runner's address. The engine function throws, so a test
    // that reached the engine would see a failure instead of data.
    FeedRunner runner{[](const Engine::Command&) -> std::string { throw Engine::Failure("no engine here"); },
                      producer, ring};
    int reloads = 0;
    DecisionsInbox inbox{fixture(), {&runner, [this] { ++reloads; }}};

    // Turns a null current item into text, so an empty table can be compared like any other case.
    std::string current() { return inbox.current() ? inbox.current()->id : "<none>"; }
    // Waits until the request numbered `request` has reached the producer.
    void awaitRequest(int request) {
        // Numbers start at 0, so request 0 has arrived once the list holds one entry. A timeout
        // here ends this helper alone; the calling test carries on with the failure recorded.
        ASSERT_TRUE(TestKit::spinUntil([&] { return int(producer->requests().size()) > request; }));
    }
};

TEST_F(DecisionsInboxTest, FiltersAndProposerNarrowTheTable) {
    using F = DecisionsFilter;
    struct Case {
        const char* name;
        F filter;
        // Absent means that no proposer is clicked. An empty string is a real choice, the group of
        // items with no proposer.
        std::optional<std::string> source;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"for you", F::forYou, std::nullopt, {"a", "b", "c", "d", "e", "f"}},
        {"money", F::money, std::nullopt, {"a", "f"}},
        {"deadlines", F::dead, std::nullopt, {"b"}},
        {"opportunities: an unknown kind is not one", F::opp, std::nullopt, {}},
        {"stale: 14 no, 15 yes, no age no", F::stale, std::nullopt, {"c", "d"}},
        {"decided shows every waiting item", F::decided, std::nullopt, {"a", "b", "c", "d", "e", "f"}},
        {"growth", F::forYou, "growth", {"a", "d", "f"}},
        {"the unknown proposer: absent or empty", F::forYou, "", {"c", "e"}},
        {"rule", F::forYou, "rule", {"b"}},
    };
    // The cases share one inbox. The filter is chosen before the proposer because choosing a
    // filter clears the proposer; the other order would test the filter alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inbox.chooseFilter(c.filter);
        if (c.source) inbox.chooseSource(*c.source);
        EXPECT_EQ(ids(inbox.shown()), c.shown);
        if (c.source) inbox.chooseSource(*c.source);  // the second click clears it
        EXPECT_FALSE(inbox.source().has_value());
    }
}

TEST_F(DecisionsInboxTest, ProposerResetsTheFilterAndFilterClearsProposer) {
    inbox.chooseFilter(DecisionsFilter::money);
    inbox.select("f");
    inbox.chooseSource("rule");
    EXPECT_EQ(inbox.view(), DecisionsFilter::forYou);
    EXPECT_EQ(inbox.source(), "rule");
    EXPECT_FALSE(inbox.sel().has_value());
    // The second click clears the proposer but does not bring back the money filter that was set
    // before the first click.
    inbox.chooseSource("rule");
    EXPECT_EQ(inbox.view(), DecisionsFilter::forYou);
    EXPECT_FALSE(inbox.source().has_value());
    inbox.chooseSource("growth");
    // If growth were still chosen, stale would show d alone, since c has no proposer. Seeing both
    // c and d proves that the proposer is gone.
    inbox.chooseFilter(DecisionsFilter::stale);
    EXPECT_FALSE(inbox.source().has_value());
    EXPECT_EQ(ids(inbox.shown()), (std::vector<std::string>{"c", "d"}));
}

TEST_F(DecisionsInboxTest, CurrentFallsBackAndStepClamps) {
    struct Case {
        const char* name;
        DecisionsFilter filter;
        std::optional<std::string> select;
        std::vector<int> steps;
        std::string before, after;
    };
    using F = DecisionsFilter;
    const Case cases[] = {
        {"no selection is the first", F::forYou, std::nullopt, {}, "a", "a"},
        {"down from the first", F::forYou, std::nullopt, {1}, "a", "b"},
        {"up on the first stays", F::forYou, std::nullopt, {-1}, "a", "a"},
        {"down past the end stays on the last", F::forYou, "e", {1, 1, 1}, "e", "f"},
        {"a big jump clamps", F::forYou, "b", {-9}, "b", "a"},
        {"a filtered-out selection falls back, then down is the second", F::money, "b", {1}, "a", "f"},
        {"stale", F::stale, "d", {-1}, "d", "c"},
        {"nothing shown: nothing moves", F::opp, std::nullopt, {1, -1}, "<none>", "<none>"},
    };
    // The cases share one inbox and rely on chooseFilter dropping the old selection, even when the
    // filter stays the same. The second case ends on b, yet the third must start from a.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inbox.chooseFilter(c.filter);
        if (c.select) inbox.select(*c.select);
        EXPECT_EQ(current(), c.before);
        // A step is a signed distance from the current row, not from the stored selection. Under
        // money the hidden b falls back to a at index 0, so a step of 1 lands on f.
        for (int d : c.steps) inbox.step(d);
        EXPECT_EQ(current(), c.after);
    }
    inbox.chooseFilter(F::opp);
    inbox.step(1);
    EXPECT_FALSE(inbox.sel().has_value());
}

TEST_F(DecisionsInboxTest, CountsGroupsAndLargestAge) {
    using F = DecisionsFilter;
    // Decided counts the three decided rows, although shown() under that filter lists the six
    // waiting items.
    const std::pair<F, int> counts[] = {{F::forYou, 6}, {F::money, 2}, {F::dead, 1}, {F::opp, 0},
                                        {F::fix, 1},    {F::keep, 1},  {F::stale, 2}, {F::decided, 3}};
    // The counts follow the items, never the filter or the proposer.
    inbox.chooseSource("rule");
    for (auto [filter, n] : counts) {
        SCOPED_TRACE(DecisionRules::filterLabel(filter));
        EXPECT_EQ(inbox.filterCount(filter), n);
    }
    EXPECT_EQ(inbox.total(), 6);
    EXPECT_EQ(inbox.staleCount(), 2);
    EXPECT_EQ(inbox.predictedCount(), 3);
    // The 16th stands in the second decided row, so taking the first row's day would give the
    // 17th. The third row has no reading day and must be passed over.
    EXPECT_EQ(inbox.earliestReadOn(), "2026-11-16");
    using G = std::vector<std::pair<std::string, int>>;
    inbox.chooseSource("rule");
    // The largest group comes first: a, d and f are from growth, c and e share the empty name, and
    // b is from rule.
    EXPECT_EQ(inbox.proposers(), (G{{"growth", 3}, {"", 2}, {"rule", 1}}));

    struct Case {
        const char* name;
        F filter;
        std::int64_t largest;
    };
    // The largest age never falls below 1 in these cases, neither for an item without an age nor
    // for an empty table.
    const Case ages[] = {{"all", F::forYou, 40}, {"money: 3 and 0", F::money, 3},
                         {"upkeep: no age", F::keep, 1}, {"none shown", F::opp, 1}};
    for (const Case& c : ages) {
        SCOPED_TRACE(c.name);
        inbox.chooseFilter(c.filter);
        EXPECT_EQ(inbox.largestAge(), c.largest);
    }

    // A reply with neither items nor decided rows is valid and acts as two empty lists.
    DecisionsInbox empty(fixture(R"({"ok":true})"), {&runner, {}});
    EXPECT_EQ(empty.total(), 0);
    EXPECT_EQ(empty.filterCount(F::decided), 0);
    EXPECT_EQ(empty.largestAge(), 1);
    EXPECT_FALSE(empty.earliestReadOn().has_value());
    EXPECT_EQ(empty.current(), nullptr);
    EXPECT_FALSE(empty.tab());
}

TEST_F(DecisionsInboxTest, SuccessfulDecidesHideAndMoveTheSelection) {
    struct Case {
        const char* name;
        std::string select, choice;
        std::string selAfter;  // empty: absent
        std::string currentAfter;
        int reloads;
    };
    // Each case runs on a fresh inbox over the same reply.
    const Case cases[] = {
        {"later moves to the next", "b", "later", "c", "c", 0},
        {"approve reloads", "c", "approve", "d", "d", 1},
        {"the last item leaves no selection", "f", "dismiss-wrong", "", "a", 0},
        {"dismiss-never", "a", "dismiss-never", "b", "b", 0},
    };
    // Declared outside the loop because each fresh inbox still sends through the same producer,
    // whose numbers run on.
    int request = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reloads = 0;
        DecisionsInbox box(fixture(), {&runner, [this] { ++reloads; }});
        box.select(c.select);
        box.decide(*box.current(), c.choice);
        EXPECT_TRUE(box.busy());
        awaitRequest(request);
        EXPECT_EQ(producer->requests()[std::size_t(request)], "team.py decide " + c.select + " " + c.choice);
        producer->answer(request++, R"({"ok":true})");
        // The answer is handled after produce() returns, so the hidden set, the selection and the
        // reload count are read once busy() has cleared.
        ASSERT_TRUE(TestKit::spinUntil([&] { return !box.busy(); }));
        EXPECT_EQ(box.hidden(), std::set<std::string>{c.select});
        // The selection moves to the item after the decided one. Nothing follows f, so the
        // selection is dropped and current() falls back to a.
        EXPECT_EQ(box.sel().value_or(""), c.selAfter);
        EXPECT_EQ(box.current()->id, c.currentAfter);
        EXPECT_EQ(box.total(), 5);
        EXPECT_EQ(reloads, c.reloads);
        EXPECT_FALSE(box.err().has_value());
        // A new reply that still lists the item keeps it hidden.
        box.setFeed(fixture());
        EXPECT_EQ(box.total(), 5);
    }
}

TEST_F(DecisionsInboxTest, AFailureKeepsTheItemAndSetsTheError) {
    struct Case {
        const char* name;
        std::string answer, err;
    };
    const Case cases[] = {
        {"the producer fails", "fail:team.py exited with status 2: log is locked", "team.py exited with status 2: log is locked"},
        {"the reply says no", R"({"ok":false,"error":"unknown id"})", "unknown id"},
    };
    // Each case uses two numbers, one for the failing decide and one for the retry: 0 and 1, then
    // 2 and 3.
    int request = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecisionsInbox box(fixture(), {&runner, [this] { ++reloads; }});
        box.select("c");
        box.decide(*box.current(), "approve");
        awaitRequest(request);
        producer->answer(request++, c.answer);
        ASSERT_TRUE(TestKit::spinUntil([&] { return !box.busy(); }));
        EXPECT_EQ(box.err(), c.err);
        EXPECT_EQ(box.sel(), "c");
        EXPECT_EQ(box.current()->id, "c");
        EXPECT_TRUE(box.hidden().empty());
        EXPECT_EQ(box.total(), 6);
        // The count is not reset between cases. It stays at 0 because the approval failed and the
        // later that follows does not reload.
        EXPECT_EQ(reloads, 0);
        // The next decide clears the error at once.
        box.decide(*box.current(), "later");
        EXPECT_FALSE(box.err().has_value());
        awaitRequest(request);
        producer->answer(request++, R"({"ok":true})");
        ASSERT_TRUE(TestKit::spinUntil([&] { return !box.busy(); }));
    }
}

TEST_F(DecisionsInboxTest, TabDecidesThePredictionOnceAndNotUnderDecided) {
    // No prediction on b: the key is passed on and nothing is sent.
    inbox.select("b");
    EXPECT_FALSE(inbox.tab());
    // Under the decided list Tab is not consumed either.
    inbox.chooseFilter(DecisionsFilter::decided);
    EXPECT_FALSE(inbox.tab());
    EXPECT_TRUE(producer->requests().empty());

    inbox.chooseFilter(DecisionsFilter::forYou);
    inbox.select("c");
    EXPECT_TRUE(inbox.tab());
    awaitRequest(0);
    // A repeated Tab while the first is in flight sends nothing more.
    EXPECT_TRUE(inbox.tab());
    // A different choice for the same item is ignored too while the first is in flight, so the
    // list below still holds one request.
    inbox.decide(*inbox.current(), "approve");
    QCoreApplication::processEvents();
    EXPECT_EQ(producer->requests(), std::vector<std::string>{"team.py decide c dismiss-now"});
    producer->answer(0, R"({"ok":true})");
    ASSERT_TRUE(TestKit::spinUntil([&] { return !inbox.busy(); }));
    EXPECT_EQ(current(), "d");
    EXPECT_EQ(inbox.hidden(), std::set<std::string>{"c"});
    EXPECT_EQ(reloads, 0);
    // Another item may be decided while one is in flight.
    inbox.select("a");
    EXPECT_TRUE(inbox.tab());
    // The producer numbers requests as they reach it: the first must be in
    // before the second is sent, or the two threads may swap numbers.
    awaitRequest(1);
    inbox.select("f");
    EXPECT_TRUE(inbox.tab());
    awaitRequest(2);
    EXPECT_EQ(producer->requests()[1], "team.py decide a approve");
    EXPECT_EQ(producer->requests()[2], "team.py decide f later");
    // Answered in reverse order to show that each decide finishes on its own, without waiting for
    // an earlier one.
    producer->answer(2, R"({"ok":true})");
    producer->answer(1, R"({"ok":true})");
    ASSERT_TRUE(TestKit::spinUntil([&] { return inbox.hidden().size() == 3; }));
    // Of the three finished decides only a's was an approval, so there is one reload.
    EXPECT_EQ(reloads, 1);
}

}  // namespace
