/*
 * Builds the kit's widgets one test at a time, drives them with simulated keys, clicks and events,
 * and checks both what they report and what they paint. Painting is judged by grabbing a widget
 * into an image and comparing its pixels with each other or with theme colours. Appearance reaches
 * a widget through a UiContext set on it or on a widget above it, so tests about appearance set
 * that context before they show or grab anything.
 */
#include "ui/kit/ActionButton.h"

#include <functional>
#include <memory>
#include <string>

#include <QAccessible>
#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QToolTip>

#include <gtest/gtest.h>

#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/StockScrollBars.h"
#include "ui/kit/ChoicePicker.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/TickBox.h"
#include "ui/kit/UiContext.h"

class KitButtonsTest : public ::testing::Test {
protected:
    // Runs ahead of each test body, since a QWidget cannot be constructed before a QApplication
    // exists.
    void SetUp() override { KitTestApp::ensure(); }
};

namespace {

// Whether any pixel in the column range [from, to) of `image`, inside its
// frame, differs from the background.
bool inkBetween(const QImage& image, int from, int to) {
    // One pixel at half the width, in the first row inside the frame, stands for the whole
    // background. It must be free of ink and the fill must be flat, because the comparison below
    // is exact and counts even a faint antialiased edge as ink.
    const QColor background = image.pixelColor(image.width() / 2, 3);
    // The range is cut to the image, so a start of -5 begins at 0 and a range lying wholly outside
    // scans nothing and yields false.
    for (int x = std::max(0, from); x < std::min(image.width(), to); ++x)
        for (int y = 3; y < image.height() - 3; ++y)  // inside the frame's border
            if (image.pixelColor(x, y) != background) return true;
    return false;
}

}  // namespace

// Every look of the kit's buttons shows the keyboard's focus clearly in both
// appearances, the ones filled with the accent too, and a field drawn inside
// a frame rings its frame.
TEST_F(KitButtonsTest, EveryLookShowsTheKeyboardsFocusInBothAppearances) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString look = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(look.toStdString());
        // Declared ahead of the window, so it is destroyed after it and covers the window's whole
        // life.
        const KitTestApp::DesktopIn desktop(appearance);
        QWidget window;
        UiContext context = UiContext::fallback();
        context.appearance = appearance;
        // Set on the window alone; the buttons and the field below get no context of their own.
        UiContext::set(&window, context);
        auto* column = new QVBoxLayout(&window);
        struct Case {
            const char* name;
            QWidget* stop;
        };
        // The first case passes no look, so it covers the constructor's default. The window owns
        // all the buttons, and they go with it at the end of each pass.
        const Case cases[] = {
            {"plain", new ActionButton("Later", &window)},
            {"accent", new ActionButton("Approve", ActionButton::Look::accent, false, &window)},
            {"link", new ActionButton("Details", ActionButton::Look::link, true, &window)},
            {"primary", new PrimaryButton("Get started", &window)},
        };
        for (const Case& c : cases) column->addWidget(c.stop);
        auto* frame = new QWidget(&window);
        frame->setFixedHeight(30);
        auto* field = new QLineEdit(frame);
        // The field's own frame is off because the surrounding widget plays that part, and the
        // ring is asked for around that widget while the field holds the focus.
        field->setFrame(false);
        new QVBoxLayout(frame);
        // Of the frame's fixed height of 30, the margins of 4 above and below leave 22 for the
        // field.
        frame->layout()->setContentsMargins(8, 4, 8, 4);
        frame->layout()->addWidget(field);
        FocusRing::aroundField(frame, field);
        column->addWidget(frame);
        window.resize(360, 320);
        window.show();
        window.activateWindow();
        // Keyboard focus only takes effect in an active window, so the test stops here if
        // activation fails instead of reporting missing rings.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        for (const Case& c : cases) EXPECT_TRUE(FocusWalk::ringSeen(c.stop, "kit-" + look + "-" + c.name)) << c.name;
        EXPECT_TRUE(FocusWalk::fieldRingShows(field, "kit-" + look + "-field"));
    }
}

TEST_F(KitButtonsTest, AButtonWithAMenuDrawsItsChevronBesideTheTitleNotOverIt) {
    // The two buttons differ only in the menu, so any extra width is room made for the chevron.
    ActionButton plain("Dismiss…");
    ActionButton withMenu("Dismiss…");
    QMenu menu;
    menu.addAction("Not now");
    withMenu.setMenu(&menu);
    // The chevron gets room of its own, so the ellipsis is never drawn over.
    EXPECT_GE(withMenu.sizeHint().width(), plain.sizeHint().width() + 8);
    // Each button gets its own hint as size, so the title starts at the same column in both
    // pictures and columns measured on the plain one hold for the other.
    withMenu.resize(withMenu.sizeHint());
    plain.resize(plain.sizeHint());
    const QImage bare = plain.grab().toImage();
    const QImage marked = withMenu.grab().toImage();
    // Takes the last 12 columns of the plain button as padding after the title. If that button is
    // 80 wide, the title ends at 68, columns 70 to 73 must be empty, and the chevron is looked for
    // from 74 up to 8 short of the right edge.
    const int titleEnd = bare.width() - 12;
    EXPECT_FALSE(inkBetween(marked, titleEnd + 2, titleEnd + 6)) << "a gap between the title and the chevron";
    EXPECT_TRUE(inkBetween(marked, titleEnd + 6, marked.width() - 8)) << "the chevron";
}

