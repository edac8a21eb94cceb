#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include "feeds/FeedFailure.h"
#include "feeds/ReloadedFeed.h"
#include "support/EventLoop.h"
#include "support/TestKit.h"

namespace {

QFuture<std::string> ready(std::string value) {
    QPromise<std::string> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

QFuture<std::string> failing(const std::string& message) {
    QPromise<std::string> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(Feed::Failure(message)));
    promise.finish();
    return promise.future();
}

TEST(ReloadedFeed, TheFirstTokenOnlyRemembersAndNothingReloadsBeforeTheBoardIsShown) {
    ReloadedFeed<std::string> reply;
    EXPECT_FALSE(reply.tokenChanged(3));  // the window's first token
    EXPECT_FALSE(reply.tokenChanged(4));  // not shown yet
    EXPECT_TRUE(reply.appear());
    EXPECT_FALSE(reply.appear());
    EXPECT_FALSE(reply.tokenChanged(4));
    EXPECT_TRUE(reply.tokenChanged(5));
}

// An answer that finished before a newer load started, but had not yet
// reached the board, is dropped: cancelling it can no longer stop it.
TEST(ReloadedFeed, AFinishedButUndeliveredAnswerOfAnOlderLoadIsDropped) {
    TestKit::coreApplication("feeds_tests");
    QObject context;
    ReloadedFeed<std::string> reply;
    int applied = 0;
    reply.load(ready("old"), &context, [&] { ++applied; });
    QPromise<std::string> newer;
    newer.start();
    reply.load(newer.future(), &context, [&] { ++applied; });
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(reply.feed().has_value());

    newer.addResult(std::string("new"));
    newer.finish();
    ASSERT_TRUE(TestKit::spinUntil([&] { return applied == 1; }));
    EXPECT_EQ(reply.feed(), std::string("new"));

    // A failed reload keeps the held answer and says why; a success clears it.
    reply.load(failing("offline"), &context, [&] { ++applied; });
    ASSERT_TRUE(TestKit::spinUntil([&] { return applied == 2; }));
    EXPECT_EQ(reply.feed(), std::string("new"));
    EXPECT_EQ(reply.failed(), std::string("offline"));
    reply.load(ready("again"), &context, [&] { ++applied; });
    ASSERT_TRUE(TestKit::spinUntil([&] { return applied == 3; }));
    EXPECT_EQ(reply.feed(), std::string("again"));
    EXPECT_FALSE(reply.failed().has_value());
}

}  // namespace
