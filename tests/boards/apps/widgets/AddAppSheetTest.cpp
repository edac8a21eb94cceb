/*
 * Runs the add-app sheet against an engine that is only a lambda: it looks up a canned JSON reply
 * by the command's second word. A test sets `replies` or `held`, builds a sheet, types an id and
 * starts a run, then spins the event loop until the model stops running or a step shows up before
 * it looks at the widgets. `held` is shared with the runner's callback and changes under `mutex`;
 * `replies` is edited without the lock, so the tests touch it only while no run is under way. The
 * count of back-offs is shared by the whole process, so a test that raises it brings it back to
 * zero.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include "boards/apps/AppleBackoff.h"
#include "boards/apps/widgets/AddAppSheet.h"
#include "boards/apps/widgets/AstroImportLink.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "store/AppStore.h"
#include "support/EventLoop.h"
#include "support/TestKit.h"
#include "ui/DialogOfWindow.h"
#include "ui/KitTestApp.h"
#include "ui/StockScrollBars.h"

namespace {

// The sheet over a fake engine; a step named in `held` waits until released.
class AddAppSheetTest : public ::testing::Test {
protected:
    // Qt widgets can be built only once a QApplication exists, so this comes before the test's
    // body.
    void SetUp() override { KitTestApp::ensure(); }

    // A test that stops at a failed ASSERT can leave a step held. Its callback would then wait for
    // good while the runner is being destroyed, so the hold is lifted before the members go.
    void TearDown() override { release(); }

    // Lets a held step answer. An empty `held` equals no step's name, so later steps pass straight
    // through as well.
    void release() {
        {
            // Cleared under the lock, so a callback cannot check the old name, miss the wake-up
            // and then sleep.
            std::lock_guard lock(mutex);
            held.clear();
        }
        // Woken after the lock is gone, so the callback does not wake only to wait for the mutex.
        wake.notify_all();
    }

    // The usual sheet has snapshot mode on. The step list then changes to its progress rows in one
    // go, and the tests that don't study motion see the final layout at once.
    std::unique_ptr<AddAppSheet> sheet(AddAppSheet::Opened opened = {}, Appearance appearance = Appearance::light) {
        UiContext context = UiContext::fallback();
        context.snapshot = true;  // the running bar stands still
        context.appearance = appearance;
        return sheetIn(context, std::move(opened));
    }

    // Builds and shows a sheet with any context. The sheet uses the fixture's runner, so it has to
    // be destroyed before the fixture; the tests keep it in a local pointer.
    std::unique_ptr<AddAppSheet> sheetIn(const UiContext& context, AddAppSheet::Opened opened = {}) {
        const Appearance appearance = context.appearance;
        auto made = std::make_unique<AddAppSheet>(runner, "us", std::nullopt, std::move(opened));
        // Set before show(), so that the first painting already has the right appearance and
        // motion settings.
        UiContext::set(made.get(), context);
        const Theme& theme = Theme::of(appearance);
        QPalette palette = KitTestApp::galleryPalette(theme, theme.windowBackground);
        palette.setColor(QPalette::Base, theme.dark ? QColor(0x2A, 0x2A, 0x2C) : QColor(Qt::white));
        // The link field is disabled during a run, so this is the colour its text takes in the
        // pictures of a running sheet.
        palette.setColor(QPalette::Disabled, QPalette::Text, theme.secondary);
        made->setPalette(palette);
        // The sheet fills its own ground, which Pictures samples near a corner to tell light from
        // dark.
        made->setAutoFillBackground(true);
        made->show();
        return made;
    }

    // Replaces what the field holds. Real key events are used because setText() does not emit
    // textEdited, as a user's typing does.
    void type(AddAppSheet& s, const QString& text) {
        s.linkField()->clear();
        QTest::keyClicks(s.linkField(), text);
    }

    // Needs a text the sheet accepts, since a disabled button ignores the click. The wait ends
    // when the run stops, whether it failed or finished, so the caller checks which it was.
    void runToEnd(AddAppSheet& s) {
        QTest::mouseClick(s.addButton(), Qt::LeftButton);
        ASSERT_TRUE(TestKit::spinUntil([&] { return !s.model().running(); }));
    }

    // Guards `held`, and is the lock the engine's callback waits with.
    std::mutex mutex;
    std::condition_variable wake;
    // The step whose answer waits, such as "rivals"; empty holds nothing.
    std::string held;
    // One good reply for each step, found by the command's second word. Replacing a single entry
    // makes just that step fail; a step without an entry throws out of at().
    std::map<std::string, std::string> replies = {
        {"app", R"({"ok":true,"app_id":"1234567","name":"Gearline: Bike Tracker","cc":"us"})"},
        {"keywords", R"({"ok":true,"app_id":"1234567","keywords":23})"},
        {"rivals", R"({"ok":true,"app_id":"1234567","rivals":4})"},
        {"countries", R"({"ok":true,"app_id":"1234567","countries":12})"},
        {"ranks", R"({"ok":true,"app_id":"1234567","top10":6})"},
    };
    // Declared ahead of the runner that is built with it, so it is destroyed after it.
    FeedErrors ring;
    // Last of the members, so it is destroyed first, while the lock, the condition and the replies
    // its callback uses still exist.
    FeedRunner runner{[this](const Engine::Command& args) -> std::string {
                          std::unique_lock lock(mutex);
                          // Waiting gives up the mutex, so the test can go on to call release()
                          // while a step is held. The condition is checked on each wake-up, so a
                          // stray one does not let the step through.
                          wake.wait(lock, [&] { return held != args.at(1); });
                          return replies.at(args.at(1));
                      },
                      nullptr, ring};
};

// Before a run the sheet offers Add and the Astro link; Open, the rate-limit line and the error
// box are there but hidden.
TEST_F(AddAppSheetTest, ReadyShowsThePlanAndAddFollowsTheField) {
    auto s = sheet();
    EXPECT_EQ(s->size(), QSize(380, 500));
    EXPECT_FALSE(s->addButton()->isEnabled());
    EXPECT_TRUE(s->addButton()->isVisible());
    EXPECT_FALSE(s->openButton()->isVisible());
    EXPECT_TRUE(s->astroLink()->isVisible());
    EXPECT_FALSE(s->rateLimitLine()->isVisible());
    EXPECT_FALSE(s->errorBox()->isVisible());
    EXPECT_EQ(s->linkField()->placeholderText(), "apps.apple.com/…/id");
    // Refused and accepted texts take turns, so the button has to go off again as well as on.
    // Blanks alone count as empty, while a bare id and a link without its scheme are both enough.
    struct Case {
        QString text;
        bool enabled;
    } cases[] = {{"   ", false}, {"1234567", true}, {" ", false}, {"apps.apple.com/us/app/x/id1234567", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        type(*s, c.text);
        EXPECT_EQ(s->addButton()->isEnabled(), c.enabled);
    }
}

TEST_F(AddAppSheetTest, ALongErrorScrollsInsideItsBoxWithTheKitsThinBar) {
    // Plain words without quotes or backslashes, because the text is pasted into a JSON string as
    // it is.
    std::string longError = "The store answered with something unexpected.";
    for (int n = 0; n < 12; ++n) longError += " Line " + std::to_string(n) + " of the answer says more about it.";
    replies["countries"] = R"({"ok":false,"error":")" + longError + R"("})";
    auto s = sheet();
    type(*s, "1234567");
    runToEnd(*s);
    QCoreApplication::processEvents();  // the area shows its bar after a queued look at its range
    ASSERT_TRUE(s->errorBox()->isVisible());
    EXPECT_TRUE(s->errorBox()->verticalScrollBar()->isVisible());
    EXPECT_EQ(StockScrollBars::in(*s), "");
}

// The app step has succeeded by then, so the id is known when countries fails. The user reads a
// plain sentence in place of the engine's text with its 429.
TEST_F(AddAppSheetTest, AFailedCountriesStepShowsTheErrorAndEnablesAddAgain) {
    replies["countries"] = R"({"ok":false,"error":"HTTPError: HTTP Error 429: Too Many Requests"})";
    auto s = sheet();
    type(*s, "1234567");
    runToEnd(*s);
    EXPECT_TRUE(s->errorBox()->isVisible());
    EXPECT_EQ(s->errorText()->text(), "Apple is limiting requests right now. Try again in a few minutes.");
    EXPECT_TRUE(s->addButton()->isVisible());
    EXPECT_TRUE(s->addButton()->isEnabled());
    EXPECT_FALSE(s->openButton()->isVisible());
    EXPECT_TRUE(s->linkField()->isEnabled());
    // An app id is known: the Astro link stays hidden.
    EXPECT_FALSE(s->astroLink()->isVisible());
}

// A failed run leaves the focus in the sheet, on the link field, so the
// user can mend the link and try again without reaching for the mouse.
TEST_F(AddAppSheetTest, AfterAFailedRunTypingGoesOnInTheLinkField) {
    replies["countries"] = R"({"ok":false,"error":"database is locked"})";
    // The sheet needs a real parent window and open() here, as the focus is what is being tested,
    // so it isn't built with the fixture's helper.
    QWidget window;
    window.show();
    auto* s = new AddAppSheet(runner, "us", std::nullopt, {}, &window);
    s->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<AddAppSheet> shown = s;
    s->open();
    // QApplication::focusWidget() reports a widget only in the active window, so the focus means
    // nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    type(*s, "1234567");
    QTest::keyClick(s->linkField(), Qt::Key_Return);
    ASSERT_TRUE(s->model().started());
    ASSERT_TRUE(TestKit::spinUntil([&] { return !s->model().running(); }));
    ASSERT_TRUE(s->errorBox()->isVisible());
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing has the focus";
    EXPECT_EQ(focused, s->linkField());
    // The key goes to whatever has the focus. "1234567" becoming "12345678" shows that the field
    // has it, with the cursor at the end and the old text not selected, since a selection would
    // have been replaced by the 8.
    QTest::keyClicks(focused, "8");
    EXPECT_EQ(s->linkField()->text(), "12345678");
    s->close();
}

// The sheet is built for "us" but the app step answers "gb", so the country handed over must come
// from the reply and not from the sheet's own start value.
TEST_F(AddAppSheetTest, OpenHandsOverTheAppAndItsCountry) {
    replies["app"] = R"({"ok":true,"app_id":"1234567","name":"Gearline","cc":"gb"})";
    std::vector<std::pair<std::string, std::string>> opened;
    auto s = sheet([&](const std::string& id, const std::string& cc) { opened.emplace_back(id, cc); });
    type(*s, "1234567");
    runToEnd(*s);
    ASSERT_TRUE(s->openButton()->isVisible());
    EXPECT_FALSE(s->addButton()->isVisible());
    QTest::mouseClick(s->openButton(), Qt::LeftButton);
    // Comparing the whole list also shows that the callback ran exactly once.
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>{{"1234567", "gb"}}));
    EXPECT_EQ(s->result(), QDialog::Accepted);
    EXPECT_FALSE(s->isVisible());
}

TEST_F(AddAppSheetTest, TheRateLimitLineShowsOnlyWhileARunWaits) {
    auto s = sheet();
    auto& backoff = AppleBackoff::shared();
    // Reports a change of +1 or -1 and spins until the shared count has arrived at the expected
    // number, so the checks that follow never look too early.
    auto reportAndSettle = [&](std::int64_t change, std::int64_t waits) {
        Engine::onBackoff(change);
        ASSERT_TRUE(TestKit::spinUntil([&] { return backoff.waits() == waits; }));
    };
    // A back-off without a run shows nothing.
    reportAndSettle(+1, 1);
    EXPECT_FALSE(s->rateLimitLine()->isVisible());
    // Back to zero, so the table further down counts from nothing.
    reportAndSettle(-1, 0);
    {
        std::lock_guard lock(mutex);
        held = "rivals";
    }
    type(*s, "1234567");
    QTest::mouseClick(s->addButton(), Qt::LeftButton);
    // Once rivals has a state the run has reached the held step and stays there, which keeps the
    // sheet running for the whole table.
    ASSERT_TRUE(TestKit::spinUntil([&] { return s->model().state("rivals").has_value(); }));
    EXPECT_FALSE(s->rateLimitLine()->isVisible());
    EXPECT_FALSE(s->linkField()->isEnabled());
    EXPECT_FALSE(s->astroLink()->isVisible());
    // The count goes 0, 1, 2, 1, 0. The line must outlast the first -1, because one wait is still
    // open, and go only with the last.
    struct Case {
        std::int64_t change, waits;
        bool shown;
    } cases[] = {{+1, 1, true}, {+1, 2, true}, {-1, 1, true}, {-1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waits);
        reportAndSettle(c.change, c.waits);
        EXPECT_EQ(s->rateLimitLine()->isVisible(), c.shown);
    }
    release();
    // The run ends before the sheet goes out of scope.
    ASSERT_TRUE(TestKit::spinUntil([&] { return !s->model().running(); }));
}

TEST_F(AddAppSheetTest, TheFieldDrawsNoTextCursorWhileARunHoldsIt) {
    {
        std::lock_guard lock(mutex);
        held = "rivals";
    }
    auto s = sheet();
    type(*s, "1234567");
    QLineEdit* field = s->linkField();
    // Where the text cursor stands shows in the picture of a field that draws it.
    auto picture = [&](int at) {
        field->setCursorPosition(at);
        return field->grab().toImage();
    };
    // Proves the method first: while the field is idle the two pictures do differ. Without this,
    // equal pictures during the run would say nothing.
    ASSERT_NE(picture(0), picture(7));
    QTest::mouseClick(s->addButton(), Qt::LeftButton);
    ASSERT_TRUE(s->model().running());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_EQ(picture(0), picture(7));
    release();
    ASSERT_TRUE(TestKit::spinUntil([&] { return !s->model().running(); }));
    // The run over, the field takes text and draws its cursor again.
    EXPECT_TRUE(field->isEnabled());
    // Unlocked in both senses: a field left read-only would still count as enabled.
    EXPECT_FALSE(field->isReadOnly());
    EXPECT_NE(picture(0), picture(7));
}

TEST_F(AddAppSheetTest, ReturnInTheFieldStartsARunAndElsewhereOpens) {
    std::vector<std::string> opened;
    auto s = sheet([&](const std::string& id, const std::string&) { opened.push_back(id); });
    type(*s, "1234567");
    QTest::keyClick(s->linkField(), Qt::Key_Return);
    ASSERT_TRUE(s->model().started());
    ASSERT_TRUE(TestKit::spinUntil([&] { return !s->model().running(); }));
    // After a finished run, Return in the field runs again instead of opening.
    s->linkField()->setFocus();
    // Open has taken Add's place by now, so this shows that Return in the field keeps its own
    // meaning instead of pressing the button on show.
    QTest::keyClick(s->linkField(), Qt::Key_Return);
    // Checked with no spinning in between: the key press itself starts the run.
    EXPECT_TRUE(s->model().running());
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(TestKit::spinUntil([&] { return !s->model().running(); }));
}

// Return away from the link field presses "Add", and after the run "Open",
// unless another button has the focus: that one is pressed. Esc closes. A
// dialog of its window with one close control, its own ×.
TEST_F(AddAppSheetTest, ReturnElsewherePressesAddThenOpenAndTheSheetIsADialogOfItsWindow) {
    // A sheet with WA_DeleteOnClose goes by a deferred delete, which processEvents() called from
    // here leaves in the queue, so it is sent by hand. Several rounds let work that one round
    // posts run in the next.
    auto drain = [] {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    // Parent of the three sheets, so one that a failed check leaves open is deleted along with it.
    QWidget window;
    window.show();
    std::vector<std::string> opened;
    // A sheet of the window, open and active, that closes itself for good.
    auto openSheet = [&] {
        auto* made = new AddAppSheet(runner, "us", std::nullopt,
                                     [&](const std::string& id, const std::string&) { opened.push_back(id); }, &window);
        made->setAttribute(Qt::WA_DeleteOnClose);
        made->open();
        return made;
    };
    AddAppSheet* s = openSheet();
    // Turns null when the sheet deletes itself, where the raw pointer would dangle.
    QPointer<AddAppSheet> shown = s;
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    DialogOfWindow::expect(s, &window, true);
    type(*s, "1234567");
    // Nothing focused: Return reaches the sheet itself.
    auto pressAway = [&] {
        // With the focus taken away the key lands on the sheet, not on a button or the field that
        // would handle it first.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        QTest::keyClick(s, Qt::Key_Return);
    };
    // The first press acts as Add and starts the run; the second, after it, acts as Open.
    pressAway();
    ASSERT_TRUE(s->model().started());
    ASSERT_TRUE(TestKit::spinUntil([&] { return !s->model().running(); }));
    pressAway();
    EXPECT_EQ(opened, std::vector<std::string>{"1234567"});
    drain();
    // Either outcome will do: already deleted, or still there but hidden.
    EXPECT_FALSE(shown && shown->isVisible());

    // The close button with the focus takes Return for itself.
    AddAppSheet* closing = openSheet();
    QPointer<AddAppSheet> closed = closing;
    ASSERT_TRUE(QTest::qWaitForWindowActive(closing));
    type(*closing, "1234567");
    auto* close = closing->findChild<QPushButton*>("close");
    ASSERT_NE(close, nullptr);
    // An id has been typed, so Add is enabled and would react if Return went to it. Only the focus
    // on the close button decides.
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Return);
    drain();
    EXPECT_FALSE(closed && closed->isVisible());
    // Still the single entry from the first sheet: closing opened nothing.
    EXPECT_EQ(opened, std::vector<std::string>{"1234567"});

    AddAppSheet* again = openSheet();
    QPointer<AddAppSheet> other = again;
    ASSERT_TRUE(QTest::qWaitForWindowActive(again));
    // Esc goes to the widget with the focus, as from a keyboard, or to the sheet if there is none.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : again, Qt::Key_Escape);
    drain();
    EXPECT_FALSE(other && other->isVisible());
}

TEST_F(AddAppSheetTest, TheStepListTurnsToProgressWithMotionOnlyWhereAllowed) {
    // Motion needs both flags off; either of them alone makes the list jump.
    struct Case {
        const char* name;
        bool snapshot, reduceMotion, animated;
    } cases[] = {
        {"motion", false, false, true},
        {"reduced motion", false, true, false},
        {"snapshot", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Holding the first step keeps the run in progress while the list is measured.
            std::lock_guard lock(mutex);
            held = "app";
        }
        UiContext context = UiContext::fallback();
        context.snapshot = c.snapshot;
        context.reduceMotion = c.reduceMotion;
        auto s = sheetIn(context);
        auto* steps = s->findChild<QWidget*>("addAppSteps");
        ASSERT_TRUE(steps);
        // Measured before the start, as the height changes once the run begins.
        const int plan = steps->height();
        EXPECT_EQ(s->stepsShift(), 0.0);
        type(*s, "1234567");
        QTest::mouseClick(s->addButton(), Qt::LeftButton);
        ASSERT_TRUE(s->model().started());
        QVariantAnimation* turnover = s->stepsTurnover();
        // Compares both ways: the turn must run in the first case and must not in the other two.
        EXPECT_EQ(turnover->state() == QAbstractAnimation::Running, c.animated);
        if (c.animated) {
            EXPECT_LT(s->stepsShift(), 1.0);
            EXPECT_LT(steps->height(), 274);
            // Jumps to the end of the turn instead of waiting for it in real time.
            turnover->setCurrentTime(turnover->duration());
        }
        // The progress rows stand in full: five rows of 50 with 6 between.
        EXPECT_EQ(s->stepsShift(), 1.0);
        // 5 × 50 = 250 for the rows and 4 × 6 = 24 for the gaps make 274, against 210 for the
        // plan.
        EXPECT_EQ(steps->height(), 274);
        EXPECT_EQ(plan, 210);
        // This also clears the hold, so the second run below goes through unhindered. The next
        // case sets it again.
        release();
        ASSERT_TRUE(TestKit::spinUntil([&] { return !s->model().running(); }));
        // A second run starts from the progress rows: nothing turns again.
        s->model().start();
        EXPECT_TRUE(s->model().running());
        EXPECT_NE(turnover->state(), QAbstractAnimation::Running);
        EXPECT_EQ(s->stepsShift(), 1.0);
        ASSERT_TRUE(TestKit::spinUntil([&] { return !s->model().running(); }));
    }
}

// The lookup minds upper and lower case: "Ranks" is not "ranks" and gets appAdd, the icon unknown
// keys fall back to.
TEST_F(AddAppSheetTest, StepIconsFollowTheTable) {
    struct Case {
        std::string key;
        BrandIcon icon;
    } cases[] = {{"app", BrandIcon::appAdd},          {"keywords", BrandIcon::stepWords},
                 {"rivals", BrandIcon::goalRival},    {"countries", BrandIcon::globeMeridian},
                 {"ranks", BrandIcon::stepRanks},     {"Ranks", BrandIcon::appAdd},
                 {"nothing", BrandIcon::appAdd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(AddAppSheet::icon(c.key), c.icon);
    }
}

TEST_F(AddAppSheetTest, TheAstroLinkRunsBeforeAtOnceAndOpensLater) {
    int before = 0, opened = 0;
    AstroImportLink link("Coming from Astro? Import your apps and keywords", [&] { ++before; }, [&] { ++opened; });
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    // The first callback runs inside the click, before any event is handled. The second comes only
    // once the loop turns, and must not bring the first along again.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(TestKit::spinUntil([&] { return opened == 1; }));
    EXPECT_EQ(before, 1);
}

// The four states, light and dark; OSTRALYN_ADDAPP_PNG names a folder that keeps them.
TEST_F(AddAppSheetTest, Pictures) {
    // The pictures are saved here on any run, so saving is tested even when nobody asks to keep
    // them.
    TestKit::TempDir temp;
    const char* keep = std::getenv("OSTRALYN_ADDAPP_PNG");
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string tone = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(tone);
        std::map<std::string, QImage> shots;
        {
            // Each state has a sheet of its own in its own scope, so nothing carries over from one
            // picture to the next.
            auto s = sheet({}, appearance);
            shots["ready"] = s->grab().toImage();
        }
        {
            std::lock_guard lock(mutex);
            held = "rivals";
        }
        {
            auto s = sheet({}, appearance);
            type(*s, "https://apps.apple.com/us/app/gearline/id1234567");
            QTest::mouseClick(s->addButton(), Qt::LeftButton);
            ASSERT_TRUE(TestKit::spinUntil([&] { return s->model().state("rivals").has_value(); }));
            // Adds the rate-limit line to the running picture. The report reaches the sheet
            // through the event loop, hence the wait.
            Engine::onBackoff(+1);
            ASSERT_TRUE(TestKit::spinUntil([&] { return s->rateLimitLine()->isVisible(); }));
            shots["running"] = s->grab().toImage();
            Engine::onBackoff(-1);
            // The count outlives this sheet, so it must be back at zero before the next picture or
            // test.
            ASSERT_TRUE(TestKit::spinUntil([&] { return AppleBackoff::shared().waits() == 0; }));
            release();
            ASSERT_TRUE(TestKit::spinUntil([&] { return !s->model().running(); }));
        }
        // Kept so that the "done" picture, and the dark round after the light one, get the good
        // reply again.
        const std::string countries = replies["countries"];
        replies["countries"] = R"({"ok":false,"error":"database is locked"})";
        {
            auto s = sheet({}, appearance);
            type(*s, "1234567");
            runToEnd(*s);
            shots["failed"] = s->grab().toImage();
        }
        replies["countries"] = countries;
        {
            auto s = sheet({}, appearance);
            type(*s, "1234567");
            runToEnd(*s);
            shots["done"] = s->grab().toImage();
        }
        for (const auto& [name, image] : shots) {
            SCOPED_TRACE(name);
            ASSERT_FALSE(image.isNull());
            // A grab is in device pixels: at a ratio of 2 it measures 760 × 1000, which comes to
            // 380 × 500 points.
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(380, 500));
            // A corner pixel shows the bare ground, which has to be dark in the dark appearance
            // and light in the other.
            EXPECT_EQ(image.pixelColor(4, 4).lightness() < 128, appearance == Appearance::dark);
            std::string file = "addapp-" + name + "-" + tone + ".png";
            EXPECT_TRUE(image.save(QString::fromStdString((temp.path() / file).string())));
            // Names run like "addapp-ready-light.png", so the four states in two tones give eight
            // files.
            if (keep) image.save(QString::fromStdString(std::string(keep) + "/" + file));
        }
    }
}

}  // namespace
