#include <gtest/gtest.h>

#include <cstdlib>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "boards/apps/ScriptedEngine.h"
#include "boards/apps/widgets/AllCountriesBody.h"
#include "boards/apps/widgets/AllCountriesView.h"
#include "boards/apps/widgets/NewCountrySheet.h"
#include "support/EventLoop.h"
#include "ui/KitTestApp.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/UiContext.h"

namespace {

constexpr const char* kRows =
    R"({"ok":true,"window":null,"rank_day":"2025-03-05","rev_complete":null,"rows":[)"
    R"({"cc":"us","keywords":50,"top10":4,"entered":1,"left":0,"stars":4.5,"ratings":10},)"
    R"({"cc":"de","keywords":40,"top10":3,"entered":null,"left":null,"stars":null,"ratings":null},)"
    R"({"cc":"fr","keywords":10,"top10":0,"entered":0,"left":2,"stars":null,"ratings":null}]})";

CountriesFeed decoded(const char* json) { return FeedRecord::decodeJson<CountriesFeed>(json); }

std::vector<std::string> codes(const AllCountriesBody& body) {
    std::vector<std::string> out;
    for (const auto& row : body.rows()) out.push_back(row.cc);
    return out;
}

// Every label text below a widget, to find what a panel says.
QStringList texts(const QWidget& root) {
    QStringList out;
    for (const QLabel* label : root.findChildren<QLabel*>()) out << label->text();
    return out;
}

// Saved for a look when OSTRALYN_SHOTS names a folder.
void keep(QWidget& widget, const QString& name) {
    const char* folder = std::getenv("OSTRALYN_SHOTS");
    if (!folder) return;
    widget.grab().save(QString(folder) + "/" + name + ".png");
}

class CountriesWidgets : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
    ScriptedEngine engine;
    AppRow app{"6700000001", "sky", "Sky Notes"};
};

TEST_F(CountriesWidgets, TheBodySearchesSortsAndPicks) {
    std::vector<std::string> picked;
    int added = 0, closed = 0;
    AllCountriesBody::Actions actions{[&](const std::string& cc) { picked.push_back(cc); }, [&] { ++closed; },
                                      [&] { ++added; }};
    AllCountriesBody body(app, decoded(kRows), "us", actions);
    body.resize(1400, 700);
    body.show();
    auto* field = body.findChild<QLineEdit*>("countryQuery");
    ASSERT_TRUE(field);
    struct Case {
        QString typed;
        std::vector<std::string> rows;
        QString footer;
    } cases[] = {
        {" DE ", {"de"}, "1 of 3 countries"},
        {"ger", {"de"}, "1 of 3 countries"},
        {"zz", {}, "0 of 3 countries"},
        {"", {"us", "de", "fr"}, "3 countries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        field->setText(c.typed);
        EXPECT_EQ(codes(body), c.rows);
        EXPECT_EQ(body.footerText(), c.footer);
        EXPECT_TRUE(texts(body).contains(c.footer));
    }
    // The country head sorts A to Z; the second row then is Germany.
    auto* heads = body.findChild<QWidget*>("countryHeads");
    auto* list = body.findChild<QWidget*>("countryRows");
    ASSERT_TRUE(heads && list);
    QTest::mouseClick(heads, Qt::LeftButton, {}, QPoint(30, heads->height() / 2));
    EXPECT_EQ(body.sort(), "name");
    EXPECT_EQ(codes(body), (std::vector<std::string>{"fr", "de", "us"}));
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(100, 31 + 15));
    EXPECT_EQ(picked, std::vector<std::string>{"de"});
    for (QPushButton* button : body.findChildren<QPushButton*>()) {
        if (button->text() == "New country") button->click();
        if (button->objectName() == "back") button->click();
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(CountriesWidgets, TheViewNamesItsErrorPanelAndRecoversOnRetry) {
    engine.answer({"countries"}, R"({"ok":false,"error":"database is locked"})");
    AllCountriesView view(app, "us", {}, &engine.runner);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return dynamic_cast<WatchError*>(view.content()) != nullptr; }));
    const QStringList shown = texts(*view.content());
    EXPECT_TRUE(shown.contains("Couldn't load your countries")) << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.contains("Couldn't load your rivals"));
    engine.answer({"countries"}, kRows);
    view.model().retry();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body() != nullptr; }));
    EXPECT_EQ(codes(*view.body()), (std::vector<std::string>{"us", "de", "fr"}));
    // A failed reload keeps the table.
    engine.answer({"countries"}, R"({"ok":false,"error":"database is locked"})");
    int settled = 0;
    QObject::connect(&view.model(), &AllCountriesModel::settled, [&] { ++settled; });
    view.model().retry();
    ASSERT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
    EXPECT_NE(view.body(), nullptr);
}

TEST_F(CountriesWidgets, TheSheetTracksThenOffersOpen) {
    engine.answer({"track-country"}, R"({"ok":true,"cc":"au","keywords":3})");
    engine.answer({"ranks"}, R"({"ok":true,"checked":3,"errors":0,"due":3})");
    NewCountryFeed feed;
    feed.ok = true;
    feed.sold = std::vector<NewSoldRow>{{"au", 640}, {"it", 310}, {"es", 295}};
    SeedsFeed seeds;
    seeds.ok = true;
    seeds.seeds = std::vector<Seed>{{"country", "us", "en-US", true, {"notes", "journal", "diary"}},
                                    {"country", "gb", "en-GB", true, {"notes", "planner"}}};
    std::vector<std::string> opened;
    int dismissed = 0;
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        QWidget host;
        UiContext context;
        context.appearance = appearance;
        UiContext::set(&host, context);
        host.setAutoFillBackground(true);
        host.setPalette(KitTestApp::galleryPalette(Theme::of(appearance), Theme::of(appearance).windowBackground));
        auto* body = new NewCountryBody(app, feed, [&](const std::string& cc) { opened.push_back(cc); },
                                        [&] { ++dismissed; }, &engine.runner, "au", seeds, &host);
        host.resize(380, 610);
        body->resize(380, 610);
        host.show();
        EXPECT_EQ(body->footerButton()->text(), "Track 3 words ↩");
        int settled = 0;
        QObject::connect(&body->model(), &NewCountryModel::settled, [&] { ++settled; });
        body->footerButton()->click();
        ASSERT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
        EXPECT_EQ(body->footerButton()->text(), "Open Australia ↩");
        QStringList shown = texts(*body);
        EXPECT_TRUE(shown.contains("Ranks now · popularity at 04:40")) << shown.join(" | ").toStdString();
        keep(host, appearance == Appearance::dark ? "new-country-done-dark" : "new-country-done-light");
        body->footerButton()->click();
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"au", "au"}));
    EXPECT_EQ(dismissed, 2);
    EXPECT_EQ(engine.calls("track-country").front(), (Engine::Command{"track-country", "6700000001", "au", "us"}));
}

}  // namespace
