/*
 * Drives the sheet that edits a tag or a note for some keywords and checks its title, its buttons,
 * its scroll bars, its keys and its tie to the window below it. Most tests build a TermEdit, hand
 * it to a fresh TermEditSheet, act on the sheet and read the outcome from its done signal through
 * a QSignalSpy. That signal carries an optional command: a list of strings when something is to be
 * saved, nullopt when the sheet was cancelled or had nothing to send. KitTestApp::ensure() comes
 * before the first widget in each test, because Qt cannot build widgets without an application
 * object.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "boards/keywords/widgets/TermEditSheet.h"
#include "ui/DialogOfWindow.h"
#include "ui/KitTestApp.h"
#include "ui/StockScrollBars.h"

namespace {

using Command = std::optional<std::vector<std::string>>;

// A tag title counts the keywords and keeps the plural even for one, while a note title quotes its
// keyword. A note with no keywords still gets a title, with nothing between the quotes.
TEST(TermEditSheetTest, TitleNamesTheEdit) {
    struct Case {
        TermEdit edit;
        QString title;
    } cases[] = {
        {TermEdit::make(TermEdit::Kind::tag, "1", "us", {"a", "b", "c"}), "Tag 3 keywords"},
        {TermEdit::make(TermEdit::Kind::tag, "1", "us", {"a"}), "Tag 1 keywords"},
        {TermEdit::make(TermEdit::Kind::note, "1", "us", {"karaoke"}), "Note for \u201Ckaraoke\u201D"},
        {TermEdit::make(TermEdit::Kind::note, "1", "us", {}), "Note for \u201C\u201D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(TermEditSheet::titleFor(c.edit), c.title);
    }
    // The page carries that title; the title bar names the program, capitalised.
    KitTestApp::ensure();
    // titleFor ran above before ensure(), so it has to work without an application object; a
    // widget such as this one has to wait until that object exists.
    TermEditSheet sheet(cases[2].edit, {});
    EXPECT_EQ(sheet.windowTitle(), "Ostralyn");
}

// The two kinds order their command differently. A tag sends its new text before the keywords, as
// in tag, 6443, fr, new, a, b, but a note sends the keyword first and its text last, as in note,
// 6443, fr, b, old note.
TEST(TermEditSheetTest, ButtonsHandBackTheCommandOnce) {
    KitTestApp::ensure();
    TermEdit tag = TermEdit::make(TermEdit::Kind::tag, "6443", "fr", {"a", "b"});
    TermEdit note = TermEdit::make(TermEdit::Kind::note, "6443", "fr", {"b"}, "old note");
    struct Case {
        const char* name;
        TermEdit edit;
        std::vector<std::string> knownTags;
        std::function<void(TermEditSheet&)> act;
        QString startText;
        Command expected;
    } cases[] = {
        {"typed tag, trimmed", tag, {}, [](TermEditSheet& s) { s.setText("  new "); s.saveButton()->click(); },
         "", Command({"tag", "6443", "fr", "new", "a", "b"})},
        {"a known tag replaces what was typed", tag, {"Zeta", "alpha"},
         [](TermEditSheet& s) {
             s.setText("typed");
             // Button 0 has to be Zeta: the buttons keep the order of knownTags, where a sort that
             // ignores case would put alpha first.
             s.tagButtons()[0]->click();
             s.saveButton()->click();
         },
         "", Command({"tag", "6443", "fr", "Zeta", "a", "b"})},
        {"spaces only send nothing", tag, {}, [](TermEditSheet& s) { s.setText("   "); s.saveButton()->click(); }, "",
         std::nullopt},
        {"cancel sends nothing", tag, {}, [](TermEditSheet& s) { s.setText("x"); s.cancelButton()->click(); }, "",
         std::nullopt},
        {"note starts with the current note", note, {}, [](TermEditSheet& s) { s.saveButton()->click(); }, "old note",
         Command({"note", "6443", "fr", "b", "old note"})},
        {"cleared note sends no fifth value", note, {}, [](TermEditSheet& s) { s.setText(""); s.saveButton()->click(); },
         "old note", Command({"note", "6443", "fr", "b"})},
        {"escape cancels", note, {}, [](TermEditSheet& s) { s.reject(); }, "old note", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermEditSheet sheet(c.edit, c.knownTags);
        EXPECT_EQ(sheet.text(), c.startText);
        EXPECT_EQ(sheet.tagButtons().size(), c.knownTags.size());
        // The spy must be connected before act runs, since it records only what is emitted after
        // it is made.
        QSignalSpy done(&sheet, &TermEditSheet::done);
        c.act(sheet);
        sheet.cancelButton()->click();  // a second ending is ignored
        // An ASSERT, because at(0) on the next line needs one recorded signal to read.
        ASSERT_EQ(done.count(), 1);
        EXPECT_EQ(done.at(0).at(0).value<Command>(), c.expected);
    }
}

TEST(TermEditSheetTest, TheKnownTagsScrollSidewaysWithTheKitsBarOnlyWhenTheyOverflow) {
    KitTestApp::ensure();
    TermEdit tag = TermEdit::make(TermEdit::Kind::tag, "6443", "fr", {"a"});
    std::vector<std::string> many;
    // Thirty labels, from "tag number 0" to "tag number 29", make a row too wide for the sheet.
    for (int n = 0; n < 30; ++n) many.push_back("tag number " + std::to_string(n));
    struct Case {
        const char* name;
        std::vector<std::string> knownTags;
        bool bar;
    } cases[] = {{"two tags fit", {"Zeta", "alpha"}, false}, {"thirty overflow", many, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TermEditSheet sheet(tag, c.knownTags);
        // isVisible() is false for each child of a hidden window, so without show() the bar would
        // look absent in both cases.
        sheet.show();
        QCoreApplication::processEvents();  // the area shows or hides its bars after a queued look at their range
        // findChild matches QScrollArea and its subclasses. A QPlainTextEdit derives from
        // QAbstractScrollArea instead, so a text field cannot be mistaken for the strip.
        auto* strip = sheet.findChild<QScrollArea*>();
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->horizontalScrollBar()->isVisible(), c.bar);
        EXPECT_EQ(StockScrollBars::in(sheet), "");
        // The last tag can be scrolled to and clicked whole.
        strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
        // back() needs at least one button, which both cases provide.
        QPushButton* last = sheet.tagButtons().back();
        // The button's rectangle is moved into the viewport's coordinates, so contains() fails if
        // even one edge of the last tag is cut off after scrolling to the end.
        const QRect shown(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(strip->viewport()->rect().contains(shown));
    }
    // The note grows to eight lines, then scrolls with the same bar.
    TermEditSheet note(TermEdit::make(TermEdit::Kind::note, "6443", "fr", {"b"}), {});
    // Guards the check below: an empty answer says something about the bars only if the sheet has
    // an area that scrolls.
    ASSERT_GT(StockScrollBars::scrollingAreas(note), 0);
    EXPECT_EQ(StockScrollBars::in(note), "");
}

// Keys as in the desktop's dialogs: Return saves wherever the focus is, but
// in the note field it starts a new line; Esc cancels. Steps are keys only.
// Return saves from the tag field or from outside the note; on a focused
// button it presses that button; Esc cancels.
TEST(TermEditSheetTest, ReturnSavesUnlessTheNoteOrAnotherButtonHasTheFocusAndEscCancels) {
    KitTestApp::ensure();
    TermEdit tag = TermEdit::make(TermEdit::Kind::tag, "6443", "fr", {"a"});
    TermEdit note = TermEdit::make(TermEdit::Kind::note, "6443", "fr", {"b"}, "old");
    // Returns a step to run later. The focus widget is looked up when the step runs, not when the
    // table is built, so each key goes wherever the step before it left the focus.
    auto key = [](Qt::Key pressed) {
        return [pressed] { QTest::keyClick(QApplication::focusWidget(), pressed); };
    };
    auto typed = [](const char* text) { return [text] { QTest::keyClicks(QApplication::focusWidget(), text); }; };
    // The table is built before any sheet exists, so toCancel and toSave capture this pointer by
    // reference and see the sheet that the loop stores in it.
    TermEditSheet* shown = nullptr;
    auto toCancel = [&shown] { shown->cancelButton()->setFocus(Qt::TabFocusReason); };
    auto toSave = [&shown] { shown->saveButton()->setFocus(Qt::TabFocusReason); };
    struct Case {
        const char* name;
        TermEdit edit;
        std::vector<std::function<void()>> steps;
        // Whether the steps close the sheet; if not, done must stay silent and text is compared
        // instead of expected.
        bool ends;
        Command expected;
        QString text;  // what the sheet holds when it does not end
    } cases[] = {
        {"Return in the tag field", tag, {typed("new"), key(Qt::Key_Return)}, true, Command({"tag", "6443", "fr", "new", "a"}), {}},
        {"Enter in the tag field", tag, {typed("new"), key(Qt::Key_Enter)}, true, Command({"tag", "6443", "fr", "new", "a"}), {}},
        {"Return on a known tag's button takes that tag", tag, {typed("new"), key(Qt::Key_Tab), key(Qt::Key_Return)},
         false, std::nullopt, "Zeta"},
        {"Return on Cancel cancels", tag, {typed("new"), toCancel, key(Qt::Key_Return)}, true, std::nullopt, {}},
        {"Return in the note adds a line", note, {key(Qt::Key_End), key(Qt::Key_Return), typed("more")}, false, std::nullopt,
         "old\nmore"},
        {"Return on Save after the note saves it", note,
         {key(Qt::Key_End), key(Qt::Key_Return), typed("more"), toSave, key(Qt::Key_Return)}, true,
         Command({"note", "6443", "fr", "b", "old\nmore"}), {}},
        {"Esc cancels", note, {typed("x"), key(Qt::Key_Escape)}, true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One known tag is enough: in the row that uses Tab, a single press leads from the tag
        // field to the Zeta button, and Return there fills in Zeta in place of "new" without
        // ending the sheet.
        TermEditSheet sheet(c.edit, {"Zeta"});
        shown = &sheet;
        QSignalSpy done(&sheet, &TermEditSheet::done);
        sheet.show();
        sheet.activateWindow();
        // Until the window is active, focusWidget() may be null and the keys would have no target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        for (const auto& step : c.steps) {
            // Checked before each step, as a step may move the focus and the next one sends its
            // key to whatever holds it.
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            step();
        }
        ASSERT_EQ(done.count(), c.ends ? 1 : 0);
        if (c.ends) {
            EXPECT_EQ(done.at(0).at(0).value<Command>(), c.expected);
        } else {
            // For the note, End goes behind "old", Return adds the line break and the typing
            // follows, which gives "old\nmore".
            EXPECT_EQ(sheet.text(), c.text);
        }
    }
}

// A dialog of the window that opened it: held over it and modal to it, with
// a title and a close control but no minimise or maximise.
TEST(TermEditSheetTest, TheSheetIsADialogOfItsWindow) {
    KitTestApp::ensure();
    QWidget window;
    window.show();
    auto* sheet = new TermEditSheet(TermEdit::make(TermEdit::Kind::tag, "6443", "fr", {"a"}), {}, &window);
    // open() returns at once, so the test can carry on and wait for the sheet to appear while it
    // is still up.
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    DialogOfWindow::expect(sheet, &window, false);
    EXPECT_NE(sheet->windowModality(), Qt::NonModal);
    // Deleted before window goes out of scope. A QObject that is deleted first takes itself off
    // its parent's list, so it is not freed twice.
    delete sheet;
}

}  // namespace
