/*
 * Drives the listing board as a widget tree, with replies from the fake App Store Connect and the
 * fixture database. A ListingView first loads the listing, then the keywords, and then holds a
 * ListingBody, whose child widgets the tests find by type and compare with the fixture's texts.
 * Because the replies arrive through the event loop, each test has to present the view and wait
 * before it looks at anything. Later tests cover clicks, resizing, reloads and failures, and the
 * last group gets the same board from the snapshot builder, which has it ready without waiting.
 */
#include "boards/listing/widgets/ListingBoard.h"

#include <gtest/gtest.h>

#include <map>

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPointer>
#include <QRawFont>
#include <QTest>

#include "ListingBoardFixture.h"
#include "boards/listing/widgets/FlowRow.h"
#include "boards/listing/widgets/ListingPieces.h"
#include "boards/listing/widgets/ListingSnapshot.h"
#include "boards/listing/widgets/LocaleDiffView.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"
#include "ui/kit/Loader.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/Symbol.h"

namespace {

using Fixture = ListingBoardFixture::Test;

// Whether any installed font has a glyph for `c`.
bool someFontDraws(char32_t c) {
    // Answers are remembered for the whole run, since a miss walks through each installed family
    // and the board test asks again for every character of every text.
    static std::map<char32_t, bool> known;
    if (auto it = known.find(c); it != known.end()) return it->second;
    bool found = false;
    for (const QString& family : QFontDatabase::families())
        if ((found = QRawFont::fromFont(QFont(family)).supportsCharacter(c))) break;
    return known[c] = found;
}

// The listing board of the fixture app once both replies have come.
ListingBody* awaitBody(QWidget& root) {
    // The search is repeated while events are processed, because the body does not exist until the
    // replies have arrived. If the wait runs out the result is null, so callers assert on it
    // before using it.
    ListingBody* body = nullptr;
    EXPECT_TRUE(TestKit::spinUntil([&] { return (body = root.findChild<ListingBody*>()) != nullptr; }))
        << "the board never came";
    return body;
}

// Collects the texts that are struck through or not, as asked, and drawn in one theme colour. The
// role is a pointer to a Theme member and is looked up in the theme of root itself, so the
// comparison fits the appearance the widget was shown under. The result follows the order of the
// widget tree, which the expected lists rely on.
std::vector<std::string> texts(const QWidget& root, bool struck, QColor Theme::*role) {
    std::vector<std::string> out;
    const Theme& theme = Theme::of(&root);
    for (TextPiece* piece : root.findChildren<TextPiece*>())
        if (piece->struck() == struck && piece->color() == theme.*role) out.push_back(piece->text().toStdString());
    return out;
}

TEST_F(Fixture, LoadsTheListingThenTheUsKeywordsAndComparesEnUs) {
    ListingView root(AppRow{ListingBoardFixture::kApp}, nullptr, &runner);
    present(root, {1400, 820}, Appearance::light);
    ListingBody* body = awaitBody(root);
    ASSERT_TRUE(body);
    QImage image = grab(root, "listing-wide-light");
    EXPECT_EQ(body->widthClass(), WidthClass::wide);
    const ListingSummary& summary = body->summary();
    EXPECT_EQ(summary.liveLabel, "4.2");
    EXPECT_EQ(summary.nextLabel, "4.3");
    EXPECT_EQ(summary.locs.size(), 8u);

    std::vector<std::pair<std::string, int>> tiles;
    // The tiles are compared as label and number pairs in tree order, so a swapped pair of tiles
    // fails as much as a wrong number.
    for (RingTileView* tile : body->findChildren<RingTileView*>()) tiles.emplace_back(tile->tile().label, tile->tile().n);
    // Changed: en-US, es-MX, de-DE; holiday words in en-US and de-DE; the
    // name repeats a keyword everywhere but pt-BR ("diário" is not "diario").
    EXPECT_EQ(tiles, (std::vector<std::pair<std::string, int>>{{"Changed vs live", 3},
                                                               {"Keywords < 90", 7},
                                                               {"Seasonal words", 2},
                                                               {"Keyword in title", 7},
                                                               {"Subtitles < 25", 5}}));

    LocaleDiffView* diff = body->diff();
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->model().locale, "en-US");
    // Added words are green on a tint, removed ones struck through in red.
    EXPECT_EQ(texts(*diff, false, &Theme::goodText),
              (std::vector<std::string>{"+ added", "Diary", "Daily", "journal,", "habits", "▲10", "▲14", "▲4", "▲7"}));
    // The legend word "removed" is itself struck through in red and so heads the list, as "+
    // added" does above. "Daily" is in both lists because each field is compared on its own: it is
    // new in one and gone from another.
    EXPECT_EQ(texts(*diff, true, &Theme::badText),
              (std::vector<std::string>{"removed", "Daily", "Journal", "tracker", "mood", "planner", "writing"}));
    std::vector<std::string> chips;
    for (KeywordChipView* chip : diff->findChildren<KeywordChipView*>()) chips.push_back(chip->chip().help);
    EXPECT_EQ(chips, (std::vector<std::string>{
                         "diary · US popularity 68 · rank #31", "notes · US popularity 80 · rank #60",
                         "mood tracker · US popularity 55 · rank #4", "habit · US popularity 48",
                         "gratitude · US popularity not tracked", "christmas · US popularity not tracked",
                         "reflection · US popularity not tracked", "prompts · US popularity not tracked",
                         "self care · US popularity 35 · rank #15", "memo · US popularity 22 · rank #40",
                         "log · US popularity not tracked", "pen · US popularity not tracked"}));
    std::vector<std::string> phrases;
    // The list stops at eight phrases, the limit of the model, and each of them gets one rank
    // slope in the view, as the count below confirms.
    for (const Phrase& phrase : diff->model().phrases) phrases.push_back(phrase.term);
    EXPECT_EQ(phrases, (std::vector<std::string>{"notes", "journal", "diary", "daily journal", "mood tracker", "habit",
                                                 "gratitude journal", "self care"}));
    EXPECT_EQ(diff->findChildren<RankSlopeView*>().size(), 8u);
    // Both selected rows of the locale list and the US panel are en-US.
    for (LocaleLineView* line : body->findChildren<LocaleLineView*>())
        EXPECT_EQ(line->selected(), line->line().code == "en-US") << line->line().code;
    // Five of the eight locales appear in the US panel, in their own widget type, so the same code
    // can have a line here and another in the locale list.
    std::vector<std::string> us;
    for (UsLineView* line : body->findChildren<UsLineView*>()) us.push_back(line->line().code);
    EXPECT_EQ(us, (std::vector<std::string>{"en-US", "es-MX", "fr-FR", "ko", "pt-BR"}));
    std::vector<std::string> repeats;
    for (RepeatChipView* chip : body->findChildren<RepeatChipView*>())
        repeats.push_back(chip->repeat().item + "×" + std::to_string(chip->repeat().count));
    // "humor" twice in pt-BR alone is no repeat; ko's two-letter words never are.
    EXPECT_EQ(repeats, (std::vector<std::string>{"journal×5", "notes×2", "habit×2", "gratitude×2", "diario×2",
                                                 "hábitos×2", "notas×2"}));
    // Every text of the board has a font that draws it, and the info mark
    // beside "Repeats" is drawn rather than typed as a character the
    // interface font lacks.
    for (TextPiece* piece : body->findChildren<TextPiece*>()) {
        // U+24D8 is the circled letter i. A piece that typed it would depend on the font, so its
        // absence is checked here and the drawn symbol is looked for further down.
        EXPECT_FALSE(piece->text().contains(QChar(0x24D8))) << piece->text().toStdString();
        // The text is taken apart by code point, so a character outside the basic plane is looked
        // up whole and not as two surrogate halves.
        for (char32_t c : piece->text().toUcs4()) EXPECT_TRUE(someFontDraws(c)) << piece->text().toStdString();
    }
    bool info = false;
    // SymbolView has no meta-object of its own, so findChildren cannot tell it apart.
    for (QWidget* widget : body->findChildren<QWidget*>())
        if (auto* symbol = dynamic_cast<SymbolView*>(widget)) info = info || symbol->name() == "info.circle";
    EXPECT_TRUE(info);
    EXPECT_FALSE(image.isNull());
}

}  // namespace

