/*
 * Builds the ads board offscreen and checks what it shows, how it reacts to clicks, keys and
 * reloads, and which pixels it paints. One JSON reply serves throughout: some tests decode it and
 * hand it to the board's body, others let a fixture producer answer with it so that it passes
 * through the feed runner and the loader. The last group goes through the snapshot builder and,
 * once, through the whole program. Choosing a country can rebuild the rows, so tests look widgets
 * up again after a choice and let pending deletions run first. UI context has to be in place
 * before a body is built.
 */
#include "boards/ads/widgets/AdsBoard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolTip>
#include <QScrollArea>
#include <QVBoxLayout>

#include "boards/ads/widgets/AdsSnapshot.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedFailure.h"
#include "feeds/FeedRecord.h"
#include "feeds/FeedRunner.h"
#include "feeds/FixtureProducer.h"
#include "feeds/ProgramProducer.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"
#include "snapshot/SnapshotRender.h"
#include "support/EventLoop.h"
#include "support/TestKit.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Loader.h"

namespace {

// A week of one app's campaigns: the first country carries a keyword at rank
// 10 returning 0.99 (flagged) beside one that earns its spend back.
const char* kReply = R"({"ok":true,
  "window":["2026-06-12","2026-06-13","2026-06-14","2026-06-15","2026-06-16","2026-06-17","2026-06-18"],
  "spend":1843.27,"installs":1290,"paying":41,"campaigns":6,"rev":1502.4,"rev_complete":false,
  "rev_note":"Refunds are joined a day late.",
  "countries":[
    {"cc":"us","spend":1100.5,"installs":702,"rev":1010.2,"paying":25},
    {"cc":"gb","spend":310.2,"installs":240,"rev":260},
    {"cc":"de","spend":240,"installs":180,"rev":120.1},
    {"cc":"jp","spend":120,"installs":90},
    {"cc":"ca","spend":40.07,"installs":50,"rev":60},
    {"cc":"nl","spend":20,"installs":15,"rev":10}],
  "keywords":{
    "us":[
      {"term":"habit tracker","spend":420,"installs":230,"rev":415.8,"bid":2.1,"rank":10,"rank_day":"2026-06-18"},
      {"term":"daily planner","spend":300,"installs":160,"rev":510,"rank":4,"rank_day":"2026-06-18"},
      {"term":"mood journal","spend":180,"installs":90,"rank":3,"rank_day":"2026-06-18"},
      {"term":"goal setting app for students and busy parents","spend":110,"installs":50,"rev":40,"rank_day":"2026-06-18"},
      {"term":"todo list","spend":60,"installs":30,"rev":10},
      {"term":"routine builder","spend":30,"installs":12,"rev":45,"rank":11,"rank_day":"2026-06-18"}],
    "gb":[{"term":"habit app","spend":100,"installs":70,"rev":120,"rank":2,"rank_day":"2026-06-18"}]}})";

// Decoded anew on each call from the text that the live tests give to the producer, so both kinds
// of test see the same countries and keywords.
AdsBoardFeed reply() { return FeedRecord::decodeJson<AdsBoardFeed>(kReply); }

// Context, palette and size are set before show, so the first layout and paint already use them.
// Snapshot mode is the default here; tests of scrolling, tool tips or keys ask for window mode.
void present(QWidget& widget, QSize size, Appearance appearance, bool snapshot = true) {
    UiContext context = UiContext::fallback();
    context.snapshot = snapshot;
    context.appearance = appearance;
    context.boardWidth = size.width();
    UiContext::set(&widget, context);
    const Theme& theme = Theme::of(appearance);
    widget.setPalette(KitTestApp::galleryPalette(theme, theme.windowBackground));
    widget.setAutoFillBackground(true);
    widget.resize(size);
    widget.show();
    // Handling one event can post others, such as a layout request after a resize, so one round
    // may not be enough to settle the widget.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The body inside a host that carries the board's context from the start,
// as the window and the renderer build it.
AdsBody& hosted(QWidget& host, QSize size, Appearance appearance, bool snapshot = true) {
    // The width is set on the host before the body exists, because the body is built for a width
    // class. The call to present below then puts in the full context with snapshot mode and
    // appearance.
    UiContext context = UiContext::fallback();
    context.boardWidth = size.width();
    UiContext::set(&host, context);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    // The host owns the body, so the returned reference is valid as long as the host lives.
    auto* body = new AdsBody(reply(), &host);
    column->addWidget(body);
    present(host, size, appearance, snapshot);
    return *body;
}

// OSTRALYN_ADS_PNG names a folder that keeps the pictures for a look.
std::filesystem::path pictureFolder(const TestKit::TempDir& fallback) {
    const char* keep = std::getenv("OSTRALYN_ADS_PNG");
    return keep ? std::filesystem::path(keep) : fallback.path();
}

// The order is that of the widget tree, which the tests compare with the order of the reply. Rows
// waiting for deletion are still in the tree and would be counted, so run the pending deletions
// before calling this after a rebuild.
std::vector<std::string> terms(const QWidget& root) {
    std::vector<std::string> out;
    for (AdsKeywordRow* row : root.findChildren<AdsKeywordRow*>()) out.push_back(row->keyword().term);
    return out;
}

// Empty when no row is marked. A second marked row fails the running test through the EXPECT, but
// the search goes on and returns the last one.
std::optional<std::string> highlighted(const QWidget& root) {
    std::optional<std::string> out;
    for (AdsCountryRow* row : root.findChildren<AdsCountryRow*>())
        if (row->highlighted()) {
            EXPECT_FALSE(out) << "two highlighted rows";
            out = row->country().cc;
        }
    return out;
}

// Looks for the exact sentence and does not ask whether the label is visible; that the label
// exists at all is the sign.
bool showsEmptyKeywords(const QWidget& root) {
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->text() == "No keyword spend in this country in the last 7 days") return true;
    return false;
}

