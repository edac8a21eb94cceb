#pragma once
// A fixture database behind the snapshot renderer's data, for the tests of
// the window's named states: the builders ask it through the renderer's
// memo, and the real executable renders over it with a private home.

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <QImage>

#include "engine/Engine.h"
#include "snapshot/SnapshotData.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"

namespace WidgetTest {

class SnapshotDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        if (const char* previous = std::getenv("VT_DB")) previousDb_ = previous;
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

    // `build/ostralyn --snapshot SECTION SLUG OUT WIDTH --appearance APPEARANCE`
    // over the fixture; the picture, or a null image when the run failed.
    QImage render(const std::string& section, const std::string& slug, int width, const std::string& appearance) {
        TestKit::TempDir home;
        const std::filesystem::path out = home / "snapshot.png";
        auto run = TestKit::ostralyn(
            {"--snapshot", section, slug, out.string(), std::to_string(width), "--appearance", appearance},
            {{"VT_DB", database.path().string()},
             {"HOME", home.path().string()},
             {"XDG_CONFIG_HOME", (home / "config").string()},
             {"XDG_DATA_HOME", (home / "data").string()},
             {"XDG_STATE_HOME", (home / "state").string()}});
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
