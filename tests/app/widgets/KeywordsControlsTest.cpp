/*
 * Drives the keywords controls through a KeywordsBridge and checks what they show and which
 * handler they run. A test attaches an owner id, counting handlers and a state to the bridge, and
 * the controls built over it redraw themselves; later states go through push with the same id. The
 * controls get only their layout options directly. The rolling count is checked by moving the
 * animation's clock by hand, so no test waits for a roll to play out.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QVariantAnimation>

#include "app/widgets/KeywordsControls.h"
#include "app/widgets/WidgetTestSupport.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/RollingCount.h"
#include "ui/MotionCases.h"
#include "ui/kit/UiContext.h"

namespace {

// Tallies of handler runs. The handlers hold a reference to it, so it has to live as long as the
// bridge may still run them.
struct Calls {
    int check = 0, cancel = 0, toggle = 0;
};

// The handlers are matched by position: check, cancel, toggle. All three have the same shape, so a
// swapped pair would still compile and show up only as a wrong tally.
KeywordsBridge::Handlers counting(Calls& calls) {
    return {[&calls] { ++calls.check; }, [&calls] { ++calls.cancel; }, [&calls] { ++calls.toggle; }};
}

TEST(KeywordsControlsTest, TheClusterFollowsTheBridgeState) {
    KitTestApp::ensure();
    // showDate and compact are inputs along with the state; every field after them is an
    // expectation.
    struct Case {
        const char* name;
        KeywordsBridge::State state;
        bool showDate, compact;
        bool progress, check, checkEnabled, date;
        // The shown text groups its digits (1,200) and the spoken one does not (1200). Both are
        // compared only when progress is true, so the idle cases leave them empty.
        QString progressText;
        QString spoken;
        // Decides the cancel button's visibility as well: while stopping, the progress block stays
        // but the button goes. The idle cases hold true here without effect, as progress is false.
        bool cancelEnabled;
        // At rest the bar is expected to stand at 0 of 1, because a QProgressBar with the range 0
        // to 0 draws its busy animation instead of an empty bar.
        int barValue, barMaximum;
        const char* toggle;
    };
    KeywordsBridge::State idle;
    idle.checked = "Checked 2 h ago";
    idle.canCheck = true;
    // Copied from idle, so canCheck and the date are still set. The check button and the date must
    // therefore hide because of checking, not because their own data is gone.
    KeywordsBridge::State running = idle;
    running.checking = true;
    running.done = 1200;
    running.total = 2500;
    running.inspectorOpen = true;
    KeywordsBridge::State stopping = running;
    stopping.stopping = true;
    const Case cases[] = {
        {"before the board attaches", {}, true, false, false, true, false, false, "", "", true, 0, 1,
         "Show Find keywords"},
        {"idle with a date", idle, true, false, false, true, true, true, "", "", true, 0, 1, "Show Find keywords"},
        {"idle without room for the date", idle, false, true, false, true, true, false, "", "", true, 0, 1,
         "Show Find keywords"},
        {"checking", running, true, false, true, false, true, false,
         QString::fromUtf8("Checking ranks · 1,200 of 2,500"), "Checking ranks, 1200 of 2500", true, 1200, 2500,
         "Hide Find keywords"},
        {"stopping after Cancel", stopping, true, false, true, false, true, false,
         QString::fromUtf8("Stopping the check · 1,200 of 2,500"), "Stopping the rank check, 1200 of 2500", false,
         1200, 2500, "Hide Find keywords"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsBridge bridge;
        KeywordsControls controls(bridge);
        // Set before the state arrives, so the redraw on attach has to respect options given
        // earlier.
        controls.setOptions(c.showDate, c.compact);
        Calls calls;
        bridge.attach(QUuid::createUuid(), counting(calls), c.state);  // the controls redraw on the change
        // The controls are never shown here, so isVisible would be false for every child;
        // isVisibleTo tells whether a child would appear once its parent does.
        EXPECT_EQ(controls.progressBlock()->isVisibleTo(&controls), c.progress);
        EXPECT_EQ(controls.cancelButton()->isVisibleTo(&controls), c.progress && c.cancelEnabled);
        EXPECT_EQ(controls.checkButton()->isVisibleTo(&controls), c.check);
        EXPECT_EQ(controls.checkButton()->isEnabled(), c.checkEnabled);
        EXPECT_EQ(controls.date()->isVisibleTo(&controls), c.date);
        if (c.progress) {
            EXPECT_EQ(controls.progressText()->text(), c.progressText);
            EXPECT_EQ(controls.progressBlock()->accessibleName(), c.spoken);
            EXPECT_EQ(controls.cancelButton()->isEnabled(), c.cancelEnabled);
        }
        // Compared in the idle cases too, where the bar is hidden.
        EXPECT_EQ(controls.progressBar()->value(), c.barValue);
        EXPECT_EQ(controls.progressBar()->maximum(), c.barMaximum);
        EXPECT_EQ(controls.toggleButton()->accessibleName(), c.toggle);
        EXPECT_EQ(controls.checkButton()->toolTip(), "Check today's App Store rank for every keyword (Ctrl+R)");
        EXPECT_EQ(controls.toggleButton()->toolTip(), "Find keywords (Ctrl+Alt+I)");
        EXPECT_EQ(controls.checkButton()->accessibleName(), "Check ranks");
    }
}

// Runs the same steps under each motion setting. Where c.moves is false, a push must put the new
// count in the text at once and leave the animation stopped.
TEST(KeywordsControlsTest, TheProgressCountRollsOnlyWithFullMotion) {
    KitTestApp::ensure();
    // Plain numbers without digit grouping, which matches the controls only while the counts stay
    // below 1000.
    auto text = [](int done, int total) {
        return QString::fromUtf8("Checking ranks · %1 of %2").arg(done).arg(total);
    };
    for (const MotionCase& c : kMotionCases) {
        SCOPED_TRACE(c.name);
        QWidget holder;
        // The motion setting is put on the holder before the controls exist, and they receive the
        // holder as parent rather than the setting itself.
        UiContext::set(&holder, c.context());
        KeywordsBridge bridge;
        // A stack object with a parent: being declared after the holder it is destroyed first and
        // leaves the holder's child list, so it is not deleted twice.
        KeywordsControls controls(bridge, &holder);
        Calls calls;
        const QUuid board = QUuid::createUuid();
        KeywordsBridge::State state;
        state.checking = true;
        state.done = 100;
        state.total = 900;
        bridge.attach(board, counting(calls), state);
        // Fetched once and used across all later pushes, so the controls must keep one animation
        // object rather than make a new one for each roll.
        QVariantAnimation* roll = controls.progressRoll().animation();
        // A check that has just begun shows its count at once.
        EXPECT_NE(roll->state(), QAbstractAnimation::Running);
        EXPECT_EQ(controls.progressText()->text(), text(100, 900));

        state.done = 500;
        bridge.push(board, state);
        EXPECT_EQ(roll->state() == QAbstractAnimation::Running, c.moves);
        if (c.moves) {
            EXPECT_EQ(roll->duration(), 320);
            EXPECT_EQ(controls.progressText()->text(), text(100, 900));
            // A quarter of 320 is 80 ms. The test asks only for a value strictly between 100 and
            // 500, so it does not depend on the easing curve. No event loop runs before the text
            // is read, so the value cannot move on meanwhile.
            roll->setCurrentTime(roll->duration() / 4);
            const std::int64_t midway = controls.progressRoll().shownValue();
            EXPECT_GT(midway, 100);
            EXPECT_LT(midway, 500);
            EXPECT_EQ(controls.progressText()->text(), text(int(midway), 900));
            // A new total reads at once, the roll going on.
            state.total = 800;
            bridge.push(board, state);
            EXPECT_EQ(controls.progressText()->text(), text(int(midway), 800));
            EXPECT_EQ(roll->state(), QAbstractAnimation::Running);
            // Reaching the full duration ends the roll, so the text reads 500 of 800. Without
            // motion this branch is skipped and the total is still 900.
            roll->setCurrentTime(roll->duration());
        }
        EXPECT_EQ(controls.progressText()->text(), text(500, c.moves ? 800 : 900));

        // The next check starts from its own count, not rolling down from the last one.
        bridge.push(board, KeywordsBridge::State{});
        state.done = 0;
        // The idle state pushed just before marks the end of the last check. Without it, going
        // from 500 to 0 would be a change within one running check.
        bridge.push(board, state);
        EXPECT_NE(roll->state(), QAbstractAnimation::Running);
        EXPECT_EQ(controls.progressRoll().shownValue(), 0);
    }
}

TEST(KeywordsControlsTest, CompactLeavesThePictogramAloneAndMeasuresNarrower) {
    KitTestApp::ensure();
    KeywordsBridge bridge;
    KeywordsControls controls(bridge);
    int full = controls.widthFor(false, false);
    int compact = controls.widthFor(false, true);
    EXPECT_LT(compact, full);
    EXPECT_FALSE(controls.compact());  // measuring keeps the shown options
    controls.setOptions(false, true);
    // The width measured in advance must be the width really taken once the options are set, or a
    // layout that decides by widthFor would misjudge the room.
    EXPECT_EQ(controls.sizeHint().width(), compact);
}

TEST(KeywordsControlsTest, ButtonsAndKeysCallTheBridgeActions) {
    KitTestApp::ensure();
    KeywordsBridge bridge;
    QWidget window;
    // Owned by the window, which is declared after the bridge and so destroyed before it; the
    // controls never outlive the bridge they read.
    auto* controls = new KeywordsControls(bridge, &window);
    window.resize(600, 60);
    window.show();
    window.activateWindow();
    // Qt delivers shortcuts only in the active window, so the key clicks below would do nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Calls calls;
    QUuid owner = QUuid::createUuid();
    KeywordsBridge::State state;
    state.canCheck = true;
    bridge.attach(owner, counting(calls), state);

    QTest::keyClick(&window, Qt::Key_Escape);  // no check runs: no cancel
    EXPECT_EQ(calls.cancel, 0);
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(calls.toggle, 1);
    controls->checkButton()->click();
    EXPECT_EQ(calls.check, 1);

    state.checking = true;
    bridge.push(owner, state);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(calls.cancel, 1);
    // The toggle key works during a check as well as at rest; only Escape depends on one running.
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(calls.toggle, 2);
    controls->cancelButton()->click();
    controls->toggleButton()->click();
    EXPECT_EQ(calls.cancel, 2);
    EXPECT_EQ(calls.toggle, 3);
    EXPECT_FALSE(controls->toggleButton()->isChecked());  // the bridge's state decides, not the click

    // A stopping check is cancelled already: neither Escape nor a click asks again.
    state.stopping = true;
    bridge.push(owner, state);
    QTest::keyClick(&window, Qt::Key_Escape);
    controls->cancelButton()->click();
    EXPECT_EQ(calls.cancel, 2);

    bridge.detach(owner);  // a detached bridge's actions do nothing
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(calls.toggle, 3);
}

}  // namespace