// Whether a visible label of `root` carries `text`.
// The kit's layouts carry no meta-object, so look for them by their C++ type.
template <class T>
T* find(const QWidget& root) {
    // Returns the first match in tree order, or null, so callers assert before they use it.
    for (QWidget* child : root.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

// Visibility is judged relative to the root, so a label inside a hidden page does not count, and a
// part of a longer sentence is enough to match.
bool saysOnScreen(const QWidget& root, const QString& text) {
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root) && label->text().contains(text)) return true;
    return false;
}

class AdsBoard : public ::testing::Test {
protected:
    // Qt needs its application object before a widget is made, so this comes before the body of
    // each test.
    void SetUp() override { KitTestApp::ensure(); }
};

// The rows share one body and run in order, each starting from the choice the row before left
// behind. Moving or removing one changes what the next one tests: clicking "jp" again means
// something only after "jp" was chosen.
TEST_F(AdsBoard, AClickChoosesTheCountryOfTheKeywords) {
    QWidget host;
    AdsBody& body = hosted(host, {1400, 820}, Appearance::light);
    ASSERT_EQ(body.findChildren<AdsCountryRow*>().size(), 6u);
    struct Case {
        const char* name;
        std::optional<std::string> click;
        std::string highlighted;
        std::vector<std::string> terms;
        bool empty;
    };
    const std::vector<std::string> us = {"habit tracker", "daily planner", "mood journal",
                                         "goal setting app for students and busy parents", "todo list",
                                         "routine builder"};
    const Case cases[] = {
        {"first country before any click", std::nullopt, "us", us, false},
        {"another country", "gb", "gb", {"habit app"}, false},
        {"a country without keywords", "jp", "jp", {}, true},
        {"the highlighted row again", "jp", "jp", {}, true},
        {"back to the first", "us", "us", us, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.click) {
            // Fetched afresh for each case, because an earlier click may have replaced the rows
            // and left old pointers dead.
            const auto rows = body.findChildren<AdsCountryRow*>();
            auto it = std::find_if(rows.begin(), rows.end(), [&](AdsCountryRow* row) { return row->country().cc == *c.click; });
            ASSERT_NE(it, rows.end());
            // Read before the click, since the click may delete the row.
            const bool again = (*it)->highlighted();
            (*it)->click();
            QApplication::processEvents();
            // processEvents does not carry out deleteLater calls, so they are sent explicitly.
            // Otherwise replaced rows would still be found and the keywords of two countries would
            // be listed together.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // A click on the highlighted row keeps the very same rows.
            if (again) {
                // Compares the pointer without following it, so the check would fail cleanly even
                // if the row had been deleted.
                EXPECT_TRUE(body.findChildren<AdsCountryRow*>().contains(*it));
            }
        }
        EXPECT_EQ(highlighted(body), c.highlighted);
        EXPECT_EQ(terms(body), c.terms);
        EXPECT_EQ(showsEmptyKeywords(body), c.empty);
    }
}

