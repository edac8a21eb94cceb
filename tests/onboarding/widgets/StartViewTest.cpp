/*
 * Drives the start screen through its clipboard, keyboard, mouse and sign-in behaviour. The first
 * row has two roles: it pastes when the clipboard holds an App Store link and a paste callback
 * exists, otherwise it adds. The fixture's callbacks record what was triggered, so a test arranges
 * the clipboard, builds the view, acts on a row and compares the counters. The clipboard is shared
 * by the whole process, which is why the fixture empties it before and after each test. The two
 * snapshot tests do without the fixture and check the rendered screen instead.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

#include "onboarding/widgets/StartView.h"
#include "snapshot/SnapshotBuilders.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "ui/kit/ActionButton.h"

namespace {

namespace fs = std::filesystem;

const QString kAddTitle = "Add with an App Store link";
const QString kAddDetail = "Copy the link in the App Store, then paste it in.";
const QString kPasteTitle = "Paste App Store link";

class StartViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // Builds a shown view wired to the fixture's counters. The state callback reads connected_
    // when it is called, not when it is made, so a test can change the field later and have the
    // view ask again. With withPaste false the paste callback stays an empty std::function. The
    // callbacks capture this, so a view must not outlive the fixture; the tests keep it in a local
    // variable.
    std::unique_ptr<StartView> view(bool withPaste = true, std::optional<bool> connected = std::nullopt) {
        connected_ = connected;
        StartView::Paste paste;
        if (withPaste) paste = [this](const std::string& link) { pasted.push_back(link); };
        auto made = std::make_unique<StartView>([this] { ++added; }, paste, [this] { ++signIns; },
                                                [this] { return connected_; }, nullptr, [this] { ++imports; });
        made->resize(900, 700);
        made->show();
        return made;
    }

    int added = 0;
    int signIns = 0;
    int imports = 0;
    std::vector<std::string> pasted;
    std::optional<bool> connected_;
};

TEST_F(StartViewTest, TheFirstRowFollowsTheClipboard) {
    struct Case {
        const char* name;
        QString clipboard;
        bool withPaste;
        QString title;
        QString detail;
        std::optional<std::string> pastes;  // none: the row adds
    };
    const Case cases[] = {
        {"link with spaces", "  https://apps.apple.com/us/app/sky-notes/id6700000001  ", true, kPasteTitle,
         "Adds apps.apple.com/us/app/sky-notes/id6700000001", "https://apps.apple.com/us/app/sky-notes/id6700000001"},
        {"link with a newline", "https://apps.apple.com/app/id123456789\n", true, kPasteTitle,
         "Adds apps.apple.com/app/id123456789", "https://apps.apple.com/app/id123456789"},
        {"link without scheme", "apps.apple.com/app/id123456789", true, kPasteTitle,
         "Adds apps.apple.com/app/id123456789", "apps.apple.com/app/id123456789"},
        {"plain id", "6700000001", true, kAddTitle, kAddDetail, std::nullopt},
        {"other text", "Sky Notes", true, kAddTitle, kAddDetail, std::nullopt},
        {"other host", "https://example.com/app/id123456789", true, kAddTitle, kAddDetail, std::nullopt},
        {"empty", "", true, kAddTitle, kAddDetail, std::nullopt},
        {"no paste callback", "https://apps.apple.com/app/id123456789", false, kAddTitle, kAddDetail, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters belong to the fixture and live through the whole loop, so each case starts
        // them afresh.
        added = 0;
        pasted.clear();
        // Set before the view is built, because the row must already be right at construction,
        // with no activation event to prompt it.
        QGuiApplication::clipboard()->setText(c.clipboard);
        auto start = view(c.withPaste);
        EXPECT_EQ(start->firstRow()->title(), c.title);
        EXPECT_EQ(start->firstRow()->detail(), c.detail);
        EXPECT_EQ(start->firstRow()->accessibleName(), c.title);
        start->firstRow()->click();
        if (c.pastes) {
            EXPECT_EQ(pasted, std::vector<std::string>{*c.pastes});
            EXPECT_EQ(added, 0);
        } else {
            EXPECT_TRUE(pasted.empty());
            EXPECT_EQ(added, 1);
        }
    }
}

TEST_F(StartViewTest, ALinkGoneBeforeTheClickAdds) {
    QGuiApplication::clipboard()->setText("https://apps.apple.com/app/id123456789");
    auto start = view();
    ASSERT_EQ(start->firstRow()->title(), kPasteTitle);
    // The row's title is now out of date. The click has to look at the clipboard again instead of
    // trusting the title, or it would hand over a link that is no longer there; it also corrects
    // the title.
    QGuiApplication::clipboard()->setText("a note");
    start->firstRow()->click();
    EXPECT_TRUE(pasted.empty());
    EXPECT_EQ(added, 1);
    EXPECT_EQ(start->firstRow()->title(), kAddTitle);
    EXPECT_FALSE(start->clipboardText());
}

TEST_F(StartViewTest, ReturningToTheApplicationChecksTheClipboardAgain) {
    auto start = view();
    ASSERT_EQ(start->firstRow()->title(), kAddTitle);
    QGuiApplication::clipboard()->setText("https://apps.apple.com/app/id123456789");
    // Emitting the application's signal by hand plays the user leaving and coming back. The new
    // link alone and the inactive state leave the title as it was; the active state is what makes
    // the view read the clipboard.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(start->firstRow()->title(), kAddTitle);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(start->firstRow()->title(), kPasteTitle);
    EXPECT_EQ(start->clipboardLink(), QString("apps.apple.com/app/id123456789"));
}

TEST_F(StartViewTest, ReturnTriggersTheFirstRow) {
    QGuiApplication::clipboard()->setText("https://apps.apple.com/app/id123456789");
    auto start = view();
    start->firstRow()->setFocus();
    QTest::keyClick(start->firstRow(), Qt::Key_Return);
    EXPECT_EQ(pasted, std::vector<std::string>{"https://apps.apple.com/app/id123456789"});
    // With the link gone the same row adds instead of pasting. This time the key is the keypad's
    // Enter and goes to the view itself, not to the row, and it must still reach the first row
    // rather than the importer.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(start.get(), Qt::Key_Enter);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(imports, 0);
}

// The first row is the window's default action: Return triggers it wherever
// the focus is, unless another button has it (pressed itself) or a text field.
TEST_F(StartViewTest, ReturnAnywhereInTheWindowTriggersTheFirstRowButNotFromAnotherButtonOrAField) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* list = new QListWidget(&window);
    list->addItem("Gearline");
    auto* other = new ActionButton("Elsewhere", &window);
    int others = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++others; });
    // The paste callback is empty, so the first row adds whatever the clipboard holds and the
    // added counter is enough to detect it. The window is the parent of this view and the other
    // widgets and deletes them.
    auto* start = new StartView([this] { ++added; }, {}, [this] { ++signIns; }, [] { return std::optional<bool>(); },
                                &window, [this] { ++imports; });
    for (QWidget* each : std::initializer_list<QWidget*>{field, list, other, start}) column->addWidget(each);
    window.resize(900, 900);
    window.show();
    window.activateWindow();
    // Keyboard focus exists only in an active window; without this wait the hasFocus() check below
    // could fail at random.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        const char* name;
        QWidget* focus;  // none: nothing in the window has the focus
        int added, imports, others;
    };
    // The three expected numbers are added, imports and others. A focused button acts for itself,
    // so the second row gives 0, 1, 0, and Return in the text field triggers nothing.
    const Case cases[] = {
        {"nothing focused", nullptr, 1, 0, 0},
        {"a list beside", list, 1, 0, 0},
        {"the first row", start->firstRow(), 1, 0, 0},
        {"the second row", start->secondRow(), 0, 1, 0},
        {"another button", other, 0, 0, 1},
        {"a text field", field, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        added = imports = others = 0;
        // A case without a widget has to drop the focus left by the case before it or given by Qt
        // when the window opened.
        if (c.focus) {
            c.focus->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(c.focus->hasFocus());
        } else if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        // keyClick() sends the key straight to the widget it is given, so the target is chosen as
        // a real key press would be: the focused widget, or else the window.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(imports, c.imports);
        EXPECT_EQ(others, c.others);
    }
}

TEST_F(StartViewTest, TheSecondRowOpensTheImporter) {
    auto start = view();
    EXPECT_EQ(start->secondRow()->title(), "Import from Astro");
    EXPECT_EQ(start->secondRow()->detail(), "Brings your apps, keywords and rank history.");
    EXPECT_TRUE(start->firstRow()->primary());
    EXPECT_FALSE(start->secondRow()->primary());
    start->secondRow()->click();
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(added, 0);
}

TEST_F(StartViewTest, TheSignInLinkShowsWhileTheConsoleIsNotConnected) {
    struct Case {
        std::optional<bool> connected;
        bool shown;
    };
    // An unknown state counts as not connected, so the link shows for it just as for false.
    const Case cases[] = {{std::nullopt, true}, {false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connected ? (*c.connected ? "true" : "false") : "unknown");
        auto start = view(true, c.connected);
        EXPECT_EQ(start->signInLink()->isVisible(), c.shown);
        EXPECT_EQ(start->signInLink()->text(), "Sign in to Apple Ads for keyword popularity");
        // The console's state changes while the screen shows.
        connected_ = c.shown;  // shown: now connected; hidden: now signed out
        // Changing connected_ does not reach the view by itself; this call makes it ask the
        // callback again. For the unknown case the answer is now true and the link must disappear.
        start->consoleChanged();
        EXPECT_EQ(start->signInLink()->isVisible(), !c.shown);
    }
    auto start = view(true, false);
    start->signInLink()->click();
    EXPECT_EQ(signIns, 1);
}

TEST_F(StartViewTest, ALongLinkKeepsToTwoLinesCutInTheMiddle) {
    // The 160 letters make the link too long for two lines. The cut, marked by an ellipsis
    // (U+2026), has to fall before the end so that the id stays readable.
    QString link = "https://apps.apple.com/us/app/" + QString(160, 'x') + "-journal-and-notes/id6700000001";
    QGuiApplication::clipboard()->setText(link);
    auto start = view();
    QStringList lines = start->firstRow()->shownDetail();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(QChar(0x2026)));
    EXPECT_TRUE(lines[1].endsWith("id6700000001"));
}

TEST(StartSnapshotRun, RendersThroughTheExecutableInBothAppearances) {
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        TestKit::TempDir home;
        TestKit::TempDatabase database;
        fs::path out = home / "start.png";
        // The executable runs as its own process, with the home, configuration, data and state
        // folders and the database all in temporary places, so the user's own files neither affect
        // the picture nor get changed.
        auto run = TestKit::ostralyn({"--snapshot", "Start", "-", out.string(), "900", "--appearance", appearance},
                                     {{"VT_DB", database.path().string()},
                                      {"HOME", home.path().string()},
                                      {"XDG_CONFIG_HOME", (home / "config").string()},
                                      {"XDG_DATA_HOME", (home / "data").string()},
                                      {"XDG_STATE_HOME", (home / "state").string()}});
        ASSERT_EQ(run.status, 0) << run.err;
        QImage image(QString::fromStdString(out.string()));
        ASSERT_FALSE(image.isNull());
        // Dividing by the pixel ratio compares logical sizes: 1800 by 1640 pixels at ratio 2 would
        // also give 900 by 820. The width is the one passed on the command line.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(900, 820));
    }
}

TEST(StartSnapshot, TheBuilderDrawsTheAddRowAndTheSignInLink) {
    KitTestApp::ensure();
    StartView::installSnapshot();
    QGuiApplication::clipboard()->setText("https://apps.apple.com/app/id123456789");
    auto screen = Snapshot::make({"Start", "-", "s.png", 900});
    ASSERT_TRUE(screen);
    auto* start = dynamic_cast<StartView*>(screen->view.get());
    ASSERT_TRUE(start);
    screen->view->show();
    // No paste action: the clipboard's link is not offered.
    EXPECT_EQ(start->firstRow()->title(), kAddTitle);
    EXPECT_TRUE(start->signInLink()->isVisible());
    // No fixture clears up here, and a link left behind would be visible to later code in this
    // process.
    QGuiApplication::clipboard()->clear();
}

}  // namespace
