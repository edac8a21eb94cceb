/*
 * Drives a CatchupStrip through phases set on a fake loop and checks what it shows and which loop
 * calls its buttons make. The fixture parents the strip to a shown window, since isVisible() is
 * true only when the ancestors are shown as well. Tests set a phase with fake.set and read the
 * strip at once, without running the event loop in between.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/FakeCatchupLoop.h"
#include "app/widgets/CatchupStrip.h"
#include "ui/kit/ActionButton.h"
#include "ui/KitTestApp.h"

namespace {

using Phase = RankCatchup::Phase;

using FakeLoop = FakeCatchupLoop<CatchupStrip>;

struct CatchupStripTest : ::testing::Test {
    FakeLoop fake;
    int shows = 0;
    std::unique_ptr<QWidget> window;
    CatchupStrip* strip = nullptr;

    void SetUp() override {
        KitTestApp::ensure();
        window = std::make_unique<QWidget>();
        strip = new CatchupStrip(fake.loop(), [this] { ++shows; }, window.get());
        // The strip needs the loop to be built and the fake needs the strip, so this link back is
        // set once the strip exists.
        fake.card = strip;
        // The "123" of a phase text is looked up here, so "123 DE" is drawn as "Sky Notes DE".
        strip->setNames({{"123", "Sky Notes"}});
        window->show();
    }
    void TearDown() override {
        // Both bare pointers are dropped first: the window owns the strip as its child and deletes
        // it in reset().
        fake.card = nullptr;
        strip = nullptr;
        window.reset();
    }
};

TEST_F(CatchupStripTest, DrawsOnlyWhatThePhaseOffers) {
    struct Case {
        const char* name;
        Phase phase;
        bool shown;
        QString title, detail;
        bool bar, stop;
        QString action;  // empty: no button
    };
    const Case cases[] = {
        {"ranks", Phase::ranks("123 DE", 2, 0), true, "Updating ranks", "Sky Notes DE · 2 of 0", true, true, ""},
        {"done", Phase::finished(3, 1), true, "Ranks are up to date", "3 keywords checked · 1 #1 apps found", false,
         false, "Show"},
        {"failed", Phase::failed("No connection."), true, "Ranks didn't update", "No connection.", false, false,
         "Retry"},
        {"waiting", Phase::waiting("Busy."), true, "Ranks are waiting", "Busy.", false, false, ""},
        {"idle", Phase::idle(), false, "", "", false, false, ""},
        {"empty result", Phase::finished(0, 0), false, "", "", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.set(c.phase);
        ASSERT_EQ(strip->isVisible(), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(strip->titleLabel()->text(), c.title);
        EXPECT_EQ(strip->detailLabel()->text(), c.detail);
        EXPECT_EQ(strip->progress()->isVisible(), c.bar);
        EXPECT_EQ(strip->stopButton()->isVisible(), c.stop);
        EXPECT_EQ(strip->actionButton()->isVisible(), !c.action.isEmpty());
        if (c.action.isEmpty()) continue;
        EXPECT_EQ(strip->actionButton()->text(), c.action);
        auto* look = qobject_cast<ActionButton*>(strip->actionButton());
        ASSERT_NE(look, nullptr);
        EXPECT_EQ(look->look(), c.action == "Retry" ? ActionButton::Look::accent : ActionButton::Look::plain);
    }
}

TEST_F(CatchupStripTest, AZeroTotalDrawsAFullScaleOfOne) {
    fake.set(Phase::ranks("123 DE", 0, 0));
    // A QProgressBar with a range of 0 to 0 turns into a busy animation, so a total of 0 is drawn
    // as 0 of 1.
    EXPECT_EQ(strip->progress()->maximum(), 1);
    EXPECT_EQ(strip->progress()->value(), 0);
}

TEST_F(CatchupStripTest, ButtonsDriveTheLoop) {
    fake.set(Phase::ranks("123 DE", 1, 4));
    strip->stopButton()->click();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"cancel"}));
    EXPECT_FALSE(strip->isVisible());

    fake.calls.clear();
    fake.set(Phase::failed("No connection."));
    strip->actionButton()->click();
    // Retry cancels the failed run before it starts a new one.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"cancel", "start"}));

    fake.set(Phase::finished(2, 0));
    // A finished result arms the fake. Pressing Show calls the owner once, hides the strip and
    // disarms it.
    EXPECT_TRUE(fake.armed);
    strip->actionButton()->click();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(fake.armed);
}

TEST_F(CatchupStripTest, HidingTheSidebarClearsAShownResult) {
    fake.set(Phase::finished(2, 0));
    ASSERT_TRUE(strip->isVisible());
    window->hide();
    // Hiding the parent hides the strip with it, which puts a finished phase back to idle.
    EXPECT_EQ(fake.phase, Phase::idle());
}

}  // namespace