namespace {

// Selects a locale by clicking in both places that offer it, the locale list and the US panel,
// then takes the board through the other width classes to show that the choice belongs to the
// board and not to one layout of it.
TEST_F(Fixture, ARowClickSelectsItsLocaleAndEveryWidthClassKeepsIt) {
    ListingView root(AppRow{ListingBoardFixture::kApp}, nullptr, &runner);
    present(root, {1400, 820}, Appearance::dark);
    ListingBody* body = awaitBody(root);
    ASSERT_TRUE(body);
    grab(root, "listing-wide-dark");

    // Searches the tree anew on each call, so the checks after a click look at the lines the board
    // has then and not at pointers from before it.
    auto lineOf = [&](const std::string& code) -> LocaleLineView* {
        for (LocaleLineView* line : body->findChildren<LocaleLineView*>())
            if (line->line().code == code) return line;
        return nullptr;
    };
    LocaleLineView* mx = lineOf("es-MX");
    ASSERT_TRUE(mx);
    QTest::mouseClick(mx, Qt::LeftButton, {}, mx->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(body->selection(), "es-MX");
    // The diff is fetched from the body again after the click and checked for null first, as the
    // chosen locale decides what it shows.
    ASSERT_TRUE(body->diff());
    EXPECT_EQ(body->diff()->model().locale, "es-MX");
    EXPECT_TRUE(body->diff()->model().phrases.empty()) << "only en-US lists phrases";
    EXPECT_TRUE(body->diff()->findChildren<RankSlopeView*>().empty());
    EXPECT_TRUE(lineOf("es-MX")->selected());
    EXPECT_FALSE(lineOf("en-US")->selected());

    // A US panel row selects too; then the board narrows and widens again.
    for (UsLineView* line : body->findChildren<UsLineView*>())
        if (line->line().code == "fr-FR") QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(body->selection(), "fr-FR");
    struct Case {
        int width;
        WidthClass wc;
        const char* picture;
    } cases[] = {{900, WidthClass::medium, "listing-medium-dark"},
                 {700, WidthClass::compact, "listing-compact-dark"},
                 {1200, WidthClass::wide, nullptr}};
    // The same root is resized each time, so the selection has to outlive three changes of class:
    // wide to medium, to compact and back to wide. The last case has no picture name and is
    // checked without saving one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        root.resize(c.width, 820);
        QApplication::processEvents();
        EXPECT_EQ(body->widthClass(), c.wc);
        EXPECT_EQ(body->selection(), "fr-FR");
        ASSERT_TRUE(body->diff());
        EXPECT_EQ(body->diff()->model().locale, "fr-FR");
        // The list keeps a line for each of the eight locales at every width, even where the board
        // is compact.
        EXPECT_EQ(body->findChildren<LocaleLineView*>().size(), 8u);
        if (c.picture) grab(root, c.picture);
    }
}

// Each locale's three limit bars end inside its row, and the row inside the
// locales panel, at every width class, in a picture and in the window.
TEST_F(Fixture, TheLimitBarsStayInsideTheLocalesPanel) {
    struct Case {
        int width;
        bool snapshot;
    } cases[] = {{900, true}, {900, false}, {1160, true}, {1400, false}, {700, true}};
    // The case pairs a width with the way of showing: as a picture, or as in the window, where the
    // list can scroll. Width 900 is tried both ways because the room for the bars may differ
    // between them.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.snapshot ? " picture" : " window"));
        // A fresh view for each case means that the layout starts at the tested width and carries
        // nothing over from the one before.
        ListingView root(AppRow{ListingBoardFixture::kApp}, nullptr, &runner);
        present(root, {c.width, 820}, Appearance::light, c.snapshot);
        ListingBody* body = awaitBody(root);
        ASSERT_TRUE(body);
        grab(root, "listing-bars-" + std::to_string(c.width) + (c.snapshot ? "" : "-window"));
        const auto lines = body->findChildren<LocaleLineView*>();
        ASSERT_EQ(lines.size(), 8u);
        for (LocaleLineView* line : lines) {
            SCOPED_TRACE(line->line().code);
            if (!line->isVisible()) continue;  // scrolled out of the window's list
            // The bars come from left to right, so the last one decides whether they fit: its
            // right edge must stay 10 short of the row's edge. The 0.01 allows for fractions in
            // the widths.
            const auto bars = line->barRects();
            EXPECT_LE(bars.back().right(), line->width() - 10 + 0.01);
            EXPECT_GE(bars.back().width(), 40);  // narrowed, still a bar to read
            // The first and third bar must keep the ratio 40 to 70 when space is short, so
            // narrowing has to shrink them together and not just cut the last one.
            EXPECT_NEAR(bars[0].width() / bars[2].width(), 40.0 / 70, 0.01);
            // The row itself lies inside the outlined list.
            QWidget* panel = line->parentWidget();
            // Climbs from the row to the outlined box around the list, or at the latest to the
            // direct child of the body. The box is recognised by its class name through the
            // meta-object, so renaming that class changes where the climb ends.
            while (panel && panel->parentWidget() != body && !panel->inherits("OutlineBox"))
                panel = panel->parentWidget();
            ASSERT_TRUE(panel);
            // The row is mapped into the panel's coordinates, since its own position is relative
            // to its direct parent. Both right edges come from a QRect, so they follow the same
            // inclusive convention and can be compared directly.
            const QRect row(line->mapTo(panel, QPoint(0, 0)), line->size());
            EXPECT_LE(row.right(), panel->rect().right());
        }
    }
}