TEST_F(KitButtonsTest, LooksFillDifferentlyAndTheAccentOneIsTheAccent) {
    const Theme& theme = Theme::of(Appearance::light);
    struct Case {
        ActionButton::Look look;
        QColor centreNot;  // a colour the middle of the button must not have
        bool accent;
    };
    // The accent look is checked against the card colour and the other looks against the accent,
    // so each row names the colour that its look would be most wrong to show.
    const Case cases[] = {{ActionButton::Look::accent, theme.card, true},
                          {ActionButton::Look::plain, theme.accent, false},
                          {ActionButton::Look::link, theme.accent, false},
                          {ActionButton::Look::quiet, theme.accent, false},
                          {ActionButton::Look::chip, theme.accent, false},
                          {ActionButton::Look::hint, theme.accent, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.look));
        // The title is only spaces, so no glyph can cover the middle pixel that is read below.
        ActionButton button("    ", c.look);
        button.resize(60, 28);
        const QImage image = button.grab().toImage();
        const QColor centre = image.pixelColor(30, 14);
        EXPECT_NE(centre.rgb(), c.centreNot.rgb());
        // Works in both directions: the accent look must match the accent exactly, and each other
        // look must fail to match. Comparing rgb() leaves alpha out.
        EXPECT_EQ(centre.rgb() == theme.accent.rgb(), c.accent);
    }
}

TEST_F(KitButtonsTest, TickBoxIsACheckBoxToTheKeyboardAndToScreenReaders) {
    QWidget window;
    auto* box = new TickBox("sleep sounds", &window);
    // Hiding the label must not cost the box its spoken name, which is checked further down.
    box->setLabelHidden(true);
    box->setAccessibleDescription("Popularity 41 of 100");
    window.show();
    box->setFocus(Qt::TabFocusReason);
    // A spy counts only signals sent after it is made, so it comes before the key press.
    QSignalSpy clicked(box, &QAbstractButton::clicked);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(clicked.count(), 1);

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(box);
    // An assertion that ends the test, because the lines below dereference the pointer.
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::CheckBox);
    EXPECT_EQ(spoken->text(QAccessible::Name), "sleep sounds");
    EXPECT_EQ(spoken->text(QAccessible::Description), "Popularity 41 of 100");
    EXPECT_TRUE(spoken->state().checked);
    // The hidden label takes no room.
    EXPECT_EQ(box->sizeHint().width(), int(TickBox::kBox) + 4);
}

TEST_F(KitButtonsTest, SegmentedChoiceChoosesByClickAndArrowsAndReportsOnlyTheUsersChoices) {
    SegmentedChoice choice({"Any", "5+", "20+"});
    choice.resize(choice.sizeHint());
    choice.show();
    // Connected before setCurrent, so the count of zero after it shows that a change made from
    // code is silent.
    QSignalSpy chosen(&choice, &SegmentedChoice::chosen);
    choice.setCurrent(1);
    EXPECT_EQ(chosen.count(), 0);
    // The segment's rectangle is asked for after the resize, so the click lands where the segment
    // is really laid out.
    QTest::mouseClick(&choice, Qt::LeftButton, {}, choice.segment(2).center().toPoint());
    EXPECT_EQ(choice.current(), 2);
    // From segment 2 the three presses go to 1, to 0, and then nowhere. With the click that makes
    // three reports, 2, 1 and 0, and none for the last press.
    QTest::keyClick(&choice, Qt::Key_Left);
    QTest::keyClick(&choice, Qt::Key_Left);
    QTest::keyClick(&choice, Qt::Key_Left);  // already at the first
    // Must hold before the entries are read, since at(2) is out of range with fewer than three.
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), 1);
    EXPECT_EQ(chosen.at(2).at(0).toInt(), 0);
}