// Between two fields of a window, the keys walk the board in reading order:
// the countries as one stop whose arrows choose the country, as a click
// does, then the chosen country's keywords. The board rebuilt for a country
// keeps the focus on the countries and the reading order.
TEST_F(AdsBoard, TheKeysChooseTheCountryAndWalkTheBoardInReadingOrder) {
    UiContext context = UiContext::fallback();
    context.snapshot = false;
    context.boardWidth = 1400;
    FocusWalk::BetweenFields fields(context, {1400, 900});
    auto* body = new AdsBody(reply(), &fields.window);
    ASSERT_TRUE(fields.hold(body));
    QWidget* before = fields.before;
    QWidget* after = fields.after;
    // A lookup and not a stored pointer, because a choice rebuilds the board and the widget that
    // held the focus may be gone. It gives null when the board has no stop.
    auto countries = [&] {
        const std::vector<QWidget*> stops = FocusWalk::treeStops(body);
        return stops.empty() ? nullptr : stops.front();
    };
    FocusWalk::expectReadingOrder(before, body, after);
    ASSERT_NE(countries(), nullptr);
    EXPECT_EQ(countries()->accessibleName(), "Countries");
    // One stop for the countries and one for the keywords: the six country rows are not stops of
    // their own.
    EXPECT_EQ(FocusWalk::treeStops(body).size(), 2u);
    EXPECT_TRUE(FocusWalk::ringShows(countries(), "ads-countries"));

    struct Case {
        Qt::Key key;
        std::string highlighted;
    };
    // The keys build on one another. The second Up is pressed on the first row and has to stay on
    // "us" instead of wrapping to the end; End goes to "nl", the last of the six, and Home
    // returns. The final Down leaves "gb" chosen for the checks after the loop.
    const Case keys[] = {{Qt::Key_Down, "gb"}, {Qt::Key_Up, "us"}, {Qt::Key_Up, "us"}, {Qt::Key_End, "nl"},
                         {Qt::Key_Home, "us"}, {Qt::Key_Down, "gb"}};
    for (const Case& c : keys) {
        SCOPED_TRACE(QTest::toString(c.key));
        // The key goes to whatever holds the focus now, so focus lost in a rebuild would make the
        // next step fail.
        QTest::keyClick(QApplication::focusWidget(), c.key);
        QApplication::processEvents();
        EXPECT_EQ(highlighted(*body), c.highlighted);
        EXPECT_EQ(QApplication::focusWidget(), countries());
    }
    // "gb" has a single keyword, which shows that the arrows change the keywords and not just the
    // highlight.
    EXPECT_EQ(terms(*body), std::vector<std::string>{"habit app"});
    FocusWalk::expectReadingOrder(before, body, after);
}

// The box of the pixels of `area` that differ from its most common colour.
QRect ink(const QImage& image, const QRect& area) {
    // The most frequent colour is taken as the background, so this works in either appearance
    // without knowing the theme. The area has to lie inside the image and hold at least one pixel,
    // as the maximum below is dereferenced. An area of one colour gives an empty box.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    const QRgb ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != ground) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(AdsBoard, TheNoSpendLineKeepsTheSectionsInset) {
    // Both modes are tried, since the section is laid out for a still picture in one and for a
    // window in the other.
    for (bool snapshot : {true, false}) {
        SCOPED_TRACE(snapshot ? "picture" : "window");
        QWidget host;
        AdsBody& body = hosted(host, {1400, 820}, Appearance::light, snapshot);
        const auto rows = body.findChildren<AdsCountryRow*>();
        // "jp" is listed as a country but has no entry under the keywords, which is what brings up
        // the sentence.
        auto jp = std::find_if(rows.begin(), rows.end(), [](AdsCountryRow* row) { return row->country().cc == "jp"; });
        ASSERT_NE(jp, rows.end());
        (*jp)->click();
        QApplication::processEvents();
        // Removes the keyword rows of the former country, so that the label and the head found
        // next belong to the current board.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QLabel* empty = nullptr;
        for (QLabel* label : body.findChildren<QLabel*>())
            if (label->text() == "No keyword spend in this country in the last 7 days") empty = label;
        ASSERT_TRUE(empty);
        QWidget* section = empty->parentWidget();
        auto* head = find<AdsColumnHead>(*section);
        ASSERT_NE(head, nullptr);
        // Below the column head, the text as drawn: it starts at the inset of
        // the section's heading and rows, and stands clear of the head.
        const int below = head->mapTo(section, QPoint(0, head->height())).y() + 1;
        // Widget coordinates are used as pixel positions in this picture, which holds at a device
        // pixel ratio of 1.
        const QImage picture = section->grab().toImage();
        // Two pixels are left out at either side so that the section's edge is not taken for text,
        // and a band 60 high is enough for the one sentence.
        const QRect text = ink(picture, QRect(2, below, section->width() - 4, 60));
        ASSERT_FALSE(text.isEmpty());
        // The inset is 14, and up to two pixels more are allowed because the first letter's ink
        // can start a little right of its origin.
        EXPECT_GE(text.left(), 14);
        EXPECT_LE(text.left(), 16);
        EXPECT_GE(text.top(), below + 12);
    }
}

