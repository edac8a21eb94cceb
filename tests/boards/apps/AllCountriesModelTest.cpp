/*
 * Checks when one app's table of countries loads, when it reloads and what stays on screen if a
 * load fails. The model talks to a scripted engine through that engine's runner, and its settled
 * signal marks the end of a load. The tests drive it by appearance, retry, reload token and writes
 * sent through the same runner, then compare the shown panel, rows and error with the countries
 * commands the engine received.
 */
#include <gtest/gtest.h>

#include "ScriptedEngine.h"
#include "boards/apps/AllCountriesModel.h"
#include "feeds/FeedTestSupport.h"
#include "support/EventLoop.h"

namespace {

// The de row leaves most figures null, so loading this reply also requires that missing values are
// accepted.
constexpr const char* kTwo =
    R"({"ok":true,"window":null,"rank_day":"2025-03-05","rev_complete":null,"rows":[)"
    R"({"cc":"us","keywords":50,"top10":4,"entered":1,"left":0,"stars":4.5,"ratings":10,"spend":null,"rev":null,"installs":null,"paying":null},)"
    R"({"cc":"de","keywords":40,"top10":3,"entered":null,"left":null,"stars":null,"ratings":null,"spend":null,"rev":null,"installs":null,"paying":null}]})";

class AllCountriesBoard : public ::testing::Test {
protected:
    void SetUp() override { TestKit::coreApplication("apps_countries_tests"); }

    // Connects before the action, so a signal sent during it counts too, and disconnects before
    // returning because the lambda writes to a local counter. Use it only for an action that ends
    // in a load, or the wait runs out and the test fails.
    void settle(AllCountriesModel& model, const std::function<void()>& action) {
        int settled = 0;
        auto connection = QObject::connect(&model, &AllCountriesModel::settled, [&] { ++settled; });
        action();
        EXPECT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
        QObject::disconnect(connection);
    }

