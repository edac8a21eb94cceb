#pragma once
// A fixture database behind the snapshot renderer's data, for the tests of
// the window's named states: VT_DB points at it for the test, the renderer's
// memo asks a runner over it, and the real executable can render from it
// with a private home.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>

#include "app/widgets/WidgetTestSupport.h"
#include "engine/Engine.h"
#include "feeds/FeedRunner.h"
#include "snapshot/SnapshotData.h"
#include "support/TestKit.h"

namespace WidgetTest {

class SnapshotFixture : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        const char* previous = std::getenv("VT_DB");
        if (previous) previousDb_ = previous;
        setenv("VT_DB", database.path().c_str(), 1);
        Snapshot::resetData();
        Snapshot::setRunner(&runner_);
    }
    void TearDown() override {
        Snapshot::setRunner(nullptr);
        Snapshot::resetData();
        if (previousDb_) setenv("VT_DB", previousDb_->c_str(), 1);
        else unsetenv("VT_DB");
    }

    // build/ostralyn with the arguments, over the fixture database and a private home.
    TestKit::Run render(const std::vector<std::string>& arguments, const TestKit::TempDir& home) const {
        return TestKit::ostralyn(arguments, {{"VT_DB", database.path().string()},
                                             {"HOME", home.path().string()},
                                             {"XDG_CONFIG_HOME", (home / "config").string()},
                                             {"XDG_DATA_HOME", (home / "data").string()},
                                             {"XDG_STATE_HOME", (home / "state").string()}});
    }

    // `build/ostralyn --snapshot SECTION SLUG OUT WIDTH --appearance APPEARANCE`
    // over the fixture; the picture, or a null image when the run failed.
    QImage renderImage(const std::string& section, const std::string& slug, int width, const std::string& appearance) {
        TestKit::TempDir home;
        const std::filesystem::path out = home / "snapshot.png";
        auto run = render({"--snapshot", section, slug, out.string(), std::to_string(width), "--appearance", appearance},
                          home);
        EXPECT_EQ(run.status, 0) << run.err;
        return QImage(QString::fromStdString(out.string()));
    }

    TestKit::TempDatabase database;

private:
    std::optional<std::string> previousDb_;
    FeedRunner runner_{[this](const Engine::Command& args) {
                           auto connection = database.open();
                           return Engine::run(args, connection.get());
                       },
                       nullptr};
};

}  // namespace WidgetTest