TEST_F(AdsBoard, FlaggedRowsArePaidTopTenWordsThatDoNotEarnTheirSpend) {
    QWidget host;
    AdsBody& body = hosted(host, {1400, 820}, Appearance::dark);
    std::map<std::string, bool> flagged;
    // Keyed by term, which works because the six terms of "us" differ; two equal terms would hide
    // one another.
    for (AdsKeywordRow* row : body.findChildren<AdsKeywordRow*>()) flagged[row->keyword().term] = row->flagged();
    const std::map<std::string, bool> expected = {{"habit tracker", true},
                                                  {"daily planner", false},
                                                  {"mood journal", true},
                                                  {"goal setting app for students and busy parents", false},
                                                  {"todo list", false},
                                                  {"routine builder", false}};
    EXPECT_EQ(flagged, expected);
    // The flagged row is painted on the warning wash with its stripe.
    AdsKeywordRow* first = body.findChildren<AdsKeywordRow*>().front();
    const QImage image = first->grab().toImage();
    const Theme& theme = Theme::of(Appearance::dark);
    // One pixel in from the left, at half height, falls on the stripe. The plain row is sampled at
    // the same point and must not have that colour.
    EXPECT_EQ(image.pixelColor(1, image.height() / 2).rgb(), theme.warn.rgb());
    AdsKeywordRow* plain = body.findChildren<AdsKeywordRow*>().at(1);
    EXPECT_NE(plain->grab().toImage().pixelColor(1, image.height() / 2).rgb(), theme.warn.rgb());
}

