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

const QString kDetail = "the page script failed: Failed to fetch";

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
    static QStringList shownTexts(const QWidget& box) {
        QStringList texts;
        for (const QLabel* label : box.findChildren<QLabel*>())
            if (label->isVisible()) texts << label->text();
        return texts;
    }
    // From the foot of the dialog to the foot of its default button.
    static int bandBelowButtons(const AlertDialog& box) {
        const TextButton* ok = box.defaultButton();
        return box.height() - ok->mapTo(&box, QPoint(0, ok->height())).y();
    }
    QPalette saved;
};

// The detail shows only once "Details" is clicked, in the secondary colour
// and selectable, the dialog growing to hold it; a second click hides it.
TEST_F(AlertDialogTest, DetailWaitsBehindTheDisclosureInBothAppearances) {
    const char* folder = std::getenv("OSTRALYN_ALERT_PNG_DIR");
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const char* name = appearance == Appearance::light ? "light" : "dark";
        SCOPED_TRACE(name);
        KitTestApp::desktopTurns(appearance);
        const Theme& theme = Theme::of(appearance);
        auto box = AlertDialog::informing("Popularity didn't refresh", "Couldn't reach Apple Ads. Try again later.",
                                          nullptr, kDetail);
        box->show();
        ActionButton* details = box->detailsButton();
        ASSERT_TRUE(details && details->isVisible());
        EXPECT_EQ(details->text(), "Details");
        EXPECT_FALSE(shownTexts(*box).contains(kDetail));
        const int closed = box->height();
        EXPECT_LE(bandBelowButtons(*box), 20);
        if (folder) box->grab().save(QDir(folder).filePath(QString("alert-%1-closed.png").arg(name)));

        QTest::mouseClick(details, Qt::LeftButton, {}, details->rect().center());
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->clickedButton(), nullptr);
        EXPECT_TRUE(shownTexts(*box).contains(kDetail));
        QLabel* detail = box->detailLabel();
        EXPECT_EQ(detail->textFormat(), Qt::PlainText);
        EXPECT_TRUE(detail->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_EQ(detail->palette().color(QPalette::WindowText), theme.secondary);
        // Under the informative text, above the buttons.
        const int detailY = detail->mapTo(box.get(), QPoint()).y();
        EXPECT_GT(detailY, box->informativeLabel()->y());
        EXPECT_LT(detailY, box->defaultButton()->mapTo(box.get(), QPoint()).y());
        EXPECT_GT(box->height(), closed);
        EXPECT_LE(bandBelowButtons(*box), 20);
        if (folder) box->grab().save(QDir(folder).filePath(QString("alert-%1-open.png").arg(name)));

        QTest::mouseClick(details, Qt::LeftButton, {}, details->rect().center());
        EXPECT_FALSE(shownTexts(*box).contains(kDetail));
        EXPECT_EQ(box->height(), closed);
        // Return still answers the alert, whichever control was clicked last.
        QTest::keyClick(box.get(), Qt::Key_Return);
        EXPECT_EQ(box->clickedButton(), box->defaultButton());
    }
}

TEST_F(AlertDialogTest, WithoutADetailThereIsNoDisclosure) {
    auto box = AlertDialog::informing("Export didn't finish", "disk full", nullptr);
    box->show();
    EXPECT_TRUE(box->findChildren<ActionButton*>().isEmpty());
    EXPECT_EQ(shownTexts(*box), (QStringList{"Export didn't finish", "disk full"}));
}

}  // namespace