// The board on screen, if any.
ListingBody* shownBody(QWidget& root) {
    // During a reload the tree may hold an old and a new board at once, so the visible one is
    // picked instead of the first one found.
    for (ListingBody* body : root.findChildren<ListingBody*>())
        if (body->isVisible()) return body;
    return nullptr;
}

TEST_F(Fixture, AReloadKeepsTheBoardOnScreenAndTheChosenLocale) {
    ListingView root(AppRow{ListingBoardFixture::kApp}, nullptr, &runner);
    // The token needs a starting value before the view is shown, so that the later step from 0 to
    // 1 is seen as a request to reload.
    LoaderView::raiseReloadToken(&root, 0);
    present(root, {1400, 820}, Appearance::light);
    // The reload may delete this board while the test still refers to it. QPointer then turns
    // null, and the comparison below stays valid.
    QPointer<ListingBody> first = awaitBody(root);
    ASSERT_TRUE(first);
    for (LocaleLineView* line : first->findChildren<LocaleLineView*>())
        if (line->line().code == "es-MX") QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    QApplication::processEvents();
    ASSERT_EQ(first->selection(), "es-MX");

    LoaderView::raiseReloadToken(&root, 1);
    bool gap = false;
    ListingBody* next = nullptr;
    // Two things are watched on each turn of the event loop: whether there was a moment without a
    // visible board, and whether the visible one is no longer the first. A gap is remembered even
    // if the new board appears right after it, so waiting for the end result does not hide a
    // flicker.
    ASSERT_TRUE(TestKit::spinUntil([&] {
        next = shownBody(root);
        if (!next) gap = true;
        return next && next != first.data();
    }));
    EXPECT_FALSE(gap) << "the board left the screen during the reload";
    // The new board is a different object, so the chosen locale must have been handed on; without
    // that it would not show es-MX.
    EXPECT_EQ(next->selection(), "es-MX");
    ASSERT_TRUE(next->diff());
    EXPECT_EQ(next->diff()->model().locale, "es-MX");
}