TEST_F(AdsBoard, WidthClassesPlaceTheListsAndTheTiles) {
    struct Case {
        int width;
        WidthClass wc;
        bool stacked, tileGrid;
        int scrollAreas;  // the board's own, then one per list
    };
    // Of the three widths, 1400 puts the lists side by side, 900 stacks them, and 640 also moves
    // the tiles into a grid. Stacking adds a scroll area, which makes three in place of two.
    const Case cases[] = {{1400, WidthClass::wide, false, false, 2},
                          {900, WidthClass::medium, true, false, 3},
                          {640, WidthClass::compact, true, true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        QWidget host;
        AdsBody& body = hosted(host, {c.width, 820}, Appearance::light, false);
        EXPECT_EQ(body.widthClass(), c.wc);
        auto* lists = find<AdaptiveStack>(body);
        ASSERT_NE(lists, nullptr);
        EXPECT_EQ(lists->stacked(), c.stacked);
        EXPECT_EQ(find<TileRow>(body) != nullptr, c.tileGrid);
        EXPECT_EQ(int(body.findChildren<QScrollArea*>().size()), c.scrollAreas);
        // The installs tile is at most 220 wide beside the others.
        auto* installs = body.findChild<AdsInstallsTile*>();
        ASSERT_NE(installs, nullptr);
        // An equality and not an implication: in the grid the tile has to be wider than 220, just
        // as it may not be when it stands beside the others.
        EXPECT_EQ(installs->width() <= 220, !c.tileGrid);
        // Stacked, both sections span the board (less its scroll bar); side
        // by side, the countries are 500 wide and both reach the bottom margin.
        QWidget* countries = lists->boxLayout()->itemAt(0)->widget();
        // Position in the layout is what tells the two sections apart: countries first, keywords
        // second.
        QWidget* keywords = lists->boxLayout()->itemAt(1)->widget();
        const int side = c.wc == WidthClass::compact ? 14 : 22;
        if (c.stacked) {
            EXPECT_EQ(countries->width(), keywords->width());
            // The board's width less both side margins and 16 for a scroll bar: 900 - 44 - 16 =
            // 840 in the medium class, 640 - 28 - 16 = 596 in the compact one.
            EXPECT_GE(keywords->width(), c.width - 2 * side - 16);
            // Stacked lists have fixed heights, since the board itself scrolls and there is no
            // bottom edge for them to fill.
            EXPECT_EQ(countries->height(), 300);
            EXPECT_EQ(keywords->height(), 460);
        } else {
            EXPECT_EQ(countries->width(), 500);
            // The bottom margin is 18, so in a board 820 high both sections have to end at 802.
            EXPECT_EQ(countries->mapTo(&body, QPoint(0, countries->height())).y(), 820 - 18);
            EXPECT_EQ(keywords->mapTo(&body, QPoint(0, keywords->height())).y(), 820 - 18);
        }
    }
}

TEST_F(AdsBoard, HelpFollowsThePointer) {
    QWidget host;
    AdsBody& body = hosted(host, {1400, 820}, Appearance::light);
    // The first keyword row is "habit tracker" and the second country row is "gb"; the expected
    // sentences below rest on that order.
    auto* keyword = body.findChildren<AdsKeywordRow*>().front();
    auto* shares = body.findChild<AdsShareBlock*>();
    auto* installs = body.findChild<AdsInstallsTile*>();
    auto* country = body.findChildren<AdsCountryRow*>().at(1);
    ASSERT_TRUE(keyword && shares && installs && country);
    struct Case {
        const char* name;
        QString help, expected;
    };
    // Help depends on the point inside one widget. In a keyword row the track lies near the right
    // edge, so its point is counted from the width. In the share block the point lies inside the
    // first segment, where 1100.5 / 1843.27 is shown as 60%. The point (3, 3) is off the bars and
    // gets the help of the block as a whole.
    const Case cases[] = {
        {"keyword term", keyword->helpAt({20, 23}),
         "habit tracker · spend $420.00 · revenue $415.80 · 230 installs · bid $2.10 · organic #10"},
        {"keyword organic track", keyword->helpAt({keyword->width() - 14 - 50.0, 23}), "Organic rank"},
        {"first spend segment", shares->helpAt({14 + 22 + 2.0, shares->height() / 2.0 - 31 + 6}),
         "United States · 60%"},
        {"beside the bars", shares->helpAt({3, 3}), "Share of spend and installs by country · colour = country ROAS"},
        {"installs tile", installs->helpAt({3, 3}), "Installs from ad taps · cost per install = spend ÷ installs"},
        {"country row", country->helpAt({10, 10}),
         "United Kingdom · spend $310.20 · revenue $260.00 · 240 installs · click to see its keywords"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.help, c.expected);
    }
}

// The keywords read whole beside the countries at the low end of the wide
// class too (a 1400 window's board is 1160 wide), and in the other classes.
TEST_F(AdsBoard, KeywordsReadWholeAtEveryWidth) {
    // Has to be the font the rows draw their terms with; measured in another one, the comparison
    // would say nothing about whether a word is cut.
    const QFontMetricsF term(Theme::font(13, QFont::Medium));
    for (int width : {1100, 1160, 1240, 1400, 900, 700}) {
        for (bool snapshot : {true, false}) {
            SCOPED_TRACE(std::to_string(width) + (snapshot ? " picture" : " window"));
            QWidget host;
            AdsBody& body = hosted(host, {width, 820}, Appearance::light, snapshot);
            const auto rows = body.findChildren<AdsKeywordRow*>();
            // The count is asserted first, as a loop over no rows would pass without checking
            // anything.
            ASSERT_EQ(rows.size(), 6u);
            for (AdsKeywordRow* row : rows) {
                SCOPED_TRACE(row->keyword().term);
                const QString text = QString::fromStdString(row->keyword().term);
                // Words of a usual length show whole; the longest phrase may end in "…".
                if (text.size() <= 20) EXPECT_GE(row->termRect().width(), term.horizontalAdvance(text));
                // Applies to the 46-character phrase as well: it may be shortened, but not
                // squeezed below 160.
                EXPECT_GE(row->termRect().width(), 160);
            }
            // Side by side, the countries may give up some width so that the keywords stay
            // readable, but they keep between 420 and 500.
            if (body.widthClass() == WidthClass::wide) {
                const int countries = body.findChildren<AdsCountryRow*>().front()->width();
                EXPECT_GE(countries, 420);
                EXPECT_LE(countries, 500);
            }
        }
    }
}

// The hero's long help sentence wraps into a block instead of one line
// across the screen.
TEST_F(AdsBoard, TheHeroHelpWrapsToABoundedWidth) {
    installKitToolTips();
    QWidget host;
    AdsBody& body = hosted(host, {1100, 820}, Appearance::light, false);
    auto* hero = body.findChild<AdsHeroTile*>();
    ASSERT_NE(hero, nullptr);
    // A short sentence would fit on one line and prove nothing about wrapping, so the length is
    // checked as a precondition.
    ASSERT_GT(hero->hero().help.size(), 200);
    const QPoint at = hero->rect().center();
    // The event is sent by hand with both local and global positions, which spares the test the
    // delay of a real hover.
    QHelpEvent help(QEvent::ToolTip, at, hero->mapToGlobal(at));
    QApplication::sendEvent(hero, &help);
    QWidget* tip = nullptr;
    // Qt shows the tip in a top-level label of its own under this object name, so it is searched
    // for among the application's windows and not below the hero.
    ASSERT_TRUE(TestKit::spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "qtooltip_label" && top->isVisible()) tip = top;
        return tip != nullptr;
    }));
    // Qt wraps tool tips when they are rich text and leaves plain text on one line. The sentence
    // is therefore passed on as escaped HTML, and the comparison has to escape it too.
    EXPECT_EQ(QToolTip::text(), hero->hero().help.toHtmlEscaped());
    EXPECT_LE(tip->width(), kToolTipWidth);
    // Three line heights show that the text really broke into a block, as a narrow tip alone could
    // also come from text that was cut.
    EXPECT_GE(tip->height(), 3 * QFontMetrics(QToolTip::font()).lineSpacing());
    // Every word of it shows: the label's lines hold the whole text.
    auto* label = qobject_cast<QLabel*>(tip);
    ASSERT_NE(label, nullptr);
    EXPECT_GE(tip->height(), label->heightForWidth(tip->width()));
    // The tip is a window of the application and would otherwise remain on screen for later tests
    // to find.
    QToolTip::hideText();
}