TEST_F(KitButtonsTest, AHintIsSmallerAndFainterThanAQuietButtonOfItsHeight) {
    // Both buttons share the title and the last argument, so the differences in font, width and
    // ink come from the look alone.
    ActionButton quiet("esc", ActionButton::Look::quiet, true);
    ActionButton hint("esc", ActionButton::Look::hint, true);
    EXPECT_LT(QFontMetricsF(hint.labelFont()).height(), QFontMetricsF(quiet.labelFont()).height());
    EXPECT_LT(hint.sizeHint().width(), quiet.sizeHint().width());
    EXPECT_EQ(hint.sizeHint().height(), quiet.sizeHint().height());
    // The darkest ink of each title over the same light window.
    auto darkest = [](ActionButton& button) {
        // Gives both buttons the same context, so their inks are compared over equal surroundings.
        UiContext::set(&button, UiContext::fallback());
        button.resize(button.sizeHint());
        const QImage image = button.grab().toImage();
        // Starts at white, the highest grey value, and falls to the darkest pixel found. Edges of
        // letters blend into the background, so the minimum is the closest reading of the ink
        // itself.
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    // A higher minimum means fainter ink: 150 for the hint against 90 for the quiet button would
    // pass.
    EXPECT_GT(darkest(hint), darkest(quiet));
}

TEST_F(KitButtonsTest, ChoicePickerPopupFollowsTheBoardsAppearance) {
    QWidget board;
    UiContext context;
    context.appearance = Appearance::dark;
    // The context goes on the board and not on the picker, because the point is that the popup,
    // which opens as a window of its own, still takes the board's appearance.
    UiContext::set(&board, context);
    auto* picker = new ChoicePicker(&board);
    picker->addItems({"Autocomplete", "Suggestions"});
    picker->showPopup();
    // Read while the popup is open; Base is the palette role an item view uses behind its rows.
    EXPECT_EQ(picker->view()->palette().color(QPalette::Base), Theme::of(Appearance::dark).windowBackground);
    picker->hidePopup();
    // The picker needs room beyond its text: an item 90 wide asks for a hint of at least 110.
    EXPECT_GE(picker->sizeHint().width(), QFontMetrics(picker->font()).horizontalAdvance("Autocomplete") + 20);
}

TEST_F(KitButtonsTest, KitScrollBarsHaveNoArrowButtonsAndFollowTheThumb) {
    QScrollArea area;
    auto* content = new QWidget;
    // Far taller than the area's 200, so the vertical bar has a range to scroll. The area takes
    // ownership of the content in setWidget, which is why it is made without a parent.
    content->setFixedSize(100, 2000);
    area.setWidget(content);
    area.resize(120, 200);
    useKitScrollBars(&area);
    area.show();
    QScrollBar* bar = area.verticalScrollBar();
    // Filled by hand so that the style is asked about a bar of exactly 10 by 200, whatever size
    // the layout gave the real one; only the range and page step come from the real bar.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    // Puts the thumb at the far end, where an arrow button would keep it off the edge.
    option.sliderPosition = bar->maximum();
    option.rect = QRect(0, 0, 10, 200);
    QStyle* style = bar->style();
    EXPECT_EQ(style, kitScrollBarStyle());
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar).isEmpty());
    EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, bar).isEmpty());
    const QRect thumb = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    // QRect::bottom() is top plus height minus one, so 199 is the last pixel of a track 200 high.
    EXPECT_EQ(thumb.bottom(), 199) << "at the end of the range the thumb touches the end of the track";
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollBarExtent, &option, bar), 10);
}

TEST_F(KitButtonsTest, StockAreasShowArrowButtonsUntilTheyTakeTheKitsBars) {
    struct Case {
        const char* name;
        // A function instead of a ready widget, so each area is built in its own pass and owned by
        // the unique_ptr there.
        std::function<QAbstractScrollArea*()> make;
    };
    const Case cases[] = {{"scroll area", [] { return new QScrollArea; }},
                          {"list", [] { return new QListView; }},
                          {"text", [] { return new QPlainTextEdit; }},
                          {"table", [] { return new QTableWidget(3, 3); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QAbstractScrollArea> area(c.make());
        // Taken before the kit's bars go on; the same area is examined again afterwards, so the
        // change in the result comes from that one call.
        const std::string stock = StockScrollBars::in(*area);
        EXPECT_NE(stock.find("(vertical)"), std::string::npos) << "both bars show when needed, with arrows";
        EXPECT_NE(stock.find("(horizontal)"), std::string::npos);
        useKitScrollBars(area.get());
        EXPECT_EQ(StockScrollBars::in(*area), "");
    }
    // Bars an area never shows do not count, nor does it scroll.
    QScrollArea still;
    // With both policies off, the area counts neither as having stock bars nor as scrolling.
    still.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    still.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(StockScrollBars::in(still), "");
    EXPECT_EQ(StockScrollBars::scrollingAreas(still), 0);
}

TEST_F(KitButtonsTest, TooltipsTakeTheThemeOfTheirWidgetNotTheDesktopsYellow) {
    installKitToolTips();
    // The tooltip palette is shared by the whole application, so the light pass starts from what
    // the dark pass left and must replace it.
    for (Appearance appearance : {Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        QWidget widget;
        UiContext context;
        context.appearance = appearance;
        UiContext::set(&widget, context);
        widget.setToolTip("Tick to track");
        widget.resize(40, 40);
        widget.show();
        // Sent directly instead of waiting for the hover delay. The event carries the same point
        // twice, in the widget's coordinates and in the screen's.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), widget.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&widget, &help);
        const Theme& theme = Theme::of(appearance);
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), theme.primary);
        // The base colour is compared with the one toolTipPalette derives from the theme, not with
        // a theme colour directly.
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), toolTipPalette(theme).color(QPalette::ToolTipBase));
        EXPECT_NE(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0xFF, 0xFF, 0xDC));
        // Takes the tip down before its widget is destroyed and the next pass begins.
        QToolTip::hideText();
    }
}
