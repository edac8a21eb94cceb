/*
 * Shows informing alerts and checks the texts a user sees, the space left under the buttons and
 * the answer to Return. The fixture saves the application's palette before each test and
 * afterwards restores it and resets the fallback context, since both are set through static calls
 * and would outlive the test. With OSTRALYN_ALERT_PNG_DIR set, a picture of the alert in each
 * appearance is saved there too.
 */
#include "ui/kit/AlertDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include "ui/KitTestApp.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/UiContext.h"

namespace {

class AlertDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        saved = QApplication::palette();
    }
    void TearDown() override {
        UiContext::setFallback(UiContext{});
        QApplication::setPalette(saved);
    }
    // isVisible() is true only when the ancestors are shown too, so the box must be shown first;
    // before that the list comes back empty.
    static QStringList shownTexts(const QWidget& box) {
        QStringList texts;
        for (const QLabel* label : box.findChildren<QLabel*>())
            if (label->isVisible()) texts << label->text();
        return texts;
    }
    // From the foot of the dialog to the foot of its default button.
    static int bandBelowButtons(const AlertDialog& box) {
        const TextButton* ok = box.defaultButton();
        // mapTo() carries the button's bottom edge into the dialog's coordinates, however deep the
        // button is nested: an edge at 134 in a dialog 150 high gives 16.
        return box.height() - ok->mapTo(&box, QPoint(0, ok->height())).y();
    }
    QPalette saved;
};

// The alert is as tall as its texts at its width, in both appearances, and
// Return answers it.
TEST_F(AlertDialogTest, FitsItsTextsInBothAppearances) {
    const char* folder = std::getenv("OSTRALYN_ALERT_PNG_DIR");
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const char* name = appearance == Appearance::light ? "light" : "dark";
        SCOPED_TRACE(name);
        KitTestApp::desktopTurns(appearance);
        auto box = AlertDialog::informing("Popularity didn't refresh", "Couldn't reach Apple Ads. Try again later.",
                                          nullptr);
        box->show();
        EXPECT_EQ(shownTexts(*box),
                  (QStringList{"Popularity didn't refresh", "Couldn't reach Apple Ads. Try again later."}));
        EXPECT_LE(bandBelowButtons(*box), 20);
        if (folder) box->grab().save(QDir(folder).filePath(QString("alert-%1.png").arg(name)));
        // The key goes to the dialog, not to a button, so the dialog has to find its default
        // button itself.
        QTest::keyClick(box.get(), Qt::Key_Return);
        EXPECT_EQ(box->clickedButton(), box->defaultButton());
    }
}

TEST_F(AlertDialogTest, AnErrorAlertHasNoDisclosure) {
    auto box = AlertDialog::informing("Export didn't finish", "disk full", nullptr);
    box->show();
    // findChildren() also returns hidden and nested widgets, so an ActionButton that is merely out
    // of sight fails this too.
    EXPECT_TRUE(box->findChildren<ActionButton*>().isEmpty());
    EXPECT_EQ(shownTexts(*box), (QStringList{"Export didn't finish", "disk full"}));
}

}  // namespace
