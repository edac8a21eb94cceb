/*
 * Checks when work tied to a widget runs relative to its window's paints, using real windows and
 * the event loop. A held window keeps work back until its first paint, or lets it go after a wait
 * if it is never shown, while work meant for the next paint carries its own time limit. The tests
 * count runs in a local variable the queued lambdas capture by reference, so queued work shows up
 * there only once QTest has pumped events.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "ui/KitTestApp.h"
#include "ui/kit/FirstPaint.h"

namespace {

struct FirstPaintTest : ::testing::Test {
    void SetUp() override { KitTestApp::ensure(); }

    // A window and a piece of it, the window's first paint noted.
    struct Window {
        QWidget window;
        QWidget* piece = new QWidget(&window);
        bool painted = false;
        Window() {
            window.resize(200, 120);
            // The callback keeps `this`, so a Window has to stay at its address until it is
            // painted or destroyed.
            afterFirstPaint(&window, [this] { painted = true; });
        }
    };
};

TEST_F(FirstPaintTest, InAHeldWindowWorkWaitsForTheFirstPaintAndLaterWorkRunsAtOnce) {
    Window shown;
    holdUntilPainted(&shown.window);
    holdUntilPainted(&shown.window);  // once is enough; a second hold changes nothing
    int ran = 0;
    whenPainted(shown.piece, [&] { ++ran; });
    whenPainted(shown.piece, [&] { ++ran; });
    QTest::qWait(20);
    EXPECT_EQ(ran, 0) << "nothing runs before the window is shown";
    EXPECT_TRUE(waitsForFirstPaint(shown.piece));

    shown.window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 2; }, 5000));
    EXPECT_TRUE(shown.painted) << "the work ran after the first paint";

    EXPECT_FALSE(waitsForFirstPaint(shown.piece));
    whenPainted(shown.piece, [&] { ++ran; });
    EXPECT_EQ(ran, 3) << "once the window has painted, nothing waits";
}

TEST_F(FirstPaintTest, AWindowNobodyHoldsRunsWorkAtOnce) {
    Window plain;
    int ran = 0;
    EXPECT_FALSE(waitsForFirstPaint(plain.piece));
    whenPainted(plain.piece, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

TEST_F(FirstPaintTest, WorkOfAPieceGoneBeforeThePaintNeverRuns) {
    Window shown;
    holdUntilPainted(&shown.window);
    auto* gone = new QWidget(&shown.window);
    int ran = 0;
    whenPainted(gone, [&] { ++ran; });
    // Adding 10 tells the two pieces apart: 10 means only the living one ran, while 1 or 11 would
    // mean the deleted one did.
    whenPainted(shown.piece, [&] { ran += 10; });
    delete gone;
    shown.window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran != 0; }, 5000));
    // Leaves time for a late run of the deleted piece's work, since the wait above ends at the
    // first run of either.
    QTest::qWait(20);
    EXPECT_EQ(ran, 10);
}

TEST_F(FirstPaintTest, AHeldWindowThatIsNeverShownStillLetsItsWorkGo) {
    Window hidden;
    holdUntilPainted(&hidden.window);
    int ran = 0;
    whenPainted(hidden.piece, [&] { ++ran; });
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, 10000));
    EXPECT_GE(waited.elapsed(), 1000) << "a shown window would have painted well before";
    EXPECT_FALSE(hidden.painted);
}

// Work for after the next frame runs once the window paints what changed,
// and only once: a painted window does not run it at once, a hidden one
// lets it go after the longest wait, a closed one never.
TEST_F(FirstPaintTest, AfterTheNextPaintWorkRunsOnceTheWindowHasPaintedAgain) {
    Window shown;
    shown.window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.painted; }, 5000));
    QTest::qWait(20);
    int ran = 0;
    // The limit of 4000 ms is longer than the 3000 ms wait and the 2000 ms bound below, so a pass
    // cannot come from the limit running out.
    afterNextPaint(&shown.window, [&] { ++ran; }, 4000);
    QTest::qWait(50);
    EXPECT_EQ(ran, 0) << "nothing changed, nothing painted";
    QElapsedTimer waited;
    waited.start();
    shown.piece->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, 3000));
    EXPECT_LT(waited.elapsed(), 2000) << "the paint ran it, not the longest wait";
    QTest::qWait(50);
    shown.window.update();
    QTest::qWait(50);
    EXPECT_EQ(ran, 1);

    Window hidden;
    afterNextPaint(&hidden.window, [&] { ran += 10; }, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 11; }, 3000));

    // On the heap so that it can be destroyed before its 50 ms are up; the 150 ms wait then
    // outlasts them, and a stray run would make 111.
    auto* closed = new Window;
    afterNextPaint(&closed->window, [&] { ran += 100; }, 50);
    delete closed;
    QTest::qWait(150);
    EXPECT_EQ(ran, 11);
}

}  // namespace
