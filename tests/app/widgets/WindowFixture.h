#pragma once
// A root model over fake surroundings (engine, alerts, ads session, top-10
// counts) with private preferences, for the window's widget tests.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "app/RootModel.h"
#include "app/widgets/WidgetTestSupport.h"
#include "feeds/FeedErrors.h"
#include "settings/UserSettings.h"

namespace WidgetTest {

// Two added apps; "1" is listed as "Lumen", "2" as "Tide".
inline const char* kTwoApps = R"({"ok":true,"apps":[{"id":"1","name":"Lumen: Sleep better"},{"id":"2","name":"Tide"}]})";

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        runner_ = std::make_unique<FeedRunner>(engine.call(), nullptr, ring_);
        engine.answer("added-apps", kTwoApps);
        engine.answer("remove-app", R"({"ok":true})");
    }
    void TearDown() override { engine.releaseAll(); }

    // `counted`: the top-10 counts are read from this database, as the
    // window reads them; none: "1" has 4 and every other app 0.
    // `adjust` changes the model's surroundings last.
    std::unique_ptr<RootModel> makeModel(std::vector<std::string> arguments = {},
                                         std::optional<std::filesystem::path> counted = std::nullopt,
                                         const std::function<void(RootModel::Deps&)>& adjust = {}) {
        RootModel::Deps deps;
        deps.feeds = runner_.get();
        deps.arguments = std::move(arguments);
        deps.database = counted.value_or(dir_ / "keywords.sqlite");
        deps.headless = [] { return false; };
        deps.catchupAllowed = [] { return false; };
        deps.openSignIn = [this] { ++signIns; };
        deps.registerRows = [](const std::vector<AppRow>&) {};
        deps.console = &console;
        deps.ui = &ui;
        deps.readStatus = [](std::optional<bool>, bool, std::chrono::system_clock::time_point) {
            return PopularityStatus{};
        };
        if (!counted)
            deps.topTen = [](const std::vector<std::string>& apps, const std::map<std::string, std::string>&,
                             const std::filesystem::path&) {
                std::map<std::string, std::int64_t> counts;
                for (const std::string& id : apps) counts[id] = id == "1" ? 4 : 0;
                return counts;
            };
        if (adjust) adjust(deps);
        return std::make_unique<RootModel>(std::move(deps));
    }

    AppTest::PrivatePreferences prefs;
    AppTest::FakeEngine engine;
    AppTest::FakeUi ui;
    AppTest::FakeConsole console;
    int signIns = 0;

private:
    TestKit::TempDir dir_;
    FeedErrors ring_;
    std::unique_ptr<FeedRunner> runner_;  // last: its pool ends before the fakes go
};

}  // namespace WidgetTest
