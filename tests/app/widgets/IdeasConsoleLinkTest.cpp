/*
 * Checks how an IdeasModel fills in missing popularity through an IdeasConsoleLink. The model asks
 * the runner for suggestions, the reply names the terms without a figure in need_pop, the link
 * fetches those from the console, and the model asks the runner again for the completed rows. Both
 * ends are scripted: page replies are queued before the call that uses them, and the runner
 * answers according to how often it was asked.
 */
#include <atomic>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "ads/ConsoleRig.h"
#include "app/widgets/IdeasConsoleLink.h"
#include "feeds/FeedRunner.h"
#include "ui/KitTestApp.h"

namespace {

// Gives every term popularity 20, so {"a"} becomes {"data":[{"name":"a","popularity":20}]}.
std::string rowsReply(const std::vector<std::string>& terms) {
    Engine::Value data = Engine::Value::array();
    for (const auto& term : terms) data.push_back({{"name", term}, {"popularity", 20}});
    return Engine::Value{{"data", data}}.dump();
}

// The panel's model over the real console session on a scripted page.
class IdeasConsoleLinkTest : public ::testing::Test {
protected:
    IdeasConsoleLinkTest() {
        KitTestApp::ensure();
        rig.remembered = "123";
        rig.onConsole();
        rig.page.reply(200, rowsReply({"probe"}));
        connected = rig.console->check(1);
    }

    ConsoleRig rig;
    // Kept for the tests to assert on, since a fatal assertion cannot be used in a constructor.
    bool connected = false;
    std::atomic<int> suggests{0};
    FeedRunner runner{[this](const Engine::Command& args) -> std::string {
                          EXPECT_EQ(args.front(), "suggest");
                          // The first call sees 0 and answers without figures; later calls answer
                          // with them.
                          if (suggests++ == 0)
                              return R"({"ok":true,"rows":[{"term":"a"},{"term":"b"}],"need_pop":["a","b"]})";
                          return R"({"ok":true,"rows":[{"term":"a","pop":20},{"term":"b","pop":20}]})";
                      },
                      nullptr};

    IdeasModel::Inputs inputs() {
        IdeasModel::Inputs in;
        in.app = "123";
        in.cc = "de";
        return in;
    }
};

TEST_F(IdeasConsoleLinkTest, FetchesAndAsksAgain) {
    ASSERT_TRUE(connected);
    IdeasConsoleLink link(*rig.console);
    EXPECT_EQ(link.connected(), true);
    EXPECT_FALSE(link.progress());

    // Queued after the constructor's check has had its own "probe" reply, so this one is left for
    // the fetch.
    rig.page.reply(200, rowsReply({"a", "b"}));
    IdeasModel model(inputs(), &link, &runner);
    model.setTool(IdeaTool::suggest);
    model.get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 20000));
    EXPECT_EQ(suggests.load(), 2);
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_EQ(model.rows()[0].pop, 20);
    EXPECT_EQ(rig.storedCountries, (std::vector<std::string>{"de"}));
    EXPECT_FALSE(model.note());
}

TEST_F(IdeasConsoleLinkTest, AFailedFetchKeepsTheFirstReply) {
    ASSERT_TRUE(connected);
    IdeasConsoleLink link(*rig.console);
    // Queued twelve times so that repeated attempts keep meeting the same refusal.
    for (int i = 0; i < 12; ++i) rig.page.reply(429, R"({"messageCode":"RATE"})");
    IdeasModel model(inputs(), &link, &runner);
    model.setTool(IdeaTool::suggest);
    model.get();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.busy(); }, 20000));
    // The second ask depends on a successful fetch, so the rows stay as first received, without
    // figures.
    EXPECT_EQ(suggests.load(), 1);
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_FALSE(model.rows()[0].pop);
    ASSERT_TRUE(model.note());
    EXPECT_EQ(*model.note(), "Apple Ads is limiting requests right now. Try again in a few minutes.");
    EXPECT_TRUE(rig.storedCountries.empty());
}

TEST_F(IdeasConsoleLinkTest, FollowsWhatTheConsolePublishes) {
    IdeasConsoleLink link(*rig.console);
    IdeasModel model(inputs(), &link, &runner);
    link.follow(model);
    QSignalSpy spy(&model, &IdeasModel::changed);
    rig.console->markSignedOut();
    // wait() counts only signals emitted after it starts, so the change has to arrive through the
    // event loop and not inside markSignedOut().
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_EQ(link.connected(), false);
}

}  // namespace