    // Models are locals of the test bodies and point at this engine's runner, so they are
    // destroyed before it.
    ScriptedEngine engine;
    AppRow app{"1234567", "ours", "Ours"};
};

TEST_F(AllCountriesBoard, LoadsOnceAndAFailedReloadKeepsTheTable) {
    engine.answer({"countries"}, kTwo);
    AllCountriesModel model(app, &engine.runner);
    EXPECT_EQ(model.shown(), AllCountriesModel::Shown::skeleton);
    settle(model, [&] { model.appear(); });
    model.appear();  // a second appearance loads nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.calls("countries"), (std::vector<Engine::Command>{{"countries", "1234567"}}));
    ASSERT_EQ(model.shown(), AllCountriesModel::Shown::body);
    EXPECT_EQ(model.feed()->rows->size(), 2u);

    // The cases share one model and build on each other: the good reload must clear the error left
    // by the refused one. A "?" asks for some error without pinning its text.
    struct Case {
        std::string name;
        std::string reply;
        AllCountriesModel::Shown shown;
        std::string failed;  // empty: none
    } cases[] = {
        {"refused reload", R"({"ok":false,"error":"database is locked"})", AllCountriesModel::Shown::body,
         "database is locked"},
        {"good reload", kTwo, AllCountriesModel::Shown::body, ""},
        {"broken reply", R"({"ok":true,"rows":"nope"})", AllCountriesModel::Shown::body, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.answer({"countries"}, c.reply);
        settle(model, [&] { model.retry(); });
        EXPECT_EQ(model.shown(), c.shown);
        ASSERT_TRUE(model.feed());
        EXPECT_EQ(model.feed()->rows->size(), 2u);
        if (c.failed.empty())
            EXPECT_FALSE(model.failed());
        else if (c.failed != "?")
            EXPECT_EQ(model.failed(), c.failed);
        else
            EXPECT_TRUE(model.failed());
    }
    // Four loads have settled by now, one from appear() and three from retry(), yet the tick is 3,
    // so it is not a plain count of loads.
    EXPECT_EQ(model.tick(), 3);
}

// With no earlier table to keep, a failure takes over the whole panel, unlike a failed reload. The
// engine's text is shown as it came, and a good retry empties it.
TEST_F(AllCountriesBoard, AFirstFailureShowsTheErrorPanelUntilRetrySucceeds) {
    engine.answer({"countries"}, R"({"ok":false,"error":"ValueError: unknown command countries"})");
    AllCountriesModel model(app, &engine.runner);
    settle(model, [&] { model.appear(); });
    EXPECT_EQ(model.shown(), AllCountriesModel::Shown::error);
    EXPECT_EQ(model.message(), "ValueError: unknown command countries");
    engine.answer({"countries"}, kTwo);
    settle(model, [&] { model.retry(); });
    EXPECT_EQ(model.shown(), AllCountriesModel::Shown::body);
    EXPECT_EQ(model.message(), "");
}

// Token 4 arrives before the first load, so repeating it later must load nothing. Then 5 loads
// once, its repeat does nothing, and 9 brings the total to three.
TEST_F(AllCountriesBoard, OnlyAChangedReloadTokenReloads) {
    engine.answer({"countries"}, kTwo);
    AllCountriesModel model(app, &engine.runner);
    model.reloadTokenChanged(4);  // before the first appearance: remembered only
    settle(model, [&] { model.appear(); });
    struct Case {
        std::int64_t token;
        std::size_t loads;
    } cases[] = {{4, 1}, {5, 2}, {5, 2}, {9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const auto before = engine.calls("countries").size();
        // An unchanged token sends no settled signal, so settle() would wait in vain. Such rows
        // call the model directly.
        if (before < c.loads)
            settle(model, [&] { model.reloadTokenChanged(c.token); });
        else
            model.reloadTokenChanged(c.token);
        QCoreApplication::processEvents();
        EXPECT_EQ(engine.calls("countries").size(), c.loads);
    }
}

// The model reacts to writes that pass through its runner, judged by the app id in the command's
// second word: 99 leaves the table alone, while this app's own id reloads it once the table has
// been loaded.
TEST_F(AllCountriesBoard, ACountryTrackedElsewhereReloadsTheTable) {
    constexpr const char* kThree =
        R"({"ok":true,"window":null,"rank_day":"2025-03-05","rev_complete":null,"rows":[)"
        R"({"cc":"us","keywords":50,"top10":4,"entered":1,"left":0,"stars":4.5,"ratings":10,"spend":null,"rev":null,"installs":null,"paying":null},)"
        R"({"cc":"de","keywords":40,"top10":3,"entered":null,"left":null,"stars":null,"ratings":null,"spend":null,"rev":null,"installs":null,"paying":null},)"
        R"({"cc":"it","keywords":6,"top10":0,"entered":null,"left":null,"stars":null,"ratings":null,"spend":null,"rev":null,"installs":null,"paying":null}]})";
    engine.answer({"countries"}, kTwo);
    engine.answer({"track-country"}, R"({"ok":true,"tracked":6})");
    engine.answer({"track"}, R"({"ok":true,"added":1})");
    AllCountriesModel model(app, &engine.runner);
    // Not shown yet: the first appearance loads what is there by then.
    ASSERT_TRUE(FeedTest::write(engine.runner, {"track", app.id, "us", "mood"}));
    EXPECT_TRUE(engine.calls("countries").empty());
    settle(model, [&] { model.appear(); });

    // Another app's write leaves the table alone.
    ASSERT_TRUE(FeedTest::write(engine.runner, {"track", "99", "us", "mood"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.calls("countries").size(), 1u);

    // As the new-country sheet copies words into Italy.
    engine.answer({"countries"}, kThree);
    // The write belongs inside settle(), since the reload it sets off could otherwise finish
    // before anyone listens.
    settle(model, [&] { ASSERT_TRUE(FeedTest::write(engine.runner, {"track-country", app.id, "it", "mood"}, "today.py")); });
    EXPECT_EQ(engine.calls("countries").size(), 2u);
    ASSERT_TRUE(model.feed());
    EXPECT_EQ(model.feed()->rows->size(), 3u);
}

TEST_F(AllCountriesBoard, ASupersededLoadNeverShows) {
    engine.answer({"countries"}, R"({"ok":false,"error":"database is locked"})");
    engine.hold({"countries"});
    AllCountriesModel model(app, &engine.runner);
    model.appear();
    // The first load must have reached the engine before the retry, or there would be no older
    // load to supersede.
    ASSERT_TRUE(TestKit::spinUntil([&] { return engine.holding(); }));
    // Retry while the first load waits: the second answers at once.
    engine.hold({"never"});
    engine.answer({"countries"}, kTwo);
    settle(model, [&] { model.retry(); });
    EXPECT_EQ(model.shown(), AllCountriesModel::Shown::body);
    engine.release();
    ASSERT_TRUE(TestKit::spinUntil([&] { return !engine.holding(); }));
    // Gives the late reply several rounds of the event loop to arrive before the final checks.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(model.shown(), AllCountriesModel::Shown::body);
    // A failed reload keeps the body too, so the panel alone could not reveal a late error that
    // was let in. The empty failed() does.
    EXPECT_FALSE(model.failed());
}

}  // namespace
