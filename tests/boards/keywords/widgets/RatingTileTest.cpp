#include <mutex>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>

#include "boards/keywords/widgets/RatingTile.h"
#include "feeds/FeedRunner.h"
#include "feeds/FeedTestSupport.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/StockScrollBars.h"
#include "ui/kit/Spinner.h"

namespace {

CountryRating rating(const std::string& json) { return FeedTest::decode<CountryRating>(json); }

TEST(RatingTileTest, TileFormFollowsTheState) {
    KitTestApp::ensure();
    using K = RatingLoad::Kind;
    struct Case {
        const char* name;
        RatingLoad state;
        RatingTileForm form;
    } cases[] = {
        {"loading", RatingLoad::loading(), {K::loading, "", std::nullopt, std::nullopt, "Loading…", "Rating loading", ""}},
        {"failed", RatingLoad::failed("The App Store is down."),
         {K::failed, "–", std::nullopt, std::nullopt, "Rating unavailable", "Rating unavailable",
          "The App Store is down."}},
        {"no row", RatingLoad::loaded(std::nullopt),
         {K::loaded, "–", std::nullopt, std::nullopt, "No ratings yet", "No ratings yet",
          "Stars and ratings in every country"}},
        {"count 0 whatever the average", RatingLoad::loaded(rating(R"({"cc":"us","avg":4.2,"count":0})")),
         {K::loaded, "–", std::nullopt, std::nullopt, "No ratings yet", "No ratings yet",
          "Stars and ratings in every country"}},
        {"average, no weekly gain", RatingLoad::loaded(rating(R"({"cc":"us","avg":4.5,"count":1234,"count_7d":0})")),
         {K::loaded, "4.50", 4.5, std::nullopt, "1,234 ratings", "Rating 4.50 stars, 1234 ratings",
          "Stars and ratings in every country"}},
        {"average and gain", RatingLoad::loaded(rating(R"({"cc":"us","avg":3.644,"count":11,"count_7d":4})")),
         {K::loaded, "3.64", 3.644, 4, "11 ratings", "Rating 3.64 stars, 11 ratings",
          "Stars and ratings in every country"}},
        {"average without count", RatingLoad::loaded(rating(R"({"cc":"us","avg":4})")),
         {K::loaded, "4.00", 4.0, std::nullopt, "– ratings", "Rating 4.00 stars, 0 ratings",
          "Stars and ratings in every country"}},
        {"no average, no count", RatingLoad::loaded(rating(R"({"cc":"us"})")),
         {K::loaded, "–", std::nullopt, std::nullopt, "– ratings · average unavailable", "Rating average unavailable",
          "Stars and ratings in every country"}},
        {"no average, 12 ratings", RatingLoad::loaded(rating(R"({"cc":"us","count":12})")),
         {K::loaded, "–", std::nullopt, std::nullopt, "12 ratings · average unavailable", "Rating average unavailable",
          "Stars and ratings in every country"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RatingText::tile(c.state), c.form);
    }
    // The shown average follows the user's locale; the spoken one does not.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    auto french = RatingText::tile(RatingLoad::loaded(rating(R"({"cc":"fr","avg":4.5,"count":1234})")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(french.first, "4,50");
    EXPECT_EQ(french.label, "Rating 4.50 stars, 1234 ratings");
}

TEST(RatingTileTest, PopoverNumbers) {
    KitTestApp::ensure();
    struct Change {
        std::optional<double> value;
        std::optional<QString> text;
    } changes[] = {{0.004, std::nullopt}, {0.014, "+0.01"}, {-0.02, "-0.02"}, {0.0, std::nullopt},
                   {std::nullopt, std::nullopt}, {1.5, "+1.50"}};
    for (const Change& c : changes) {
        SCOPED_TRACE(c.value.value_or(-99));
        EXPECT_EQ(RatingText::starsChange(c.value), c.text);
    }
    struct Summary {
        std::string json;
        QString text;
    } summaries[] = {
        {R"({"ok":true,"total":12345,"avg":4.567,"total_7d":1200})", "12,345 ratings · 4.57 stars · 1,200 new this week"},
        {R"({"ok":true})", "– ratings · – stars · 0 new this week"},
    };
    for (const Summary& s : summaries) {
        SCOPED_TRACE(s.json);
        EXPECT_EQ(RatingText::summary(FeedTest::decode<RatingsFeed>(s.json)), s.text);
    }
    // Two decimals with a full stop even where the locale writes a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(RatingText::stars(4.567), "4.57");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(RatingText::stars(std::nullopt), "–");
}

class RatingsPopoverTest : public ::testing::Test {
protected:
    RatingsPopoverTest() { KitTestApp::ensure(); }

    std::mutex lock;
    std::vector<Engine::Command> calls;
    std::vector<std::string> replies;  // one per request, in order
    FeedRunner runner{[this](const Engine::Command& args) -> std::string {
                          std::lock_guard guard(lock);
                          calls.push_back(args);
                          std::string reply = replies.front();
                          replies.erase(replies.begin());
                          return reply;
                      },
                      nullptr};

    static constexpr const char* kTwo =
        R"({"ok":true,"name":"Quillbrook","total":20,"countries":[{"cc":"us","avg":4.1,"count":15,"avg_30d":0.014,"day":"2026-11-15"},{"cc":"fr","count":5}]})";
};

TEST_F(RatingsPopoverTest, ManyCountriesScrollWithTheKitsThinBar) {
    RatingsFeed feed;
    feed.countries.emplace();
    for (const char* cc : {"us", "gb", "de", "fr", "it", "es", "jp", "kr", "cn", "br", "mx", "ca", "au", "nl", "se",
                           "no", "dk", "fi", "pl", "pt", "at", "ch", "be", "ie", "nz"})
        feed.countries->push_back(CountryRating{cc});
    RatingsPopover popover("6443", runner, feed);
    popover.resize(420, 300);
    popover.QWidget::show();
    EXPECT_TRUE(popover.table()->verticalScrollBar()->isVisible());
    EXPECT_EQ(StockScrollBars::in(popover), "");
}

TEST_F(RatingsPopoverTest, TheArrowsMoveADrawnCurrentCountry) {
    RatingsPopover popover("6443", runner, FeedTest::decode<RatingsFeed>(kTwo));
    popover.resize(420, 300);
    popover.QWidget::show();
    QTableWidget* table = popover.table();
    table->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(table->currentIndex().row(), 0);
    EXPECT_TRUE(FocusWalk::currentRowShows(table));
    const QImage first = table->viewport()->grab().toImage();
    QTest::keyClick(table, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_TRUE(FocusWalk::currentRowShows(table, "ratings-current-row"));
    EXPECT_NE(table->viewport()->grab().toImage(), first);
}

TEST_F(RatingsPopoverTest, LoadsStoredRatingsThenKeepsThemWhenACheckFails) {
    replies = {kTwo, R"({"ok":false,"error":"The App Store didn't answer."})"};
    RatingsPopover popover("6443", runner);
    QSignalSpy loaded(&popover, &RatingsPopover::loaded);
    // Loading: nothing listed yet, the large indicator stands.
    EXPECT_TRUE(popover.busy());
    EXPECT_FALSE(popover.checkButton()->isEnabled());
    EXPECT_FALSE(popover.waiting()->isHidden());
    EXPECT_TRUE(popover.table()->isHidden());
    EXPECT_EQ(popover.title()->text(), "Ratings");
    ASSERT_TRUE(loaded.wait(10000));

    EXPECT_EQ(calls.back(), (Engine::Command{"ratings", "6443", "--stored"}));
    EXPECT_FALSE(popover.busy());
    EXPECT_TRUE(popover.checkButton()->isEnabled());
    EXPECT_EQ(popover.title()->text(), "Quillbrook");
    EXPECT_EQ(popover.summaryLine()->text(), "20 ratings · – stars · 0 new this week");
    ASSERT_EQ(popover.table()->rowCount(), 2);
    EXPECT_EQ(popover.table()->item(0, 1)->text(), "4.10");
    EXPECT_EQ(popover.table()->item(0, 5)->text(), "+0.01");
    EXPECT_EQ(popover.table()->item(1, 1)->text(), "–");
    EXPECT_EQ(popover.table()->item(1, 6)->text(), "");

    popover.checkButton()->click();
    EXPECT_FALSE(popover.checkButton()->isEnabled());
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(calls.back(), (Engine::Command{"ratings", "6443"}));
    // The failure is said, the stored table stays and nothing spins.
    EXPECT_EQ(popover.failure(), "The App Store didn't answer.");
    EXPECT_FALSE(popover.table()->isHidden());
    EXPECT_EQ(popover.table()->rowCount(), 2);
    EXPECT_TRUE(popover.waiting()->isHidden());
    EXPECT_TRUE(popover.checkButton()->isEnabled());
}

TEST_F(RatingsPopoverTest, FirstFailureIsShownNotLeftSpinning) {
    replies = {R"({"ok":false,"error":"database is locked"})", kTwo};
    RatingsPopover popover("6443", runner);
    QSignalSpy loaded(&popover, &RatingsPopover::loaded);
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_FALSE(popover.failure().isEmpty());
    EXPECT_TRUE(popover.waiting()->isHidden());
    EXPECT_TRUE(popover.table()->isHidden());
    popover.checkButton()->click();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(popover.failure(), "");
    EXPECT_EQ(popover.table()->rowCount(), 2);
}

TEST_F(RatingsPopoverTest, PreviewRequestsNothing) {
    RatingsPopover popover("6443", runner, FeedTest::decode<RatingsFeed>(kTwo));
    EXPECT_FALSE(popover.busy());
    EXPECT_EQ(popover.table()->rowCount(), 2);
    EXPECT_TRUE(calls.empty());
}

TEST_F(RatingsPopoverTest, TileReportsRetryAndOpensOnlyWhenLoaded) {
    RatingTile tile("fr");
    QSignalSpy retry(&tile, &RatingTile::retryRequested);
    QSignalSpy shown(&tile, &RatingTile::popoverShown);
    tile.press();  // loading: nothing opens
    tile.setState(RatingLoad::failed("down"));
    EXPECT_EQ(tile.toolTip(), "down");
    tile.press();
    tile.retryButton()->click();
    EXPECT_EQ(retry.count(), 1);
    EXPECT_EQ(shown.count(), 0);
    tile.setState(RatingLoad::loaded(rating(R"({"cc":"fr","avg":4.5,"count":3})")));
    EXPECT_EQ(tile.accessibleName(), "Rating 4.50 stars, 3 ratings");
    tile.press();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_TRUE(shown.at(0).at(0).toBool());
}

}  // namespace