// The live board against a fixture producer.
class AdsLive : public AdsBoard {
protected:
    // Counts the call and then fails it, so a board that asked the engine for anything would show
    // up both as an error and in the count.
    std::string engine(const Engine::Command& args) {
        ++engineCalls;
        throw Engine::Failure("unexpected " + args.at(0));
    }
    // Waits until the loader shows something other than the given state. It returns null if the
    // view has no loader, so callers assert on the result; a timeout is recorded as a failure but
    // still returns the loader.
    static LoaderView* await(QWidget& view, LoaderView::Shown not_) {
        auto* loader = view.findChild<LoaderView*>();
        EXPECT_TRUE(loader);
        if (!loader) return nullptr;
        EXPECT_TRUE(TestKit::spinUntil([&] { return loader->shown() != not_; }));
        return loader;
    }

    // Atomic so that the count stays correct if the runner calls the engine from another thread.
    std::atomic<int> engineCalls = 0;
    std::shared_ptr<FixtureProducer> producer = std::make_shared<FixtureProducer>();
    FeedErrors ring;
    // Declared last because it is built from the members above. It is therefore also destroyed
    // first, while the producer, the error ring and the counter still exist.
    FeedRunner runner{[this](const Engine::Command& args) { return engine(args); }, producer, ring};
};

TEST_F(AdsLive, LoadsTheAppsFeedAndKeepsItWhenAReloadFails) {
    // The answer has to be in place before the view is shown, since the first load starts without
    // being asked.
    producer->answer("feed.py", "adsboard", R"({"ok":false,"error":"Apple Ads sign-in expired."})");
    AdsView view(AppRow{"1111111111", "gearline", "Gearline"}, nullptr, &runner);
    present(view, {1400, 820}, Appearance::light);
    struct Case {
        const char* name;
        std::string answer;
        LoaderView::Shown shown;
        std::size_t countryRows;
    };
    // The three steps share one view. The failure comes first, with nothing to fall back on, and
    // again last, when a board is already there; the same answer leads to the error box in one
    // case and to the kept board in the other.
    const Case cases[] = {
        {"a first failure shows the error box", R"({"ok":false,"error":"Apple Ads sign-in expired."})",
         LoaderView::Shown::error, 0},
        {"retry brings the board", kReply, LoaderView::Shown::content, 6},
        {"a failed reload keeps the board", R"({"ok":false,"error":"Apple Ads sign-in expired."})",
         LoaderView::Shown::content, 6},
    };
    auto* loader = await(view, LoaderView::Shown::skeleton);
    ASSERT_TRUE(loader);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        producer->answer("feed.py", "adsboard", c.answer);
        // The first row describes the load that has already finished, so reloading starts with the
        // second.
        if (&c != &cases[0]) {
            // Taken before the reload, so that the wait below ends on a new request and not on one
            // already recorded.
            const std::size_t before = producer->requests().size();
            loader->reload();
            ASSERT_TRUE(TestKit::spinUntil([&] { return producer->requests().size() > before && loader->tick() > 0; }));
            ASSERT_TRUE(TestKit::spinUntil([&] {
                QApplication::processEvents();
                return c.shown == LoaderView::Shown::content ? view.findChild<AdsBody*>() != nullptr &&
                                                                   (!loader->error() || c.answer != kReply)
                                                             : true;
            }));
            // After a failed reload the old board satisfies the wait above at once. These extra
            // rounds let a late result arrive before the checks, so that a board wrongly replaced
            // by the error box would be noticed.
            for (int i = 0; i < 20; ++i) QApplication::processEvents();
        }
        EXPECT_EQ(loader->shown(), c.shown);
        EXPECT_EQ(view.findChildren<AdsCountryRow*>().size(), c.countryRows);
        // A failed reload must not put its message over the board that was kept, so the sentence
        // belongs to the error box alone.
        EXPECT_EQ(saysOnScreen(view, "Apple Ads sign-in expired"), c.shown == LoaderView::Shown::error);
    }
    for (const FixtureProducer::Request& request : producer->requests()) {
        EXPECT_EQ(request.script, "feed.py");
        // The app's id travels with the feed's name on each request, reloads included.
        EXPECT_EQ(request.args, (Engine::Command{"adsboard", "1111111111"}));
    }
    EXPECT_EQ(engineCalls.load(), 0);
}

// The reply without one country, in its list and in its keywords.
std::string without(const std::string& cc) {
    Engine::Value reply = Engine::Value::parse(kReply);
    Engine::Value& countries = reply["countries"];
    // The step is taken in the body because erase already returns the element after the removed
    // one; stepping again would skip a country. The totals of the reply are left as they were.
    for (auto it = countries.begin(); it != countries.end();)
        it = (*it)["cc"] == cc ? countries.erase(it) : it + 1;
    reply["keywords"].erase(cc);
    return reply.dump();
}