TEST_F(Fixture, AFailedListingShowsTheErrorBoxAndNeverAsksForKeywords) {
    using F = Fakes::FakeAppStoreConnect;
    // The fixture has already scripted a good answer for this path, so the error has to be
    // scripted before the view is created and sends its first request.
    fake.script("GET", std::string("/v1/apps/") + ListingBoardFixture::kApp + "/appStoreVersions",
                {F::error(500, "boom", "down")});
    ListingView root(AppRow{ListingBoardFixture::kApp}, nullptr, &runner);
    present(root, {1400, 820}, Appearance::light);
    auto* outer = root.findChild<LoaderView*>();
    ASSERT_TRUE(outer);
    ASSERT_TRUE(TestKit::spinUntil([&] { return outer->shown() == LoaderView::Shown::error; }));
    EXPECT_EQ(outer->error(), "App Store Connect 500: boom: down");
    // The loader for the keywords comes into being inside the listing's result. With the listing
    // failed, the outer loader is therefore the only one in the tree, and there is no board
    // either.
    EXPECT_EQ(root.findChildren<LoaderView*>().size(), 1u) << "the keyword list is not asked for";
    EXPECT_EQ(root.findChild<ListingBody*>(), nullptr);
}

// The key is disconnected by another process while the board is open: the
// reload sends nothing on the cached token, the listing stays, and the line
// above it says what the client said.
TEST_F(Fixture, AReloadAfterTheKeyWentSendsNothingAndSaysSo) {
    ListingView root(AppRow{ListingBoardFixture::kApp}, nullptr, &runner);
    present(root, {1400, 820}, Appearance::light);
    ASSERT_TRUE(awaitBody(root));
    EXPECT_TRUE(root.failure()->isHidden());
    // The number of requests so far is the baseline: the reload has to fail before anything
    // reaches the server, so the count must be the same afterwards.
    const auto asked = fake.requests().size();

    // The key is taken straight out of the store without telling ASC, just as another process
    // would do it, so a token that ASC still holds does not get cleared along the way.
    store.remove("ostralyn-asc-key", "default");
    root.loader()->reload();
    ASSERT_TRUE(TestKit::spinUntil([&] { return root.loader()->error().has_value(); }));
    EXPECT_EQ(fake.requests().size(), asked);
    EXPECT_NE(root.findChild<ListingBody*>(), nullptr);
    EXPECT_FALSE(root.failure()->isHidden());
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(root.failure()->texts().size(), 1);
    EXPECT_EQ(root.failure()->texts()[0], "NOT CONNECTED: add your App Store Connect API key first");
    grab(root, "listing-reload-not-connected");

    // With the key back, a reload has to clear the error and hide the line again, so the failure
    // is a state of the last load and not a lasting one.
    ASC::save({ListingBoardFixture::kIssuer, ListingBoardFixture::kKeyId, TestKeys::kFirst});
    root.loader()->reload();
    ASSERT_TRUE(TestKit::spinUntil([&] { return !root.loader()->error(); }));
    EXPECT_TRUE(root.failure()->isHidden());
}

}  // namespace

