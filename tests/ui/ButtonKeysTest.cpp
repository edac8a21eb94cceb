/*
 * Sends key events to focused widgets and counts which buttons report a click, so the rules for
 * Return, Enter and Space are checked by their effect. Two tests need an active window: they build
 * and watch the buttons, show the window, and then for each case clear the counts, move the focus
 * and press a key. Both compare the total number of clicks as well, so a second button answering
 * the same key is noticed. The last test asks the key rule directly, without showing a window.
 */
#include "ui/kit/ButtonKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "ui/KitTestApp.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/SheetKeys.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextButton.h"
#include "ui/kit/TickBox.h"

namespace {

// Counts the clicks of every button it is given, by name.
struct PressCount {
    // A name without an entry has had no clicks, so clearing the map resets all counters and
    // leaves the connections in place.
    std::map<QString, int> clicks;
    void watch(QAbstractButton* button, const QString& name) {
        // The lambda holds `this` and has no context object, so the connection lasts as long as
        // the button; the counter must stay at the same address while its buttons can still be
        // clicked.
        QObject::connect(button, &QAbstractButton::clicked, [this, name] { ++clicks[name]; });
    }
    int of(const QString& name) const {
        auto it = clicks.find(name);
        return it == clicks.end() ? 0 : it->second;
    }
};

void showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    // A widget reports the focus only in an active window, hence the wait. A failed ASSERT here
    // leaves this helper alone, and the calling test runs on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

}  // namespace

class ButtonKeysTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
};

// A first-run screen: its call to action answers Return anywhere in the
// window, but a link or another button with the focus is pressed itself.
TEST_F(ButtonKeysTest, ReturnPressesTheFocusedButtonAndTheCallToActionOnlyOtherwise) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* start = new PrimaryButton("Get started", &window);
    auto* skip = new ActionButton("Skip setup", ActionButton::Look::link, false, &window);
    auto* plain = new TextButton("Later", TextButton::Role::bordered, &window);
    auto* close = new SymbolButton("xmark", 12, 18, "Close", &window);
    auto* tool = new ChromeButton(28, &window);
    tool->addText("Go to");
    for (QWidget* each : std::initializer_list<QWidget*>{start, skip, plain, close, tool}) {
        each->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(each);
    }
    PressCount count;
    count.watch(start, "Get started");
    count.watch(skip, "Skip setup");
    count.watch(plain, "Later");
    count.watch(close, "Close");
    count.watch(tool, "Go to");
    showActive(&window);

    struct Case {
        const char* name;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString pressed;
    };
    // `start` is expected only in its own row; in the others it has to stay silent although it is
    // enabled.
    const Case cases[] = {
        {"Return on a link", skip, Qt::Key_Return, Qt::NoModifier, "Skip setup"},
        {"Enter on the keypad", skip, Qt::Key_Enter, Qt::KeypadModifier, "Skip setup"},
        {"Space on a link", skip, Qt::Key_Space, Qt::NoModifier, "Skip setup"},
        {"Return on a bordered button", plain, Qt::Key_Return, Qt::NoModifier, "Later"},
        {"Return on a symbol button", close, Qt::Key_Return, Qt::NoModifier, "Close"},
        {"Return on a toolbar button", tool, Qt::Key_Return, Qt::NoModifier, "Go to"},
        {"Space on a toolbar button", tool, Qt::Key_Space, Qt::NoModifier, "Go to"},
        {"Return on the call to action", start, Qt::Key_Return, Qt::NoModifier, "Get started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        count.clicks.clear();
        c.focus->setFocus(Qt::TabFocusReason);
        // The rules under test depend on the focus, so a row that failed to get it would prove
        // nothing.
        ASSERT_TRUE(c.focus->hasFocus());
        QTest::keyClick(c.focus, c.key, c.modifiers);
        EXPECT_EQ(count.of(c.pressed), 1);
        // The named count alone would miss a doubled press: one click each on "Skip setup" and
        // "Get started" passes the check above but totals 2.
        int total = 0;
        for (const auto& [name, clicks] : count.clicks) total += clicks;
        EXPECT_EQ(total, 1) << "pressed more than the one button";
    }

    // A disabled call to action leaves Return with the focused button, and
    // a held key presses once.
    start->setEnabled(false);
    count.clicks.clear();
    skip->setFocus(Qt::TabFocusReason);
    QTest::keyPress(skip, Qt::Key_Return);
    // keyClick makes no repeats, so the held key is built by hand: the last argument marks the
    // event as an auto-repeat, sent between press and release.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
    QApplication::sendEvent(skip, &repeat);
    QTest::keyRelease(skip, Qt::Key_Return);
    EXPECT_EQ(count.of("Skip setup"), 1);
    EXPECT_EQ(count.of("Get started"), 0);
}

