/*
 * Answers the shell's modal questions, alerts and save panel as a user would and checks what each
 * call returns. Such a call blocks in its own event loop, so a test arms whenModal first and makes
 * the call second; the armed timer then acts on the dialog from inside that loop. answerMessage
 * adds reading an alert's texts before pressing a button. The remaining tests cover the notice at
 * the window's foot and the folder that is opened for a path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/widgets/ShellDialogs.h"
#include "app/widgets/WindowNotice.h"
#include "app/widgets/WidgetTestSupport.h"
#include "ui/kit/ActionButton.h"
#include "support/TestKit.h"

namespace {

// Answers the next modal dialog once it shows, from inside its own event loop.
void whenModal(std::function<void(QWidget*)> answer) {
    // On the heap because this function returns long before the dialog appears. The timer polls
    // until a modal is visible and then disposes of itself.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // Stopped before the answer runs: an answer that processes events could otherwise be
        // started a second time. deleteLater is needed because the timer is still emitting the
        // signal that runs this lambda.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

void clickButton(QWidget* box, const QString& text) {
    for (QPushButton* button : box->findChildren<QPushButton*>())
        if (button->text().remove('&') == text) return button->click();
    ADD_FAILURE() << "no button " << text.toStdString();
}

// The next message box's texts, then the button with that title pressed.
struct Seen {
    QString text, informative;
    // Starts as AutoText, so a test that finds PlainText knows the box was really read.
    Qt::TextFormat format = Qt::AutoText;
};
// `seen` is filled later, through a reference, so it has to outlive the modal call that follows.
// The title is copied.
void answerMessage(Seen& seen, const QString& buttonTitle) {
    whenModal([&seen, buttonTitle](QWidget* modal) {
        auto* box = dynamic_cast<AlertDialog*>(modal);
        ASSERT_TRUE(box);
        // The texts are read before the button is pressed, while the box is sure to exist.
        seen = {box->messageLabel()->text(), box->informativeLabel()->text(), box->messageLabel()->textFormat()};
        // An alert belongs to the main window and names the program.
        EXPECT_EQ(box->windowTitle(), "Ostralyn");
        // As tall as its texts: the buttons stand at its foot, with no empty band below.
        for (QPushButton* button : box->findChildren<QPushButton*>())
            EXPECT_LE(box->height() - button->mapTo(box, QPoint(0, button->height())).y(), 20) << box->height();
        clickButton(box, buttonTitle);
    });
}

TEST(ShellDialogs, RemovalQuestionIsTrueOnlyForRemove) {
    KitTestApp::ensure();
    ShellDialogs dialogs(nullptr, [](const std::string&, Handoff::Failed) {});
    struct Case {
        const char* button;
        bool removed;
    };
    for (const Case& c : {Case{"Remove", true}, Case{"Cancel", false}}) {
        SCOPED_TRACE(c.button);
        Seen seen;
        answerMessage(seen, c.button);
        // The name carries markup on purpose: the tags must come back as typed, with the label set
        // to plain text, so a name can't change how the question looks.
        EXPECT_EQ(dialogs.confirmRemoval("Remove <b>Tide</b>?", "This deletes its keywords."), c.removed);
        EXPECT_EQ(seen.text, "Remove <b>Tide</b>?");
        EXPECT_EQ(seen.informative, "This deletes its keywords.");
        EXPECT_EQ(seen.format, Qt::PlainText);
    }
}

TEST(ShellDialogs, ErrorAlertShowsBothTextsAsGiven) {
    KitTestApp::ensure();
    ShellDialogs dialogs(nullptr);
    Seen seen;
    answerMessage(seen, "OK");
    dialogs.showError("Export didn't finish", "disk full");
    EXPECT_EQ(seen.text, "Export didn't finish");
    EXPECT_EQ(seen.informative, "disk full");
    EXPECT_EQ(seen.format, Qt::PlainText);
}

TEST(ShellDialogs, MoveQuestionIsTrueOnlyForShowInFileManager) {
    KitTestApp::ensure();
    ShellDialogs dialogs(nullptr);
    MoveToApplications::Prompt prompt = MoveToApplications::prompt(ShellRestore::Place::appImage);
    struct Case {
        const char* button;
        bool show;
    };
    for (const Case& c : {Case{"Show in File Manager", true}, Case{"Not Now", false}}) {
        SCOPED_TRACE(c.button);
        Seen seen;
        answerMessage(seen, c.button);
        EXPECT_EQ(dialogs.askMove(prompt), c.show);
        EXPECT_EQ(seen.text.toStdString(), prompt.message);
        EXPECT_EQ(seen.informative.toStdString(), prompt.informative);
    }
    // The first button, "Show in File Manager", is the default; "Not Now" the escape.
    auto box = ShellDialogs::moveBox(prompt, nullptr);
    ASSERT_TRUE(box->defaultButton());
    EXPECT_EQ(box->defaultButton()->text(), "Show in File Manager");
    ASSERT_TRUE(box->cancelButton());
    EXPECT_EQ(box->cancelButton()->text(), "Not Now");
    box->show();
    QTest::keyClick(box.get(), Qt::Key_Escape);
    // Escape has to count as pressing the cancel button, not merely close the box, since the
    // clicked button is what is checked.
    ASSERT_TRUE(box->clickedButton());
    EXPECT_EQ(box->clickedButton()->text(), "Not Now");
    if (const char* out = std::getenv("OSTRALYN_MOVE_PNG")) {
        // Escape has closed the box, so it is shown again before the picture is taken.
        box->show();
        box->grab().save(out);
    }
}

// "Show in File Manager" reveals, by a click or by Return as the default
// button; Escape, "Not Now" focused, or a box closed by its window or by the
// program give no reveal.
TEST(ShellDialogs, MoveQuestionRevealsOnlyThroughShowInFileManager) {
    KitTestApp::ensure();
    ShellDialogs dialogs(nullptr);
    MoveToApplications::Prompt prompt = MoveToApplications::prompt(ShellRestore::Place::temporary);
    struct Case {
        const char* name;
        std::function<void(AlertDialog*)> answer;
        bool reveals;
    };
    // Keys go where the user's keys go: to the widget with the focus.
    auto focused = [](AlertDialog* box) -> QWidget* { return box->focusWidget() ? box->focusWidget() : box; };
    const Case cases[] = {
        {"Return", [&](AlertDialog* box) { QTest::keyClick(focused(box), Qt::Key_Return); }, true},
        {"Enter", [&](AlertDialog* box) { QTest::keyClick(focused(box), Qt::Key_Enter, Qt::KeypadModifier); }, true},
        {"Return on Not Now",
         [](AlertDialog* box) {
             // The focused button wins over the default one: Return here must press "Not Now",
             // although "Show in File Manager" is the default.
             box->cancelButton()->setFocus(Qt::TabFocusReason);
             QTest::keyClick(box->cancelButton(), Qt::Key_Return);
         },
         false},
        {"Escape", [&](AlertDialog* box) { QTest::keyClick(focused(box), Qt::Key_Escape); }, false},
        {"closed", [](AlertDialog* box) { box->close(); }, false},
        {"done", [](AlertDialog* box) { box->done(QDialog::Accepted); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool answered = false;
        whenModal([&](QWidget* modal) {
            auto* box = dynamic_cast<AlertDialog*>(modal);
            ASSERT_TRUE(box);
            answered = true;
            c.answer(box);
        });
        EXPECT_EQ(dialogs.askMove(prompt), c.reveals);
        // Most rows expect false, so this makes sure that the result followed from the answer
        // above.
        EXPECT_TRUE(answered);
    }
    // A click at the Show button's place is the one way to a reveal.
    whenModal([](QWidget* modal) {
        for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->text().remove('&') == "Show in File Manager")
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    });
    EXPECT_TRUE(dialogs.askMove(prompt));
}

// HOME and XDG_CONFIG_HOME of a test, put back afterwards.
class FakeHome {
public:
    // The old values are read in the initializer list, before the body replaces them. Create this
    // ahead of whatever looks up the home folder.
    FakeHome() : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", QByteArray::fromStdString(dir.path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir / "config").string()));
    }
    ~FakeHome() {
        // The destructor's body runs before the members are destroyed, so the variables no longer
        // point into `dir` when it goes.
        qputenv("HOME", home_);
        qputenv("XDG_CONFIG_HOME", config_);
    }
    TestKit::TempDir dir;

private:
    QByteArray home_, config_;
};

TEST(ShellDialogs, SavePanelStartsInTheDocumentsFolderOrElseAtHome) {
    KitTestApp::ensure();
    FakeHome home;
    ShellDialogs dialogs(nullptr);
    // Without a documents folder the panel opens at home, never where the program was started.
    for (const std::filesystem::path& folder : {home.dir.path(), home.dir / "Documents"}) {
        SCOPED_TRACE(folder.string());
        // The order of the rows matters. The first finds the home folder already there and no
        // "Documents"; the second creates "Documents", and exportFolder() has to change its
        // answer.
        std::filesystem::create_directories(folder);
        EXPECT_EQ(ShellDialogs::exportFolder().toStdString(), folder.string());
        whenModal([&](QWidget* modal) {
            auto* panel = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->directory().absolutePath().toStdString(), folder.string());
            // The suggested name must already be filled in, inside the starting folder.
            EXPECT_EQ(panel->selectedFiles().value(0).toStdString(), (folder / "Tide US keywords.csv").string());
            static_cast<QDialog*>(panel)->reject();
        });
        EXPECT_EQ(dialogs.chooseExportFile("Tide US keywords.csv"), std::nullopt);
    }
}

TEST(ShellDialogs, SavePanelGivesTheChosenPathOrNone) {
    KitTestApp::ensure();
    FakeHome home;  // the panel keeps its history in the configuration folder
    TestKit::TempDir dir;
    ShellDialogs dialogs(nullptr);
    // Lies in a different folder from the one the panel opens in, so the returned path can only
    // come from the selection.
    std::string chosen = (dir / "Tide US keywords.csv").string();
    whenModal([&](QWidget* modal) {
        auto* panel = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->selectedFiles().value(0).endsWith("Tide US keywords.csv"));
        panel->selectFile(QString::fromStdString(chosen));
        // accept() is protected in QFileDialog, so it is called through the base class. Being
        // virtual, it still runs the panel's own version.
        static_cast<QDialog*>(panel)->accept();
    });
    EXPECT_EQ(dialogs.chooseExportFile("Tide US keywords.csv"), chosen);
    whenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(dialogs.chooseExportFile("Tide US keywords.csv"), std::nullopt);
}

TEST(ShellDialogs, RevealGoesToTheFileManagerAndTheWindowSaysWhenNoneCame) {
    KitTestApp::ensure();
    QWidget window;
    window.resize(800, 500);
    window.show();
    std::vector<std::string> revealed;
    Handoff::Failed fail;
    ShellDialogs dialogs(&window, [&](const std::string& path, Handoff::Failed failed) {
        // Records the path and keeps the failure callback without calling it, so the test decides
        // when the file manager is found missing.
        revealed.push_back(path);
        fail = failed;
    });
    dialogs.notice("Exported 3 keywords to /tmp/x/Tide US keywords.csv.");
    dialogs.reveal("/tmp/x/Tide US keywords.csv");
    EXPECT_EQ(revealed, (std::vector<std::string>{"/tmp/x/Tide US keywords.csv"}));
    WindowNotice* notice = WindowNotice::of(&window);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), "Exported 3 keywords to /tmp/x/Tide US keywords.csv.");
    // The failure arrives after reveal() has returned. It must add a second line and keep the
    // export message, which still holds.
    fail();
    EXPECT_EQ(notice->text(), "Exported 3 keywords to /tmp/x/Tide US keywords.csv.\n"
                              "No file manager could show /tmp/x/Tide US keywords.csv.");
    EXPECT_TRUE(notice->isVisible());
    // At the window's foot, inside it; its close button hides it.
    EXPECT_TRUE(window.rect().contains(notice->geometry()));
    // The window was sized 500 tall, so the notice's top has to lie below 250.
    EXPECT_GT(notice->geometry().top(), window.height() / 2);
    QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
}

TEST(FileManager, FolderOpenedWithoutTheService) {
    TestKit::TempDir dir;
    TestKit::writeFile(dir / "a.csv", "x");
    // A file gives the folder it lies in, while a folder, on the next line, gives itself. The
    // result is a URL, hence toLocalFile() before comparing.
    EXPECT_EQ(FileManager::folderOf((dir / "a.csv").string()).toLocalFile().toStdString(), dir.path().string());
    EXPECT_EQ(FileManager::folderOf(dir.path().string()).toLocalFile().toStdString(), dir.path().string());
}

}  // namespace