namespace {

// The renderer's builder hands both replies to the board directly.
class ListingBuilder : public Fixture {
protected:
    // The base class comes first, as it seeds the database and prepares the fake server. Replies
    // remembered from an earlier test are then dropped before the runner is set, so the builder
    // asks this fixture for its data. VT_DB points to the same database the runner opens.
    void SetUp() override {
        Fixture::SetUp();
        setenv("VT_DB", database.path().c_str(), 1);
        Snapshot::resetData();
        Snapshot::setRunner(&runner);
        ListingSnapshot::install();
    }
    // The runner is a member of the fixture, so the pointer to it must be taken back before the
    // fixture is destroyed. The remembered replies go too, or the next test would be given this
    // one's data.
    void TearDown() override {
        Snapshot::setRunner(nullptr);
        Snapshot::resetData();
        unsetenv("VT_DB");
        Fixture::TearDown();
    }
};

TEST_F(ListingBuilder, DrawsTheBoardAppsListingAtTheJobsWidth) {
    struct Case {
        int width;
        WidthClass wc;
    } cases[] = {{1400, WidthClass::wide}, {1000, WidthClass::medium}, {760, WidthClass::compact}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The width is converted by hand, since an int variable may not be narrowed to double
        // inside braces. The board is looked for right after this call with no waiting, so make()
        // must return with the data already in place.
        auto screen = Snapshot::make({"Listing", ListingBoardFixture::kApp, "l.png", double(c.width)});
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->size, QSizeF(c.width, 820));
        auto* body = screen->view->findChild<ListingBody*>();
        ASSERT_TRUE(body);
        EXPECT_EQ(body->widthClass(), c.wc) << "the board width comes from the job before any layout";
        EXPECT_EQ(body->summary().locs.size(), 8u);
        ASSERT_TRUE(body->diff());
        EXPECT_EQ(body->diff()->model().phrases.size(), 8u);
    }
    // Each reply was asked for once and then remembered.
    EXPECT_EQ(fake.requests("GET", std::string("/v1/apps/") + ListingBoardFixture::kApp + "/appInfos").size(), 1u);
    // An unknown app has to throw out of make(), so ADD_FAILURE is reached just when nothing was
    // thrown. The message is compared whole, as it is what the caller gets to see.
    try {
        Snapshot::make({"Listing", "404", "l.png", 1400});
        ADD_FAILURE() << "no failure";
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "no app 404");
    }
}

}  // namespace
