/*
 * Checks how a pasted App Store link becomes a tracked app, first through the static link parser
 * and step list, then through whole runs of the controller. In a run, the model sends its commands
 * through a FeedRunner into a lambda that logs each one and picks the reply by step key. A test
 * adjusts the reply table, sets the link, starts the model and spins the event loop until
 * running() is false, then compares the log with the states, results and errors the model reports.
 * Models in one test share the log, so loops must allow for earlier calls.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

#include <QPointer>

#include "boards/apps/AddAppModel.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "support/EventLoop.h"

namespace {

using State = AddAppModel::StepState;

// The rows pin the parser's rules: the host must match exactly apart from case, the id must close
// the path and have at least six ASCII digits, and a query, a fragment or outer white space does
// no harm.
TEST(AddAppLink, AppStoreLinkIDTakesOnlyStoreWebLinks) {
    const std::string longName(300, 'a');
    const std::string path = "https://apps.apple.com/us/app/";
    // Pads the app name to make a valid link of exactly total characters. The path takes 30 and
    // the tail 10, so sized(299) holds 259 letters. A total below 40 would wrap the unsigned
    // subtraction round to a huge count.
    auto sized = [&](std::size_t total) {
        std::string tail = "/id1234567";
        return path + std::string(total - path.size() - tail.size(), 'a') + tail;
    };
    struct Case {
        std::string text;
        std::optional<std::string> id;
    };
    // The sized rows mark the length limit: the same link passes at 299 characters and is refused
    // at 300. longName has no host, so it would be refused at a shorter length too.
    const Case cases[] = {
        {"https://apps.apple.com/us/app/some-name/id1234567890", "1234567890"},
        {"apps.apple.com/gb/app/some-name/id1234567890", "1234567890"},             // no scheme
        {"https://apps.apple.com/us/app/x/id123456?mt=8&uo=4", "123456"},          // a query string
        {"HTTPS://APPS.APPLE.COM/us/app/x/id1234567", "1234567"},                  // upper-case scheme and host
        {"https://apps.apple.com/us/app/x/id1234567/", "1234567"},                 // a closing slash
        {"https://apps.apple.com/us/app/x/id1234567#reviews", "1234567"},          // a fragment
        {"  https://apps.apple.com/us/app/x/id1234567\n", "1234567"},             // surrounding space
        {"https://apps.example.com/us/app/x/id1234567", std::nullopt},            // another host
        {"https://itunes.apple.com/us/app/x/id1234567", std::nullopt},            // another Apple host
        {"https://www.apps.apple.com/us/app/x/id1234567", std::nullopt},          // a subdomain
        {"https://apps.apple.com@evil.example/us/app/x/id1234567", std::nullopt}, // host behind userinfo
        {"https://apps.apple.com/us/app/x/id12345", std::nullopt},                // five digits
        {"https://apps.apple.com/us/app/a b/id1234567", std::nullopt},            // an inner space
        {"https://apps.apple.com/us/app/x/id1234567/reviews", std::nullopt},      // id not at the end
        {"https://apps.apple.com/us/app/x?id=1234567", std::nullopt},             // id only in the query
        {"https://apps.apple.com/us/app/x/id١٢٣٤٥٦٧", std::nullopt},              // digits that are not ASCII
        {"ftp://apps.apple.com/us/app/x/id1234567", std::nullopt},
        {"1234567890", std::nullopt},                                              // a bare id has no host
        {"", std::nullopt},
        {sized(299), "1234567"},
        {sized(300), std::nullopt},
        {longName, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AddAppModel::appStoreLinkID(c.text), c.id);
    }
}

// The keys are also the second word of each engine command and the argument of state() and
// result(), so renaming or moving a step changes what the run tests below expect.
TEST(AddAppLink, StepsRunInTheirOrder) {
    std::vector<std::string> keys, icons;
    for (const auto& step : AddAppModel::steps()) {
        keys.push_back(step.key);
        icons.push_back(step.icon);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"app", "keywords", "rivals", "countries", "ranks"}));
    EXPECT_EQ(icons, (std::vector<std::string>{"app.add", "step.words", "goal.rival", "globe.meridian", "step.ranks"}));
}

// The controller over a fake engine that answers each add-app step from a table.
class AddAppRun : public ::testing::Test {
protected:
    void SetUp() override { TestKit::coreApplication("addapp_tests"); }

    // Hands out a copy made under the lock, so a test can inspect the log without holding the
    // mutex against the engine lambda.
    std::vector<Engine::Command> sent() {
        std::lock_guard lock(mutex);
        return calls;
    }

    // Starts and waits until the run ended.
    void run(AddAppModel& model) {
        // running() has to be true by the time start() returns, or the wait would end at once. If
        // the wait gives up, the ASSERT leaves only this helper and the test body goes on.
        model.start();
        ASSERT_TRUE(TestKit::spinUntil([&] { return !model.running(); }));
    }

    // A step without a state reads as pending, and a state other than done or failed falls through
    // to running. The list shows how far a run came, such as done, done, done, failed, pending.
    std::vector<std::string> states(const AddAppModel& model) {
        std::vector<std::string> out;
        for (const auto& step : AddAppModel::steps()) {
            auto s = model.state(step.key);
            out.push_back(!s ? "pending" : *s == State::done ? "done" : *s == State::failed ? "failed" : "running");
        }
        return out;
    }

    std::mutex mutex;
    std::vector<Engine::Command> calls;
    // The default table lets all five steps succeed. Tests change entries without taking the
    // mutex, so they must do it before a run starts or after it has ended.
    std::map<std::string, std::string> replies = {
        {"app", R"({"ok":true,"app_id":"1234567","name":"Gearline","cc":"us","icon":null})"},
        {"keywords", R"({"ok":true,"app_id":"1234567","keywords":23,"with_popularity":9})"},
        {"rivals", R"({"ok":true,"app_id":"1234567","rivals":4})"},
        {"countries", R"({"ok":true,"app_id":"1234567","countries":12})"},
        {"ranks", R"({"ok":true,"app_id":"1234567","checked":23,"top10":6})"},
    };
    FeedErrors ring;
    // Declared last, so it is built after and destroyed before the mutex, log, table and ring it
    // depends on. args.at(1) is the step key, and a key without a table entry makes replies.at()
    // throw.
    FeedRunner runner{[this](const Engine::Command& args) -> std::string {
                          std::lock_guard lock(mutex);
                          calls.push_back(args);
                          return replies.at(args.at(1));
                      },
                      nullptr, ring};
};

// The window's country de, the link's gb and the reply's us all differ, so the log shows which one
// wins: gb for the app step, us for the four later steps and for openTarget().
TEST_F(AddAppRun, AFullRunListsEveryResultAndOffersOpen) {
    AddAppModel model(runner, "de");
    model.setLink("https://apps.apple.com/gb/app/gearline/id1234567");
    run(model);
    std::vector<Engine::Command> expected;
    for (const auto& step : AddAppModel::steps())
        expected.push_back({"add-app", step.key, "https://apps.apple.com/gb/app/gearline/id1234567", "--cc",
                            std::string(step.key) == "app" ? "gb" : "us"});
    // The app was found in us: the other steps and "Open" go there.
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(states(model), (std::vector<std::string>(5, "done")));
    // The ranks text is built from top10, which is 6, and not from the 23 words checked.
    struct Case {
        std::string key, result;
    } cases[] = {{"app", "Gearline"}, {"keywords", "23"}, {"rivals", "4"}, {"countries", "12"}, {"ranks", "6 in top 10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(model.result(c.key), c.result);
    }
    EXPECT_TRUE(model.canOpen());
    EXPECT_EQ(model.openTarget(), (std::pair<std::string, std::string>{"1234567", "us"}));
    EXPECT_FALSE(model.error());
}

// A country in the link beats the one given to the constructor and is sent in lower case, so /JP/
// becomes jp. A link without one, or a bare id, falls back to the constructor's. The default app
// reply names us, which would move the later steps, hence the reply without cc.
TEST_F(AddAppRun, TheFirstCountryIsTheLinksStorefrontElseTheWindows) {
    replies["app"] = R"({"ok":true,"app_id":"1234567","name":"Gearline"})";
    struct Case {
        std::string link, cc, first, opened;
    } cases[] = {
        {"https://apps.apple.com/gb/app/x/id1234567", "us", "gb", "gb"},
        {"https://apps.apple.com/app/x/id1234567", "fr", "fr", "fr"},
        {"1234567", "de", "de", "de"},
        {"APPS.APPLE.COM/JP/APP/X/ID1234567", "us", "jp", "jp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        {
            // The fixture outlives each case, so without this the second case would count ten
            // commands instead of five.
            std::lock_guard lock(mutex);
            calls.clear();
        }
        AddAppModel model(runner, c.cc);
        model.setLink(c.link);
        run(model);
        auto commands = sent();
        ASSERT_EQ(commands.size(), 5u);
        // Without a country in the reply, every step stays where the run began.
        for (const auto& command : commands) EXPECT_EQ(command.at(4), c.first);
        EXPECT_EQ(model.openTarget().second, c.opened);
    }
}

// Spaces and tabs alone count as blank, but a lone newline does not. Rows that can be added are
// skipped before start(), so the log has to stay empty through the whole loop.
TEST_F(AddAppRun, ABlankLinkIsIgnored) {
    struct Case {
        std::string link;
        bool canAdd;
    } cases[] = {{"", false}, {"   ", false}, {" \t\t ", false}, {"\n", true}, {" 1234567 ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        AddAppModel model(runner, "us");
        model.setLink(c.link);
        EXPECT_EQ(model.canAdd(), c.canAdd);
        if (c.canAdd) continue;
        model.start();
        EXPECT_FALSE(model.running());
        EXPECT_FALSE(model.started());
    }
    EXPECT_TRUE(sent().empty());
}

// If the second start() began another run, the log would hold ten commands. The outer spaces must
// reach the engine, because setLink() text is not trimmed, unlike a link handed to the
// constructor.
TEST_F(AddAppRun, TheLinkGoesAsTypedAndASecondStartWaits) {
    AddAppModel model(runner, "us");
    model.setLink("  https://apps.apple.com/us/app/x/id1234567  ");
    model.start();
    model.start();  // during the run: nothing
    ASSERT_TRUE(TestKit::spinUntil([&] { return !model.running(); }));
    auto commands = sent();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands.front().at(1), "app");
    EXPECT_EQ(commands.front().at(2), "  https://apps.apple.com/us/app/x/id1234567  ");
}

// Steps go out one after another, so a failure in the fourth leaves four commands and the fifth
// step pending. The app id and the finished results survive it, and the engine's "database is
// locked" reaches the user as a friendlier sentence.
TEST_F(AddAppRun, AFailedCountriesStepStopsTheRunAndAllowsAddAgain) {
    replies["countries"] = R"({"ok":false,"error":"database is locked"})";
    AddAppModel model(runner, "us");
    model.setLink("1234567");
    run(model);
    EXPECT_EQ(states(model), (std::vector<std::string>{"done", "done", "done", "failed", "pending"}));
    EXPECT_EQ(model.error(), "The keyword database is busy. Try again in a moment.");
    EXPECT_EQ(model.result("rivals"), "4");
    EXPECT_FALSE(model.result("countries"));
    EXPECT_EQ(sent().size(), 4u);
    EXPECT_TRUE(model.started());
    EXPECT_TRUE(model.canAdd());
    EXPECT_FALSE(model.canOpen());
    EXPECT_EQ(model.appID(), "1234567");

    // "Add" again runs the whole run from the app step.
    replies["countries"] = R"({"ok":true,"app_id":"1234567","countries":3})";
    run(model);
    // Four commands from the failed run and five from the new one make nine, so index 4 is the
    // first command of the second run.
    EXPECT_EQ(sent().size(), 9u);
    EXPECT_EQ(sent()[4].at(1), "app");
    EXPECT_TRUE(model.canOpen());
    EXPECT_FALSE(model.error());
}

// A null name gives no result at all, while a missing count gives "0". Neither fails its step, so
// the run still completes and can be opened.
TEST_F(AddAppRun, MissingCountsShowZeroAndAMissingNameKeepsTheStepName) {
    replies["app"] = R"({"ok":true,"app_id":"1234567","name":null})";
    replies["keywords"] = R"({"ok":true,"app_id":"1234567"})";
    replies["ranks"] = R"({"ok":true,"app_id":"1234567","checked":0,"top10":0})";
    AddAppModel model(runner, "us");
    model.setLink("1234567");
    run(model);
    EXPECT_FALSE(model.result("app"));
    EXPECT_EQ(model.result("keywords"), "0");
    EXPECT_EQ(model.result("ranks"), "0 in top 10");
    EXPECT_TRUE(model.canOpen());
}

// The app id comes from the app step's reply and not from the typed text: the link here is already
// a bare id, yet appID() stays empty after the failure. This error text passes through unchanged.
TEST_F(AddAppRun, AnAppStepFailureLeavesNoAppID) {
    replies["app"] = R"({"ok":false,"error":"This app isn't in the US App Store. Paste its App Store link, or pick its country."})";
    AddAppModel model(runner, "us");
    model.setLink("1234567");
    run(model);
    EXPECT_EQ(states(model), (std::vector<std::string>{"failed", "pending", "pending", "pending", "pending"}));
    EXPECT_FALSE(model.appID());
    EXPECT_EQ(model.error(), "This app isn't in the US App Store. Paste its App Store link, or pick its country.");
}

// A link given to the constructor is trimmed into the field whether or not it starts a run. A bare
// id or a five-digit one just fills the field and waits for the user.
TEST_F(AddAppRun, AHandedOverLinkStartsOnlyWhenItIsAStoreLink) {
    struct Case {
        std::optional<std::string> initial;
        std::string field;
        bool starts;
    } cases[] = {
        {" https://apps.apple.com/us/app/x/id1234567\n", "https://apps.apple.com/us/app/x/id1234567", true},
        {"1234567", "1234567", false},
        {"https://apps.apple.com/us/app/x/id12345", "https://apps.apple.com/us/app/x/id12345", false},
        {"  \n", "", false},
        {std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        AddAppModel model(runner, "us", c.initial);
        model.showed();
        EXPECT_EQ(model.link(), c.field);
        EXPECT_EQ(model.started(), c.starts);
        // Lets the run end before this model is destroyed and the next case uses the same runner.
        if (c.starts) ASSERT_TRUE(TestKit::spinUntil([&] { return !model.running(); }));
    }
}

// After release() the model owns itself: the test does not delete it and watches through a
// QPointer, which turns null on destruction. Five logged commands prove that the release did not
// cut the run short.
TEST_F(AddAppRun, AReleasedControllerFinishesTheRunThenGoes) {
    QPointer<AddAppModel> model = new AddAppModel(runner, "us");
    model->setLink("1234567");
    model->start();
    model->release();
    ASSERT_TRUE(TestKit::spinUntil([&] {
        // Qt does not dispatch deferred deletes from processEvents() outside a running exec()
        // loop, so they are sent by hand here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return model.isNull();
    }));
    EXPECT_EQ(sent().size(), 5u);
}

}  // namespace