// In a sheet the default button takes Return from a tick box or a one-line
// field, never from another button, and a multi-line field keeps it.
TEST_F(ButtonKeysTest, ASheetsDefaultButtonWaitsForTheFocusToLeaveOtherButtons) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    auto* sheet = new QDialog(&owner, SheetKeys::flags(false));
    auto* column = new QVBoxLayout(sheet);
    auto* tick = new TickBox("Weekly", sheet);
    auto* field = new QLineEdit(sheet);
    auto* notes = new QPlainTextEdit(sheet);
    auto* cancel = new ActionButton("Cancel", ActionButton::Look::quiet, false, sheet);
    auto* track = new ActionButton("Track", ActionButton::Look::accent, false, sheet);
    track->setDefault(true);
    for (QWidget* each : std::initializer_list<QWidget*>{tick, field, notes, cancel, track}) column->addWidget(each);
    SheetKeys::install(sheet);
    PressCount count;
    count.watch(cancel, "Cancel");
    count.watch(track, "Track");
    showActive(sheet);

    struct Case {
        const char* name;
        QWidget* focus;
        QString pressed;  // empty: none
    };
    const Case cases[] = {
        {"another button", cancel, "Cancel"},
        {"the default button itself", track, "Track"},
        {"a tick box", tick, "Track"},
        {"a one-line field", field, "Track"},
        {"a multi-line field", notes, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        count.clicks.clear();
        c.focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.focus, Qt::Key_Return);
        int total = 0;
        for (const auto& [name, clicks] : count.clicks) total += clicks;
        // With no button expected the total must be 0, so Return in the notes may press neither
        // Cancel nor Track.
        EXPECT_EQ(total, c.pressed.isEmpty() ? 0 : 1);
        if (!c.pressed.isEmpty()) EXPECT_EQ(count.of(c.pressed), 1);
    }
    EXPECT_FALSE(tick->isChecked()) << "Return is no tick";
    // Exactly one line break: the notes had the focus in one row only, and a Return leaking in
    // from another row would add a second.
    EXPECT_EQ(notes->toPlainText(), "\n");
}

// No window is shown here, so the answers rest on the widget and its state, not on who has the
// focus.
TEST_F(ButtonKeysTest, ReturnBelongsToButtonsItPressesAndToTextFields) {
    QWidget window;
    auto* button = new ActionButton("Go", &window);
    auto* tick = new TickBox("On", &window);
    auto* field = new QLineEdit(&window);
    auto* notes = new QPlainTextEdit(&window);
    auto* bare = new QWidget(&window);
    EXPECT_TRUE(ButtonKeys::keepsReturn(button));
    EXPECT_TRUE(ButtonKeys::keepsReturn(field));
    EXPECT_TRUE(ButtonKeys::keepsReturn(notes));
    EXPECT_FALSE(ButtonKeys::keepsReturn(tick));
    EXPECT_FALSE(ButtonKeys::keepsReturn(bare));
    // Null is accepted and means that nobody keeps the key.
    EXPECT_FALSE(ButtonKeys::keepsReturn(nullptr));
    button->setEnabled(false);
    EXPECT_FALSE(ButtonKeys::keepsReturn(button));
}
