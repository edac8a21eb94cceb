/*
 * Tests the table of all countries and the sheet that adds a new one as live widgets over a
 * scripted engine. Some tests build a body straight from a feed; those about loading and reloading
 * set a JSON reply, let the view or sheet ask for it through the engine's runner, and spin the
 * event loop until a body appears or a signal has been counted. A reload puts a new body in place
 * of the old, so those tests watch the old one through a QPointer and fetch the body again.
 * Replies are picked when a command arrives, so each must be set before the action that asks for
 * it. Later tests also compare grabbed pixels with the layout's figures.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAccessible>
#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include "boards/apps/CountriesRules.h"
#include "boards/apps/ScriptedEngine.h"
#include "boards/apps/widgets/AllCountriesBody.h"
#include "boards/apps/widgets/AllCountriesView.h"
#include "boards/apps/widgets/NewCountrySheet.h"
#include "support/EventLoop.h"
#include "ui/DialogOfWindow.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/kit/Loader.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/UiContext.h"

namespace {

// Three kinds of row: us has every figure, de lacks its movement and its stars, and fr has a zero
// in the top 10 with two words left. The table shows them in this order until a head is clicked.
constexpr const char* kRows =
    R"({"ok":true,"window":null,"rank_day":"2025-03-05","rev_complete":null,"rows":[)"
    R"({"cc":"us","keywords":50,"top10":4,"entered":1,"left":0,"stars":4.5,"ratings":10},)"
    R"({"cc":"de","keywords":40,"top10":3,"entered":null,"left":null,"stars":null,"ratings":null},)"
    R"({"cc":"fr","keywords":10,"top10":0,"entered":0,"left":2,"stars":null,"ratings":null}]})";

CountriesFeed decoded(const char* json) { return FeedRecord::decodeJson<CountriesFeed>(json); }

// Reads the rows the body has after its search and sort, so one comparison covers both which
// countries are left and their order.
std::vector<std::string> codes(const AllCountriesBody& body) {
    std::vector<std::string> out;
    for (const auto& row : body.rows()) out.push_back(row.cc);
    return out;
}

// Every label text below a widget, to find what a panel says.
QStringList texts(const QWidget& root) {
    QStringList out;
    // The search goes down through all levels and takes hidden labels too, so a text found here
    // need not be on screen.
    for (const QLabel* label : root.findChildren<QLabel*>()) out << label->text();
    return out;
}

// Saved for a look when OSTRALYN_SHOTS names a folder.
void keep(QWidget& widget, const QString& name) {
    const char* folder = std::getenv("OSTRALYN_SHOTS");
    // Without the variable nothing is drawn or written. The result of the save is not looked at,
    // so a picture can't fail a test.
    if (!folder) return;
    widget.grab().save(QString(folder) + "/" + name + ".png");
}

class CountriesWidgets : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
    // A new engine for each test, so its record of commands starts empty. It outlives the widgets
    // a test keeps as locals.
    ScriptedEngine engine;
    // The id appears again as the second word of the commands checked below.
    AppRow app{"6700000001", "sky", "Sky Notes"};
};

TEST_F(CountriesWidgets, TheBodySearchesSortsAndPicks) {
    std::vector<std::string> picked;
    int added = 0, closed = 0;
    // In order: a row was picked, the way back was taken, a new country was asked for.
    AllCountriesBody::Actions actions{[&](const std::string& cc) { picked.push_back(cc); }, [&] { ++closed; },
                                      [&] { ++added; }};
    AllCountriesBody body(app, decoded(kRows), "us", actions);
    body.resize(1400, 700);
    body.show();
    auto* field = body.findChild<QLineEdit*>("countryQuery");
    ASSERT_TRUE(field);
    // Blanks around the text and its case don't matter, and "ger" finds Germany by name where the
    // code "de" would not match. The footer gives "1 of 3" only while something is typed.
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
        // The value the body reports must also be on one of its labels.
        EXPECT_TRUE(texts(body).contains(c.footer));
    }
    // The country head sorts A to Z; the second row then is Germany.
    auto* heads = body.findChild<QWidget*>("countryHeads");
    auto* list = body.findChild<QWidget*>("countryRows");
    ASSERT_TRUE(heads && list);
    QTest::mouseClick(heads, Qt::LeftButton, {}, QPoint(30, heads->height() / 2));
    EXPECT_EQ(body.sort(), "name");
    // France, Germany, United States: sorted by name. By code it would have been de, fr, us.
    EXPECT_EQ(codes(body), (std::vector<std::string>{"fr", "de", "us"}));
    // Rows are 31 high, so y = 46 is the middle of the second, which covers 31 to 61.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(100, 31 + 15));
    EXPECT_EQ(picked, std::vector<std::string>{"de"});
    for (QPushButton* button : body.findChildren<QPushButton*>()) {
        // One pass clicks both buttons, and the counts after it show that each called its own
        // action once.
        if (button->text() == "New country") button->click();
        if (button->objectName() == "back") button->click();
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(closed, 1);
}

// The rows are one Tab stop that shows its focus: the arrows move the current
// row, Return picks it as a click does, and one Tab leaves.
TEST_F(CountriesWidgets, TheRowsAreOneTabStopAndReturnPicksTheCurrentRow) {
    std::vector<std::string> picked;
    AllCountriesBody::Actions actions{[&](const std::string& cc) { picked.push_back(cc); }, [] {}, [] {}};
    AllCountriesBody body(app, decoded(kRows), "us", actions);
    body.resize(1400, 700);
    body.show();
    // Tab moves the focus only in an active window, so the test waits for that first.
    body.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&body));
    auto* field = body.findChild<QLineEdit*>("countryQuery");
    auto* rows = body.findChild<QWidget*>("countryRows");
    ASSERT_TRUE(field && rows);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), rows) << "Tab from the search did not reach the rows";
    EXPECT_TRUE(FocusWalk::ringShows(rows));
    // Down goes from us, the current country, to de, which Return picks. End goes to fr, the last
    // row, and Down stays there instead of starting over, so Space picks fr.
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Return);
    QTest::keyClick(rows, Qt::Key_End);
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_EQ(picked, (std::vector<std::string>{"de", "fr"}));
    // One Tab is enough to leave, although there are three rows.
    QTest::keyClick(rows, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), rows);
}

TEST_F(CountriesWidgets, TheViewNamesItsErrorPanelAndRecoversOnRetry) {
    engine.answer({"countries"}, R"({"ok":false,"error":"database is locked"})");
    AllCountriesView view(app, "us", {}, &engine.runner);
    view.resize(1000, 700);
    view.show();
    // The panel arrives once the failed reply is in. The cast finds out which kind of content the
    // view holds now.
    ASSERT_TRUE(TestKit::spinUntil([&] { return dynamic_cast<WatchError*>(view.content()) != nullptr; }));
    const QStringList shown = texts(*view.content());
    EXPECT_TRUE(shown.contains("Couldn't load your countries")) << shown.join(" | ").toStdString();
    // The panel must use the words for countries and not those for rivals.
    EXPECT_FALSE(shown.contains("Couldn't load your rivals"));
    // The table replaces the panel at once: counted right after the view has
    // redrawn, before the event loop turns again, it holds one content.
    auto contents = [&] { return view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(); };
    // Starts from one content, so the counts below measure the change itself.
    ASSERT_EQ(contents(), 1);
    QList<qsizetype> counted;
    // Qt calls slots in the order they were connected, so this count comes after the view's own
    // handling of the same signal.
    auto counting = QObject::connect(&view.model(), &AllCountriesModel::changed, &view, [&] { counted << contents(); });
    // The good reply has to be in place before retry() sends the command.
    engine.answer({"countries"}, kRows);
    view.model().retry();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body() != nullptr; }));
    // The failed reload further down must not add to the counts.
    QObject::disconnect(counting);
    // Without this the loop would pass even if the signal had never come.
    ASSERT_FALSE(counted.isEmpty());
    for (qsizetype n : counted) EXPECT_EQ(n, 1);
    EXPECT_EQ(codes(*view.body()), (std::vector<std::string>{"us", "de", "fr"}));
    // A failed reload keeps the table.
    engine.answer({"countries"}, R"({"ok":false,"error":"database is locked"})");
    // The table was there before, so waiting for a body would end at once. The signal tells that
    // the failed reload is really over.
    int settled = 0;
    QObject::connect(&view.model(), &AllCountriesModel::settled, [&] { ++settled; });
    view.model().retry();
    ASSERT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
    EXPECT_NE(view.body(), nullptr);
}

TEST_F(CountriesWidgets, AReloadKeepsTheSearchAndTheSortTheUserChose) {
    engine.answer({"countries"}, kRows);
    AllCountriesView view(app, "us", {}, &engine.runner);
    // Gives the model a first token to compare with; the 1 that follows is the change that
    // reloads.
    view.model().reloadTokenChanged(0);
    view.resize(1400, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body() != nullptr; }));
    // The reload replaces this body, so the pointer has to notice when it goes.
    QPointer<AllCountriesBody> first = view.body();
    auto* field = first->findChild<QLineEdit*>("countryQuery");
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClicks(field, "r");  // Germany and France
    // Together with the search this gives the state to carry over: the text "r", sorted by name
    // from A to Z.
    first->clickHead(AllCountries::Col::name);
    ASSERT_EQ(codes(*first), (std::vector<std::string>{"fr", "de"}));

    // The reload brings other figures and Spain.
    engine.answer({"countries"},
                  R"({"ok":true,"window":null,"rank_day":"2025-03-06","rev_complete":null,"rows":[)"
                  R"({"cc":"us","keywords":51,"top10":4,"entered":1,"left":0,"stars":4.5,"ratings":10},)"
                  R"({"cc":"es","keywords":5,"top10":1,"entered":1,"left":0,"stars":null,"ratings":null},)"
                  R"({"cc":"de","keywords":41,"top10":3,"entered":null,"left":null,"stars":null,"ratings":null},)"
                  R"({"cc":"fr","keywords":10,"top10":0,"entered":0,"left":2,"stars":null,"ratings":null}]})");
    view.model().reloadTokenChanged(1);
    // A body is there all along, so the wait is for a different one.
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body() && view.body() != first.data(); }));
    AllCountriesBody* second = view.body();
    EXPECT_EQ(second->findChild<QLineEdit*>("countryQuery")->text(), "r");
    // The new field is another widget, so the focus has to be handed over as well as the text.
    EXPECT_TRUE(second->findChild<QLineEdit*>("countryQuery")->hasFocus());
    EXPECT_EQ(second->sort(), "name");
    EXPECT_TRUE(second->asc());
    EXPECT_EQ(codes(*second), (std::vector<std::string>{"fr", "de"}));
    // Spain raises the total to four but has no "r" in its name or code, so two rows still match.
    EXPECT_EQ(second->footerText(), "2 of 4 countries");
}

// A screen reader hears the search field and each country row by name.
TEST_F(CountriesWidgets, TheSheetsSearchAndRowsHaveNames) {
    // Filled in by hand, so the list is there at once with no request to the engine.
    NewCountryFeed feed;
    feed.ok = true;
    feed.sold = std::vector<NewSoldRow>{{"au", 640}, {"it", 310}};
    QWidget host;
    // The two empty options mean that no country is chosen yet and no word lists are known.
    auto* body = new NewCountryBody(app, feed, [](const std::string&) {}, [] {}, &engine.runner, std::nullopt,
                                    std::nullopt, &host);
    host.resize(380, 610);
    host.show();
    auto name = [](QWidget* widget) {
        // Asks through Qt's accessibility interface, the way a screen reader does, rather than
        // reading the widget's own text.
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    QStringList rows;
    // The rows are the buttons whose tooltip names a country and what is known there.
    for (QAbstractButton* button : body->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->toolTip().contains(" · ")) rows << name(button);
    // Only the country is heard, not the rest of the tooltip.
    EXPECT_EQ(rows, (QStringList{"Australia", "Italy"}));
    QLineEdit* search = body->findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    EXPECT_EQ(name(search), "Country or code");
}

TEST_F(CountriesWidgets, TheSheetTracksThenOffersOpen) {
    // A run sends two commands, the copy of the words and then the check of their ranks, and each
    // needs its reply.
    engine.answer({"track-country"}, R"({"ok":true,"cc":"au","keywords":3})");
    engine.answer({"ranks"}, R"({"ok":true,"checked":3,"errors":0,"due":3})");
    NewCountryFeed feed;
    feed.ok = true;
    feed.sold = std::vector<NewSoldRow>{{"au", 640}, {"it", 310}, {"es", 295}};
    SeedsFeed seeds;
    seeds.ok = true;
    // Two lists to copy from. The one for us has three words, which is the number the button names
    // below.
    seeds.seeds = std::vector<Seed>{{"country", "us", "en-US", true, {"notes", "journal", "diary"}},
                                    {"country", "gb", "en-GB", true, {"notes", "planner"}}};
    std::vector<std::string> opened;
    int dismissed = 0;
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        QWidget host;
        UiContext context;
        context.appearance = appearance;
        // Set on the host before the body is made as its child, so the body is built in the right
        // appearance.
        UiContext::set(&host, context);
        host.setAutoFillBackground(true);
        host.setPalette(KitTestApp::galleryPalette(Theme::of(appearance), Theme::of(appearance).windowBackground));
        // With "au" chosen and its lists passed in, the button can start a run at once.
        auto* body = new NewCountryBody(app, feed, [&](const std::string& cc) { opened.push_back(cc); },
                                        [&] { ++dismissed; }, &engine.runner, "au", seeds, &host);
        host.resize(380, 610);
        body->resize(380, 610);
        host.show();
        EXPECT_EQ(body->footerButton()->text(), "Track 3 words ↩");
        int settled = 0;
        // Connected before the click, so the end of the run can't be missed.
        QObject::connect(&body->model(), &NewCountryModel::settled, [&] { ++settled; });
        body->footerButton()->click();
        ASSERT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
        EXPECT_EQ(body->footerButton()->text(), "Open Australia ↩");
        QStringList shown = texts(*body);
        EXPECT_TRUE(shown.contains("Ranks now · popularity at 04:40")) << shown.join(" | ").toStdString();
        keep(host, appearance == Appearance::dark ? "new-country-done-dark" : "new-country-done-light");
        // The same button now opens the country instead of starting another run.
        body->footerButton()->click();
    }
    // One entry from the light round and one from the dark.
    EXPECT_EQ(opened, (std::vector<std::string>{"au", "au"}));
    // Opening also dismisses the sheet, once in each round.
    EXPECT_EQ(dismissed, 2);
    // The words are the app's id, the new country and the country whose list is copied.
    EXPECT_EQ(engine.calls("track-country").front(), (Engine::Command{"track-country", "6700000001", "au", "us"}));
}

// A body of the new-country sheet inside a host of the given width.
struct HostedBody {
    // Owns the body as its child and deletes it.
    QWidget host;
    // Not owned here; valid as long as the host.
    NewCountryBody* body;
    HostedBody(const AppRow& app, const NewCountryFeed& feed, FeedRunner* feeds,
               std::optional<std::string> preselect = std::nullopt, std::optional<SeedsFeed> seeds = std::nullopt,
               int width = 380) {
        // Both callbacks are empty, so this is for tests that neither open a country nor dismiss
        // the sheet.
        body = new NewCountryBody(app, feed, nullptr, nullptr, feeds, std::move(preselect), std::move(seeds), &host);
        host.resize(width, 610);
        // The host has no layout, so the body does not follow its size and is given its own.
        body->resize(width, 610);
        host.show();
    }
};

// Gives each country the same 10 ratings, so the figures do not set one apart from another.
NewCountryFeed soldIn(const std::vector<std::string>& codes) {
    NewCountryFeed feed;
    feed.ok = true;
    // Makes the list exist even when no codes are given: an empty answer is not the same as a
    // missing one.
    feed.sold.emplace();
    for (const auto& cc : codes) feed.sold->push_back(NewSoldRow{cc, 10});
    return feed;
}

TEST_F(CountriesWidgets, TheSheetKeepsTheChosenCountryWhenItReloads) {
    engine.answer({"new-country"}, R"({"ok":true,"window":null,"tracked":3,"ads":[],"sold":[{"cc":"au","ratings":640},{"cc":"it","ratings":310}]})");
    engine.answer({"seeds"}, R"({"ok":true,"cc":"it","seeds":[{"kind":"country","cc":"us","lang":"en-US","same":false,"terms":["notes","journal"]}]})");
    // The whole sheet is needed here, since its loader is what reloads and swaps the body.
    NewCountrySheet sheet(app, {}, &engine.runner);
    sheet.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return sheet.body() != nullptr; }));
    QPointer<NewCountryBody> first = sheet.body();
    int settled = 0;
    // The first signal counted is the arrival of the word lists after the choice below.
    QObject::connect(&first->model(), &NewCountryModel::settled, [&] { ++settled; });
    first->search()->setText("it");
    // Return in the search takes the first match, which is Italy.
    QTest::keyClick(first->search(), Qt::Key_Return);
    ASSERT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
    // The scripted list holds "notes" and "journal", hence two words.
    ASSERT_EQ(first->footerButton()->text(), "Track 2 words ↩");

    // The window's reload: the candidates come again, now with Spain.
    engine.answer({"new-country"}, R"({"ok":true,"window":null,"tracked":3,"ads":[],"sold":[{"cc":"au","ratings":640},{"cc":"it","ratings":310},{"cc":"es","ratings":20}]})");
    int applied = 0;
    QObject::connect(sheet.loader(), &LoaderView::outcomeApplied, [&] { ++applied; });
    // Raising the token twice leads to one reload: the command is counted twice in all at the end,
    // once for the opening and once for this.
    LoaderView::raiseReloadToken(&sheet, 1);
    LoaderView::raiseReloadToken(&sheet, 2);
    ASSERT_TRUE(TestKit::spinUntil([&] { return applied > 0; }));
    NewCountryBody* second = sheet.body();
    ASSERT_TRUE(second);
    // Makes sure the checks below read the new body and not the one that already had the choice.
    ASSERT_NE(second, first.data());
    EXPECT_EQ(second->model().sel(), "it");
    // Spain is in, so the new body has the new candidates and not a copy of the old feed.
    EXPECT_EQ(second->model().feed().sold->size(), 3u);
    EXPECT_EQ(second->search()->text(), "it");
    EXPECT_EQ(second->footerButton()->text(), "Track 2 words ↩");
    // Asked for once only: the word lists came over with the choice instead of being fetched
    // again.
    EXPECT_EQ(engine.calls("seeds").size(), 1u);
    EXPECT_EQ(engine.calls("new-country").size(), 2u);
}

// Lets queued work and deferred deletes run.
void drain() {
    // Several rounds, since one round's events can post more. Deferred deletes are sent by hand
    // because processEvents() called from a test leaves them waiting.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The sheet as the window opens it, with Australia's lists on show.
struct OpenSheet {
    // Has no parent and deletes itself on closing, so the tests that go on after that watch it
    // through a QPointer.
    NewCountrySheet* sheet;
    explicit OpenSheet(ScriptedEngine& engine, const AppRow& app, std::function<void(const std::string&)> opened = {}) {
        // All four replies are in place before the sheet opens and sends its first command. A test
        // that wants another one sets it afterwards, as this would overwrite it.
        engine.answer({"new-country"}, R"({"ok":true,"window":null,"tracked":3,"ads":[],"sold":[{"cc":"au","ratings":640},{"cc":"it","ratings":310}]})");
        engine.answer({"seeds"}, R"({"ok":true,"cc":"au","seeds":[{"kind":"country","cc":"us","lang":"en-US","same":false,"terms":["notes","journal"]}]})");
        engine.answer({"track-country"}, R"({"ok":true,"cc":"au","keywords":2})");
        engine.answer({"ranks"}, R"({"ok":true,"checked":2,"errors":0,"due":2})");
        sheet = new NewCountrySheet(app, std::move(opened), &engine.runner);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        // Returns at once, unlike exec(), so the test can go on working the sheet.
        sheet->open();
    }
};

// Keys only, as a user without a mouse: Return in the search chooses the first
// match and never starts a run, Return on "Track …" does, and once the run is
// done Return opens the country. A search matching nothing takes Return
// without doing anything.
TEST_F(CountriesWidgets, ReturnChoosesThenTracksThenOpensTheNewCountry) {
    std::vector<std::string> opened;
    OpenSheet open(engine, app, [&](const std::string& cc) { opened.push_back(cc); });
    QPointer<NewCountrySheet> sheet = open.sheet;
    // Key presses follow the focus below, and that needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    ASSERT_TRUE(TestKit::spinUntil([&] { return sheet->body() && sheet->body()->isVisible(); }));
    NewCountryBody* body = sheet->body();
    // Typed at once, the text lands in the search field.
    ASSERT_TRUE(TestKit::spinUntil([&] { return QApplication::focusWidget() == body->search(); }));
    int settled = 0;
    QObject::connect(&body->model(), &NewCountryModel::settled, [&] { ++settled; });
    // Sends the key to whatever has the focus, as a keyboard would, and falls back to the sheet.
    auto press = [&](Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : sheet.data(), key);
    };

    // No country matches "zz", so Return must neither choose one nor close the sheet.
    QTest::keyClicks(QApplication::focusWidget(), "zz");
    press(Qt::Key_Return);
    drain();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(body->model().sel().has_value());
    // Selects the old text, so that "au" replaces it instead of making "zzau".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "au");
    press(Qt::Key_Return);
    // Choosing asks for the word lists, and the button can name a number of words only after they
    // are in.
    ASSERT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
    ASSERT_EQ(body->model().sel(), "au");
    EXPECT_TRUE(engine.calls("track-country").empty()) << "choosing started a run";
    EXPECT_EQ(body->footerButton()->text(), "Track 2 words ↩");

    // Return again in the search chooses the same country: nothing happens.
    ASSERT_EQ(QApplication::focusWidget(), body->search());
    press(Qt::Key_Return);
    // Gives a run started by mistake the time to show up before the count is read.
    drain();
    EXPECT_TRUE(engine.calls("track-country").empty()) << "Return in the search started a run";
    EXPECT_EQ(body->model().sel(), "au");

    // The run starts from the footer's button, reached by Tab.
    for (int i = 0; i < 40 && QApplication::focusWidget() != body->footerButton(); ++i) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), body->footerButton());
    press(Qt::Key_Return);
    ASSERT_TRUE(TestKit::spinUntil([&] { return body->model().offersOpen(); }));
    EXPECT_EQ(engine.calls("track-country").size(), 1u);
    EXPECT_EQ(body->footerButton()->text(), "Open Australia ↩");
    // The end of the run offers the country but must not open it by itself.
    EXPECT_TRUE(opened.empty());

    // The focus is still on the footer's button, which now reads "Open Australia ↩".
    press(Qt::Key_Return);
    drain();
    EXPECT_EQ(opened, std::vector<std::string>{"au"});
    // Opening closes the sheet, which may have deleted itself already.
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_EQ(engine.calls("track-country").size(), 1u);
    if (sheet) sheet->close();
}

// Once the run is done the footer offers "Open Australia ↩", and Return in
// the search opens it; after a failed run Return in the search only chooses
// again, and the country already chosen starts no second run.
TEST_F(CountriesWidgets, ReturnInTheSearchOpensTheCountryOnlyOnceItsRunIsDone) {
    // Both cases copy the words; they differ only in how the rank check after that ends.
    struct Case {
        const char* name;
        const char* ranks;  // the first rank check's reply
        bool opens;
    };
    const Case cases[] = {
        {"done", R"({"ok":true,"checked":2,"errors":0,"due":2})", true},
        {"ranks failed", R"({"ok":false,"error":"The App Store refused the search."})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEngine scripted;  // a fresh count of calls per case
        std::vector<std::string> opened;
        OpenSheet open(scripted, app, [&](const std::string& cc) { opened.push_back(cc); });
        // After OpenSheet, which sets a good reply of its own. The command goes out only in a run,
        // so there is still time to change it.
        scripted.answer({"ranks"}, c.ranks);
        QPointer<NewCountrySheet> sheet = open.sheet;
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        ASSERT_TRUE(TestKit::spinUntil([&] { return sheet->body() && QApplication::focusWidget() == sheet->body()->search(); }));
        NewCountryBody* body = sheet->body();
        int settled = 0;
        QObject::connect(&body->model(), &NewCountryModel::settled, [&] { ++settled; });
        QTest::keyClicks(body->search(), "au");
        QTest::keyClick(body->search(), Qt::Key_Return);
        // The first signal is the word lists' arrival, the second below is the end of the run.
        ASSERT_TRUE(TestKit::spinUntil([&] { return settled == 1; }));
        QTest::mouseClick(body->footerButton(), Qt::LeftButton);
        ASSERT_TRUE(TestKit::spinUntil([&] { return settled == 2; }));
        ASSERT_EQ(scripted.calls("ranks").size(), 1u);
        // After a failed check the button offers the run again and not the country.
        EXPECT_EQ(body->footerButton()->text(), c.opens ? "Open Australia ↩" : "Track 2 words ↩");

        // Back in the search, as the user clicks it.
        QTest::mouseClick(body->search(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), body->search());
        QTest::keyClick(body->search(), Qt::Key_Return);
        drain();
        // The same key in the same field opens the country in one case and does nothing in the
        // other.
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{"au"} : std::vector<std::string>{});
        EXPECT_EQ(!sheet || !sheet->isVisible(), c.opens);
        EXPECT_EQ(scripted.calls("track-country").size(), 1u);
        // Still two: the last Return set off neither a new run nor another fetch of the lists.
        EXPECT_EQ(settled, 2);
        // The sheet uses this round's engine, so it is closed and deleted before that engine goes
        // out of scope.
        if (sheet) sheet->close();
        drain();
    }
}

// A dialog of the main window with one close control, its own ×; Esc cancels it.
TEST_F(CountriesWidgets, TheSheetIsADialogOfTheWindowWithOneCloseControl) {
    QWidget window;
    window.show();
    // No country is chosen here, so the list of candidates is the only reply the test sets.
    engine.answer({"new-country"}, R"({"ok":true,"window":null,"tracked":3,"ads":[],"sold":[{"cc":"au","ratings":640}]})");
    QPointer<NewCountrySheet> sheet = new NewCountrySheet(app, {}, &engine.runner, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    DialogOfWindow::expect(sheet, &window, true);
    ASSERT_TRUE(TestKit::spinUntil([&] { return sheet->body() && sheet->body()->isVisible(); }));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), Qt::Key_Escape);
    drain();
    // Cancelling either hides the sheet or has already deleted it.
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST_F(CountriesWidgets, ClosingTheSheetDuringTheCopyStillChecksTheRanks) {
    OpenSheet open(engine, app);
    ASSERT_TRUE(TestKit::spinUntil([&] { return open.sheet->body() != nullptr; }));
    NewCountryBody* body = open.sheet->body();
    // The model is meant to outlive the sheet until its run is over, and this pointer tells when
    // it goes.
    QPointer<NewCountryModel> model = &body->model();
    int settled = 0;
    QObject::connect(model.data(), &NewCountryModel::settled, [&] { ++settled; });
    // Chosen through the model, as the search is not the subject here.
    model->select("au");
    ASSERT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
    // Set before the click, so the command can't slip through.
    engine.hold({"track-country"});
    body->footerButton()->click();
    // From here the copy is sure to be under way, waiting inside the engine.
    ASSERT_TRUE(TestKit::spinUntil([&] { return engine.holding(); }));

    // The order matters: the sheet is closed and its deferred deletes have run before the copy is
    // allowed to answer, so the rank check has to come from a run without its sheet.
    open.sheet->close();
    drain();
    engine.release();
    ASSERT_TRUE(TestKit::spinUntil([&] { return engine.calls("ranks").size() == 1; }, std::chrono::seconds(5)));
    // The check is for the new country, with the app's id.
    EXPECT_EQ(engine.calls("ranks").front(), (Engine::Command{"ranks", "6700000001", "au"}));
    // Once the run is over the model goes too.
    EXPECT_TRUE(TestKit::spinUntil([&] {
        // The model's own deferred delete has to be sent by hand as well, on each turn of the
        // wait.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return model.isNull();
    }, std::chrono::seconds(5)));
}

TEST_F(CountriesWidgets, TheSeedPanelWaitsOnlyUntilTheListsAnswer) {
    // Answered, but with an empty list. That differs from the first case below, where there is no
    // answer at all.
    SeedsFeed none;
    none.ok = true;
    none.seeds.emplace();
    SeedsFeed lists = none;
    lists.seeds->push_back(Seed{"country", "us", "en-US", false, {"notes"}});
    // Exactly one thing holds in each case: the spinner turns, the note says there are no lists,
    // or the button can be pressed.
    struct Case {
        const char* name;
        std::optional<SeedsFeed> seeds;
        bool spinner, noSeeds, trackable;
    } cases[] = {
        {"not answered yet", std::nullopt, true, false, false},
        {"answered without lists", none, false, true, false},
        {"answered with lists", lists, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostedBody hosted(app, soldIn({"au"}), &engine.runner, "au", c.seeds);
        // Spinner has no meta-object of its own, so findChildren<Spinner*> would match every widget.
        bool spinning = false;
        // Looks at each widget's real type and counts a spinner only if it is not hidden inside
        // the body.
        for (QWidget* widget : hosted.body->findChildren<QWidget*>())
            spinning = spinning || (dynamic_cast<Spinner*>(widget) && widget->isVisibleTo(hosted.body));
        EXPECT_EQ(spinning, c.spinner);
        auto* note = hosted.body->findChild<QLabel*>("noSeeds");
        // The note may not exist at all, which counts as not shown.
        EXPECT_EQ(note && note->isVisibleTo(hosted.body), c.noSeeds);
        EXPECT_EQ(hosted.body->footerButton()->isEnabled(), c.trackable);
    }
}

TEST_F(CountriesWidgets, ShowMoreNamesTheHiddenRowsInTheSecondaryInk) {
    // Twelve countries, of which the closed list shows nine, so 12 - 9 = 3 are behind "Show 3
    // more".
    HostedBody hosted(app, soldIn({"de", "fr", "it", "es", "jp", "br", "mx", "nl", "se", "no", "dk", "fi"}),
                      &engine.runner);
    const Theme& theme = Theme::of(hosted.body);
    // The list is rebuilt on each change; what it took away is hidden until deleted.
    auto shown = [&](const char* name) -> QLabel* {
        // Several labels can have the same name for a moment after a rebuild, so the first visible
        // one is taken and not simply the first.
        for (QLabel* label : hosted.body->findChildren<QLabel*>(name))
            if (label->isVisibleTo(hosted.body)) return label;
        return nullptr;
    };
    // Gives no colour when there is no such label on show, which is how the note's absence is
    // checked further down.
    auto ink = [&](const char* name) {
        QLabel* label = shown(name);
        return label ? std::optional(label->palette().color(QPalette::WindowText)) : std::nullopt;
    };
    auto text = [&](const char* name) {
        QLabel* label = shown(name);
        return label ? label->text() : QString();
    };
    EXPECT_EQ(text("showMoreTitle"), "Show 3 more");
    // The title has the accent's ink, as something to press, while the note beside it stays in the
    // secondary one.
    EXPECT_EQ(ink("showMoreTitle"), theme.accentText);
    EXPECT_EQ(text("showMoreNote"), "sold there, nothing tracked");
    EXPECT_EQ(ink("showMoreNote"), theme.secondary);
    auto* button = hosted.body->findChild<QAbstractButton*>("showMore");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // The state changes with the click itself; only the rebuilt labels need the event loop.
    EXPECT_TRUE(hosted.body->model().more());
    // A layout shows the widgets added to it once events run.
    ASSERT_TRUE(TestKit::spinUntil([&] { return shown("showMoreTitle") != nullptr; }));
    // With all rows open nothing is hidden, so there is no note any more.
    EXPECT_EQ(ink("showMoreNote"), std::nullopt);
    EXPECT_EQ(text("showMoreTitle"), "Show fewer");
}

TEST_F(CountriesWidgets, TheSheetsFooterHintFitsTheWidthItHas) {
    // The hint gives way in steps: whole at 380 and 520, without "Ranks now" at 240, and gone at
    // 150 rather than cut off.
    struct Case {
        int width;
        QString hint;
    } cases[] = {
        {380, "Ranks now · popularity at 04:40"},
        {520, "Ranks now · popularity at 04:40"},
        {240, "Popularity at 04:40"},
        {150, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        HostedBody hosted(app, soldIn({"au"}), &engine.runner, std::nullopt, std::nullopt, c.width);
        EXPECT_EQ(hosted.body->footerHint(), c.hint);
    }
    // The hint follows a resize too.
    HostedBody hosted(app, soldIn({"au"}), &engine.runner);
    // The body is on show, so the resize takes effect within the call and needs no spinning.
    hosted.body->resize(150, 610);
    EXPECT_EQ(hosted.body->footerHint(), "");
}

TEST_F(CountriesWidgets, TheBoardEntersWithMotionOnlyWhereMotionIsAllowed) {
    engine.answer({"countries"}, kRows);
    // Reduced motion keeps the fade and drops only the shift of 6. A snapshot has neither, so its
    // picture is final from the start.
    struct Case {
        const char* name;
        bool snapshot, reduceMotion;
        bool fades;
        int offset;
    } cases[] = {
        {"motion", false, false, true, 6},
        {"reduced motion", false, true, true, 0},
        {"snapshot", true, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        UiContext context;
        context.snapshot = c.snapshot;
        context.reduceMotion = c.reduceMotion;
        // Comes before the view is made, so the view finds these settings when it enters.
        UiContext::set(&host, context);
        auto* view = new AllCountriesView(app, "us", {}, &engine.runner, &host);
        host.resize(1000, 700);
        view->resize(1000, 700);
        host.show();
        if (!c.fades) {
            EXPECT_EQ(view->entrance(), nullptr);
            EXPECT_EQ(view->graphicsEffect(), nullptr);
            EXPECT_EQ(view->entranceOffset(), 0);
            // Without an entrance there is no animation to look at, so the case ends here.
            continue;
        }
        // Watches the animation in case it is deleted when it has finished.
        QPointer<QVariantAnimation> entrance = view->entrance();
        ASSERT_TRUE(entrance);
        EXPECT_EQ(entrance->state(), QAbstractAnimation::Running);
        EXPECT_NE(view->graphicsEffect(), nullptr);
        EXPECT_LT(entrance->currentValue().toDouble(), 1.0);
        EXPECT_EQ(view->entranceOffset(), c.offset);
        // At its end the board stands in its place, drawn without the fade.
        entrance->setCurrentTime(entrance->duration());
        // A graphics effect draws the whole widget through a picture of its own at each repaint,
        // so it must not stay after the fade.
        EXPECT_EQ(view->graphicsEffect(), nullptr);
        EXPECT_EQ(view->entranceOffset(), 0);
        EXPECT_EQ(entrance->state(), QAbstractAnimation::Stopped);
    }
}

TEST_F(CountriesWidgets, AWideTableSpreadsItsColumnsAndKeepsItsFiguresApart) {
    // us: 4 in the top 10 and 1 entered, side by side; gb: no movement at all.
    const char* json = R"({"ok":true,"rank_day":"2025-03-05","rows":[)"
                       R"({"cc":"us","keywords":50,"top10":4,"entered":1,"left":0,"stars":4.5,"ratings":10},)"
                       R"({"cc":"gb","keywords":20,"top10":1,"entered":0,"left":0,"stars":4.0,"ratings":3}]})";
    QWidget host;
    UiContext context;
    context.boardWidth = 1400;
    UiContext::set(&host, context);
    // "de" is the current country but has no row here, so neither row is drawn as the selected one
    // and both stand on plain ground.
    auto* body = new AllCountriesBody(app, decoded(json), "de", {}, &host);
    host.resize(1400, 700);
    body->resize(1400, 700);
    host.show();
    auto* list = body->findChild<QWidget*>("countryRows");
    ASSERT_TRUE(list);
    ASSERT_EQ(codes(*body), (std::vector<std::string>{"us", "gb"}));
    // Positions below are in points and the picture is in pixels, so each lookup multiplies by the
    // ratio.
    const QImage shot = list->grab().toImage();
    const double ratio = shot.devicePixelRatio();
    // The same layout figures for the same widths, so the test looks where the columns are and
    // needs no fixed positions.
    const AllCountries::Columns c = AllCountries::columns(list->width(), 1400);
    // A spot near the first row's corner, free of text, gives the colour that the ink is compared
    // with.
    const QColor ground = shot.pixelColor(int(2 * ratio), int(4 * ratio));
    // Faint ink counts: a track is the secondary colour at 12 %.
    auto inked = [&](double x, double top, double bottom) {
        // Steps of half a point miss no pixel up to a ratio of 2.
        for (double y = top; y < bottom; y += 0.5) {
            const QColor at = shot.pixelColor(int(x * ratio), int(y * ratio));
            // The differences of the three channels are added up. An ink 100 steps from the ground
            // on each channel, laid on at 12 %, still gives 3 × 12 = 36, above the limit of 20.
            if (std::abs(at.red() - ground.red()) + std::abs(at.green() - ground.green()) +
                    std::abs(at.blue() - ground.blue()) > 20)
                return true;
        }
        return false;
    };
    // The ink runs across a row's band, from one x to another, in steps of a pixel.
    auto runs = [&](double from, double to, double top, double bottom) {
        std::vector<std::pair<double, double>> out;
        for (double x = from; x < to; x += 1 / ratio) {
            if (!inked(x, top, bottom)) continue;
            // Neighbouring columns are 1 / ratio apart, so a distance over 1.5 / ratio means at
            // least one blank column and starts a new run. At a ratio of 2 the step is 0.5 and the
            // limit 0.75.
            if (out.empty() || x - out.back().second > 1.5 / ratio) out.push_back({x, x});
            else out.back().second = x;
        }
        return out;
    };

    // The ratings of the first row reach into the table's right third.
    bool right = false;
    // Rows are 31 high; 4 to 27 stays inside the first and clear of its edges.
    for (double x = list->width() * 2 / 3.0; x < list->width() && !right; x += 1) right = inked(x, 4, 27);
    EXPECT_TRUE(right) << "the columns end before the table's right third";

    // "4" in the top 10 and "1" entered: two figures with a clear gap, not one number.
    const auto figures = runs(c.x[2] + c.w[2] - 36, c.x[3] + 26, 4, 27);
    // Each of the two digits is one unbroken run, so two runs mean that nothing else is drawn
    // between them.
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_GE(figures[1].first - figures[0].second, 24) << "top 10 ends at " << figures[0].second
                                                        << ", entered starts at " << figures[1].first;

    // No movement: the words stand on the row's own ground, with no track on either side of them.
    const auto words = runs(c.x[3], c.x[3] + c.w[3], 31 + 4, 31 + 27);
    ASSERT_FALSE(words.empty());
    // A track would fill the column from side to side, so ink that keeps more than 6 points from
    // both edges can only be the words.
    EXPECT_GT(words.front().first, c.x[3] + 6);
    EXPECT_LT(words.back().second, c.x[3] + c.w[3] - 6);
}

TEST_F(CountriesWidgets, AScrolledLongTableDrawsTheRowsInView) {
    // 300 countries; the current one is far down the list.
    std::string json = R"({"ok":true,"rank_day":"2025-03-05","rows":[)";
    for (int i = 0; i < 300; ++i) {
        if (i) json += ",";
        // Made-up codes "x0" to "x299", each used once, with "de" in place of "x200".
        const std::string cc = i == 200 ? "de" : "x" + std::to_string(i);
        // The keywords fall from 1000 to 701, so the row made as number i also stands at place i
        // in the table.
        json += R"({"cc":")" + cc + R"(","keywords":)" + std::to_string(1000 - i) + R"(,"top10":1})";
    }
    json += "]}";
    QWidget host;
    UiContext context;
    UiContext::set(&host, context);
    auto* body = new AllCountriesBody(app, decoded(json.c_str()), "de", {}, &host);
    host.resize(1400, 800);
    body->resize(1400, 800);
    host.show();
    auto* list = body->findChild<QWidget*>("countryRows");
    ASSERT_TRUE(list);
    QScrollArea* scroller = nullptr;
    // Climbs from the rows through their parents, since the viewport lies between them and the
    // scroll area.
    for (QWidget* up = list->parentWidget(); up && !scroller; up = up->parentWidget())
        scroller = qobject_cast<QScrollArea*>(up);
    ASSERT_TRUE(scroller);
    // The positions below rely on the current country being row 200.
    ASSERT_EQ(codes(*body)[200], "de");
    // Row 200 sits 15 points below the viewport's top.
    scroller->verticalScrollBar()->setValue(200 * 31 - 15);
    // Only the viewport is grabbed, so y counts from its top. The scroll value is 200 × 31 - 15 =
    // 6185 and row 200 begins at 6200, so it covers 15 to 45 in the picture.
    const QImage shot = scroller->viewport()->grab().toImage();
    const double ratio = shot.devicePixelRatio();
    const QColor accent = Theme::of(body).accent;
    // One point in from the left edge, where the accent bar is drawn.
    auto stripe = [&](int y) { return shot.pixelColor(int(1 * ratio), int(y * ratio)); };
    // The selected row's accent bar runs down its leading edge; the rows around it have none.
    EXPECT_EQ(stripe(15 + 15), accent);
    // y = 5 belongs to row 199, just above.
    EXPECT_NE(stripe(5), accent);
    // y = 56 lies in row 201, which begins at 46.
    EXPECT_NE(stripe(15 + 31 + 10), accent);
}

}  // namespace
