/*
 * Renders through Snapshot::render() inside the test process and looks at the picture written or
 * the failure thrown. The suite first adds a section of its own that shows a Skeleton, so size,
 * appearance and errors can be tested without apps or feeds. Each test writes into its own
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QImage>
#include <QLabel>

#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotRender.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "ui/kit/StatusViews.h"

namespace {

// Turns a thrown failure into its text. A body that does not throw gives a fixed text, so a
// missing failure shows up as an ordinary mismatch.
std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& failure) {
        return failure.what();
    }
    return "(no failure)";
}

struct Render : ::testing::Test {
    // Runs once for the suite, so the section is added a single time. Its row has no width of its
    // own, a height of 300, no settle time and no need for an app.
    static void SetUpTestSuite() {
        KitTestApp::ensure();
        Snapshot::addSection({"Test skeleton", std::nullopt, 300, {0, 0}, true, false},
                             [](const Snapshot::BuildRequest&) { return std::make_unique<Skeleton>(); });
    }
    TestKit::TempDir dir;
};

TEST_F(Render, WritesThePictureAtTheBuilderSizeInEachAppearance) {
    std::string light = (dir / "light.png").string(), dark = (dir / "dark.png").string();
    Snapshot::render({"Test skeleton", "-", light, 640, std::nullopt, Snapshot::Appearance::light, 0.0});
    // This job leaves the wait unset and so relies on the row's settle times of zero. Its height
    // of 200 replaces the row's 300.
    Snapshot::render({"Test skeleton", "-", dark, 640, 200.0, Snapshot::Appearance::dark});
    QImage lightImage(QString::fromStdString(light)), darkImage(QString::fromStdString(dark));
    EXPECT_EQ(lightImage.size(), QSize(640, 300));
    EXPECT_EQ(darkImage.size(), QSize(640, 200));
    EXPECT_NE(lightImage.pixelColor(5, 5), darkImage.pixelColor(5, 5));
}

TEST_F(Render, FailuresLeaveNoFile) {
    struct Case {
        Snapshot::Job job;
        std::string message;
    };
    std::string out = (dir / "x.png").string();
    // One side is wrong in each size case: infinite, above 16384, or negative. parseBatch() drops
    // a height of -20, but a job that reaches render() with one is refused.
    const Case cases[] = {
        {{"Start", "-", out}, "no snapshot for Start"},
        {{"Test skeleton", "-", out, INFINITY, std::nullopt, Snapshot::Appearance::dark, 0.0},
         "cannot draw a picture of inf by 300 points: each side must be a number from 1 to 16384"},
        {{"Test skeleton", "-", out, 20000, std::nullopt, Snapshot::Appearance::dark, 0.0},
         "cannot draw a picture of 20000 by 300 points: each side must be a number from 1 to 16384"},
        {{"Test skeleton", "-", out, 100, -20.0, Snapshot::Appearance::dark, 0.0},
         "cannot draw a picture of 100 by -20 points: each side must be a number from 1 to 16384"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(failureOf([&] { Snapshot::render(c.job); }), c.message);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The parent folder does not exist. Only the start of the message is compared, which leaves
    // the reason after the path open.
    std::string nowhere = (dir / "missing" / "x.png").string();
    std::string message = failureOf([&] {
        Snapshot::render({"Test skeleton", "-", nowhere, 100, std::nullopt, Snapshot::Appearance::dark, 0.0});
    });
    EXPECT_EQ(message.rfind("cannot write " + nowhere + ": ", 0), 0u) << message;
    // A failed render must not leave a window showing either; hidden top-level widgets are
    // allowed.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
}

}  // namespace
