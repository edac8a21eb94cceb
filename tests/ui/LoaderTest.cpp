/*
 * Drives a Loader with an engine that holds its answers back, so each state can be checked between
 * a request and its outcome. Showing a loader or calling reload sends a command through the
 * FeedRunner to HeldEngine, which blocks the calling thread until the test releases that request
 * by its index. The outcome then comes back through the event loop, which runs only inside
 * waitOutcome. The builder notes the id of each feed it draws in shown, so the tests can tell
 * which answers became content. Each test answers every request it causes, so no engine call stays
 * blocked.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include <QLabel>
#include <QSignalSpy>

#include "feeds/AppRecords.h"
#include "feeds/ShellErrors.h"
#include "ui/KitTestApp.h"
#include "ui/kit/Loader.h"

namespace {

// An engine whose answers the test releases one by one, in any order.
class HeldEngine {
public:
    FeedRunner::EngineCall call() {
        // The callable keeps a pointer to this engine, so the engine has to outlive whatever
        // runner holds it.
        return [this](const Engine::Command&) {
            std::shared_future<std::string> answer;
            {
                std::lock_guard guard(lock_);
                pending_.emplace_back();
                // The future is taken under the lock but waited for outside it. Waiting with the
                // lock held would keep answer() from ever reaching the promise.
                answer = pending_.back().get_future().share();
            }
            asked_.notify_all();
            return answer.get();
        };
    }
    // Waits until `count` requests have reached the engine.
    void waitAsked(std::size_t count) {
        std::unique_lock guard(lock_);
        // The condition is checked before sleeping, so a request that came in before this call is
        // not missed.
        asked_.wait(guard, [&] { return pending_.size() >= count; });
    }
    // Answers request `index` (0 = the first asked).
    void answer(std::size_t index, const std::string& bytes) {
        // Request 0 needs one request to have arrived, hence the plus one. A request may be
        // answered once only, as a promise throws on a second value.
        waitAsked(index + 1);
        std::lock_guard guard(lock_);
        pending_[index].set_value(bytes);
    }

private:
    std::mutex lock_;
    std::condition_variable asked_;
    std::deque<std::promise<std::string>> pending_;
};

const std::string kApps = R"({"ok":true,"apps":[{"id":"1","name":"Alpha"}]})";
const std::string kAppsB = R"({"ok":true,"apps":[{"id":"2","name":"Beta"}]})";
const std::string kFailed = R"({"ok":false,"error":"ValueError: unknown command added-apps"})";

struct Fixture : ::testing::Test {
    void SetUp() override { KitTestApp::ensure(); }
    HeldEngine engine;
    // Declared after the engine because its initializer calls it, and so destroyed before it.
    FeedRunner runner{engine.call(), nullptr};
    std::vector<std::string> shown;

    Loader<AddedAppsFeed>* makeLoader() {
        // Made without a parent: the test takes ownership, through a unique_ptr or by giving it a
        // parent.
        auto* loader = new Loader<AddedAppsFeed>(
            {"added-apps"}, "kw_engine.py",
            [this](const AddedAppsFeed& feed, std::function<void()>) {
                shown.push_back(feed.apps->front().id);
                return new QLabel(QString::fromStdString(feed.apps->front().id));
            },
            nullptr, &runner);
        loader->resize(400, 300);
        return loader;
    }
    static void waitOutcome(LoaderView* loader) {
        // The spy may start after the answer was released, because the outcome is applied on this
        // thread, which handles no events until the wait.
        QSignalSpy spy(loader, &LoaderView::outcomeApplied);
        ASSERT_TRUE(spy.wait(5000));
    }
};

TEST_F(Fixture, SkeletonUntilTheFirstLoadThenContent) {
    std::unique_ptr<Loader<AddedAppsFeed>> loader(makeLoader());
    loader->show();
    EXPECT_EQ(loader->shown(), LoaderView::Shown::skeleton);
    engine.answer(0, kApps);
    waitOutcome(loader.get());
    EXPECT_EQ(loader->shown(), LoaderView::Shown::content);
    EXPECT_EQ(shown, std::vector<std::string>{"1"});
}

TEST_F(Fixture, FailedFirstLoadShowsErrorUntilRetrySucceeds) {
    std::unique_ptr<Loader<AddedAppsFeed>> loader(makeLoader());
    std::size_t ringBefore = ShellErrors::recent().size();
    loader->show();
    engine.answer(0, kFailed);
    waitOutcome(loader.get());
    EXPECT_EQ(loader->shown(), LoaderView::Shown::error);
    EXPECT_EQ(loader->error(), "ValueError: unknown command added-apps");
    auto ring = ShellErrors::recent();
    // The list of recent errors holds at most 20 entries. With 20 already there the count stays at
    // 20, so the newest entry is checked as well.
    ASSERT_EQ(ring.size(), std::min<std::size_t>(ringBefore + 1, 20));
    EXPECT_NE(ring.back().find("added-apps: "), std::string::npos);

    loader->reload();  // Retry: the error box stays while the load runs
    EXPECT_EQ(loader->shown(), LoaderView::Shown::error);
    engine.answer(1, kApps);
    waitOutcome(loader.get());
    EXPECT_EQ(loader->shown(), LoaderView::Shown::content);
    EXPECT_FALSE(loader->error());
}

TEST_F(Fixture, FailedReloadKeepsTheContent) {
    std::unique_ptr<Loader<AddedAppsFeed>> loader(makeLoader());
    loader->show();
    engine.answer(0, kApps);
    waitOutcome(loader.get());
    loader->reload();
    engine.answer(1, kFailed);
    waitOutcome(loader.get());
    EXPECT_EQ(loader->shown(), LoaderView::Shown::content);
    EXPECT_EQ(loader->value()->apps->front().id, "1");
}

TEST_F(Fixture, AnOutdatedOutcomeIsDropped) {
    std::unique_ptr<Loader<AddedAppsFeed>> loader(makeLoader());
    loader->show();
    // Without this wait the reload might overtake the first load, and index 0 would no longer
    // surely mean load 1.
    engine.waitAsked(1);        // load 1 is running in the engine
    loader->reload();           // load 2 supersedes load 1
    engine.answer(1, kAppsB);  // the newer answer comes first
    waitOutcome(loader.get());
    engine.answer(0, kApps);  // the older one arrives late and is never shown
    // The third load gives the late answer time to do harm: had it been drawn, "1" would stand in
    // the list too.
    loader->reload();
    engine.answer(2, R"({"ok":true,"apps":[{"id":"3"}]})");
    waitOutcome(loader.get());
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "3"}));
}

TEST_F(Fixture, ReloadTokenReloadsOnlyOnChange) {
    QWidget root;
    auto* loader = makeLoader();
    // The root owns the loader from here on and deletes it at the end of the test.
    loader->setParent(&root);
    root.show();
    engine.answer(0, kApps);
    waitOutcome(loader);
    LoaderView::raiseReloadToken(&root, 0);  // first read: no load
    LoaderView::raiseReloadToken(&root, 0);
    EXPECT_EQ(loader->tick(), 0);
    LoaderView::raiseReloadToken(&root, 1);
    EXPECT_EQ(loader->tick(), 1);
    // Index 1 is the request made by the changed token.
    engine.answer(1, kAppsB);
    waitOutcome(loader);
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2"}));
}

}  // namespace