// The choice outlives a reply that leaves its country out: the board then
// says it had no keyword spend there, and shows its keywords again once a
// reply lists it.
TEST_F(AdsLive, AReloadKeepsTheChosenCountry) {
    producer->answer("feed.py", "adsboard", kReply);
    AdsView view(AppRow{"1111111111", "gearline", "Gearline"}, nullptr, &runner);
    // Gives the view its starting token before it is shown, so that the tokens 1, 2 and 3 raised
    // later count as changes.
    LoaderView::raiseReloadToken(&view, 0);
    present(view, {1400, 820}, Appearance::light);
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.findChild<AdsBody*>() != nullptr; }));
    // A QPointer turns null when the old body is deleted, so the comparison in the loop below does
    // not work with a dangling address.
    QPointer<AdsBody> shown = view.findChild<AdsBody*>();
    for (AdsCountryRow* row : shown->findChildren<AdsCountryRow*>())
        if (row->country().cc == "gb") QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_EQ(highlighted(*shown), "gb");

    struct Case {
        const char* name;
        std::string reply;
        std::optional<std::string> highlighted;
        std::vector<std::string> terms;
    };
    // The middle reply tells the choice from the highlight: "gb" remains chosen, but there is no
    // row left to mark and there are no keywords to list. The last reply shows that nothing was
    // forgotten in between.
    const Case cases[] = {
        {"a reply that lists it", kReply, "gb", {"habit app"}},
        {"a reply without it", without("gb"), std::nullopt, {}},
        {"a reply that lists it again", kReply, "gb", {"habit app"}},
    };
    int token = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        producer->answer("feed.py", "adsboard", c.reply);
        LoaderView::raiseReloadToken(&view, ++token);
        AdsBody* next = nullptr;
        // Waits for a visible body other than the previous one. Checking earlier would read the
        // old board, which already shows "gb" and would let the first case pass unproved.
        ASSERT_TRUE(TestKit::spinUntil([&] {
            for (AdsBody* body : view.findChildren<AdsBody*>())
                if (body != shown.data() && body->isVisible()) next = body;
            return next != nullptr;
        }));
        shown = next;
        // The same expectation for each reply, also for the one that leaves the country out.
        EXPECT_EQ(next->chosen(), std::optional<std::string>("gb"));
        EXPECT_EQ(highlighted(*next), c.highlighted);
        EXPECT_EQ(terms(*next), c.terms);
        EXPECT_EQ(showsEmptyKeywords(*next), c.terms.empty());
    }
}

// A fresh machine: no producer is set up, so the board says so plainly.
TEST_F(AdsBoard, WithoutAProducerTheBoardSaysSo) {
    TestKit::TempDir config, pictures;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes the variable. The optional keeps "not set" apart from "set to nothing", so the end
    // of the test can restore either.
    const std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
    // Points to an empty folder, so that a producer configured on the machine running the tests is
    // not picked up.
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    FeedErrors ring;
    FeedRunner runner{[](const Engine::Command& args) -> std::string { throw Engine::Failure("unexpected " + args.at(0)); },
                      std::make_shared<ProgramProducer>(), ring};
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const bool dark = appearance == Appearance::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        AdsView view(AppRow{"1111111111", "gearline", "Gearline"}, nullptr, &runner);
        present(view, {1100, 700}, appearance, false);
        auto* loader = view.findChild<LoaderView*>();
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(TestKit::spinUntil([&] { return loader->shown() == LoaderView::Shown::error; }));
        // The message names the feed, so it also proves that the board asked for the one it
        // should.
        EXPECT_EQ(loader->error(), "No feed producer is set up for the adsboard feed.");
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // The producer's own sentence, as no rule words it otherwise.
        EXPECT_TRUE(saysOnScreen(view, "No feed producer is set up for the adsboard feed."));
        const QImage image = view.grab().toImage();
        // A corner pixel shows the background: darker than half lightness is expected in the dark
        // appearance and not in the light one.
        EXPECT_EQ(image.pixelColor(4, 4).lightness() < 128, dark);
        EXPECT_TRUE(image.save(QString::fromStdString(
            (pictureFolder(pictures) / (std::string("ads-no-producer-") + (dark ? "dark" : "light") + ".png")).string())));
    }
    if (kept) setenv("XDG_CONFIG_HOME", kept->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

// The renderer's builder: the board app's reply drawn directly.
class AdsPicture : public AdsLive {
protected:
    void SetUp() override {
        // The base prepares the application first. Data from an earlier test is cleared before
        // this fixture's runner is put in and the board's builder is registered.
        AdsLive::SetUp();
        Snapshot::resetData();
        Snapshot::setRunner(&runner);
        AdsSnapshot::install();
    }
    void TearDown() override {
        // The snapshot code was given the address of a member, so it has to let go of it before
        // the fixture is destroyed.
        Snapshot::setRunner(nullptr);
        Snapshot::resetData();
    }
};

// Answers the one question the builder needs, which apps were added, with a single app. Another
// command fails the test's job instead of going unnoticed.
std::string addedApps(const Engine::Command& args) {
    if (args.at(0) == "added-apps") return R"({"ok":true,"apps":[{"id":"1111111111","name":"Gearline","cc":"us"}]})";
    throw Engine::Failure("unexpected " + args.at(0));
}

TEST_F(AdsPicture, TheBuilderDrawsTheBoardAppsReply) {
    // Takes the place of the fixture's own runner, whose engine refuses every command, including
    // the list of apps. The producer stays the same, so its recorded requests can be checked at
    // the end.
    FeedRunner apps{addedApps, producer, ring};
    Snapshot::setRunner(&apps);
    producer->answer("feed.py", "adsboard", kReply);
    struct Case {
        int width;
        const char* appearance;
        WidthClass wc;
    };
    const Case cases[] = {{1400, "light", WidthClass::wide},
                          {1400, "dark", WidthClass::wide},
                          {700, "light", WidthClass::compact},
                          {700, "dark", WidthClass::compact}};
    TestKit::TempDir pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.appearance);
        // Builds the screen without drawing it, so the widgets can be inspected; the picture
        // itself comes from the separate render call below.
        auto screen = Snapshot::make({"Apple Ads", "*", "a.png", double(c.width)});
        ASSERT_TRUE(screen);
        auto* body = screen->view->findChild<AdsBody*>();
        ASSERT_NE(body, nullptr);
        // A picture starts from no choice, so it shows the first country of the reply.
        EXPECT_EQ(body->chosen(), std::nullopt);
        EXPECT_EQ(body->widthClass(), c.wc);
        EXPECT_EQ(screen->view->findChild<LoaderView*>(), nullptr) << "the reply is handed over directly";

        const std::filesystem::path out =
            pictureFolder(pictures) / ("ads-" + std::to_string(c.width) + "-" + c.appearance + ".png");
        Snapshot::Job job{"Apple Ads", "*", out.string(), double(c.width)};
        job.appearance = std::string(c.appearance) == "dark" ? Snapshot::Appearance::dark : Snapshot::Appearance::light;
        Snapshot::render(job);
        QImage image(QString::fromStdString(out.string()));
        ASSERT_FALSE(image.isNull());
        // Divided by the pixel ratio because the saved image may hold more than one pixel per
        // unit. The height is 820 at both widths.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(c.width, 820));
        EXPECT_EQ(image.pixelColor(4, 4).lightness() < 128, std::string(c.appearance) == "dark");
    }
    for (const FixtureProducer::Request& request : producer->requests())
        EXPECT_EQ(request.args, (Engine::Command{"adsboard", "1111111111"}));
}

// The apps are known but the producer was given no answer, so the failure can come only from the
// feed. A picture of an empty board would hide that.
TEST_F(AdsPicture, WithoutTheProducersAnswerTheJobFails) {
    FeedRunner apps{addedApps, producer, ring};
    Snapshot::setRunner(&apps);
    try {
        Snapshot::make({"Apple Ads", "*", "a.png", 1400});
        // Reached when nothing was thrown, which would otherwise let the test pass.
        ADD_FAILURE() << "no failure";
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "No sample data for feed.py adsboard.");
    }
}

// Runs the program itself as a separate process, so the failure has to travel as far as the exit
// status and the error output.
TEST(AdsProgram, TheJobFailsWithoutAProducer) {
    KitTestApp::ensure();
    TestKit::TempDir home;
    TestKit::TempDatabase database;
    // The app must exist in the database, or the job could fail for want of an app before it asks
    // for the feed.
    database.seed("INSERT INTO added_apps VALUES ('1111111111','Gearline',NULL,'us','2026-01-01');");
    const std::filesystem::path out = home / "ads.png";
    // Database, home and the three XDG folders all lead to temporary places, so the run neither
    // reads nor changes the settings of the person running it.
    auto run = TestKit::ostralyn({"--snapshot", "Apple Ads", "*", out.string(), "1400"},
                                 {{"VT_DB", database.path().string()},
                                  {"HOME", home.path().string()},
                                  {"XDG_CONFIG_HOME", (home / "config").string()},
                                  {"XDG_DATA_HOME", (home / "data").string()},
                                  {"XDG_STATE_HOME", (home / "state").string()}});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("No sample data for feed.py adsboard."), std::string::npos) << run.err;
    // A failed job leaves no picture behind, so a script cannot mistake an unfinished file for a
    // result.
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
