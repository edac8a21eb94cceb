/*
 * Drives the screenshot, custom product page and optimisation test views with canned JSON and
 * checks what they put on screen. A test first registers an answer with the shared producer, then
 * builds a view on the fixture's runner, presents it and waits until its loader leaves the
 * skeleton. After that it collects the visible texts and compares them, or looks at the requests
 * that the producer or the image host recorded. The answer has to be in place before the view is
 * presented, since the view asks for its data by itself. The last test measures a text widget
 * alone, with no producer.
 */
#include "boards/listing/widgets/StorePagesBoards.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "ListingBoardFixture.h"
#include "boards/listing/widgets/ListingPieces.h"
#include "fakes/FakeImageHost.h"
#include "feeds/FixtureProducer.h"
#include "ui/StockScrollBars.h"
#include "ui/kit/Loader.h"

namespace {

// Store pages come from the external producer; the fixture answers them.
class StorePages : public ListingBoardFixture::Test {
protected:
    // The base fixture is set up first because the runner belongs to it. Tests add their answers
    // to this same producer object afterwards, so it can be handed over while still empty.
    void SetUp() override {
        ListingBoardFixture::Test::SetUp();
        runner.setProducer(producer);
    }
    // Flattens a widget tree to strings: plain texts first, then the accessible names of painted
    // pieces in square brackets. "[READY_FOR_SALE]" therefore stands for a painted piece and
    // "Open" for a text. The result does not follow screen order across the two kinds, so tests
    // check membership or counts, not positions.
    std::vector<std::string> shown(const QWidget& root) {
        std::vector<std::string> out;
        for (TextPiece* piece : root.findChildren<TextPiece*>()) out.push_back(piece->text().toStdString());
        for (Painted* piece : root.findChildren<Painted*>())
            if (!piece->accessibleName().isEmpty()) out.push_back("[" + piece->accessibleName().toStdString() + "]");
        return out;
    }
    // Waits for any view that holds a LoaderView. An ASSERT in here leaves just this helper, and
    // the calling test carries on with its next line.
    template <class View>
    void await(View& view) {
        auto* loader = view.template findChild<LoaderView*>();
        ASSERT_TRUE(loader);
        // Both content and error end the wait, so a test of a failed feed can use this too and
        // must check the state itself.
        ASSERT_TRUE(TestKit::spinUntil([&] { return loader->shown() != LoaderView::Shown::skeleton; }));
    }
    // Compares whole strings, not parts: "Version " is found only if some piece has exactly that
    // text, so "Version 4.3" does not satisfy it.
    static bool contains(const std::vector<std::string>& all, const std::string& text) {
        return std::find(all.begin(), all.end(), text) != all.end();
    }

    std::shared_ptr<FixtureProducer> producer = std::make_shared<FixtureProducer>();
    AppRow app{ListingBoardFixture::kApp};
};

// Encodes a plain picture in memory, so the fake host can serve real PNG bytes that an image
// loader is able to decode.
std::string png(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// One known storefront maps to its own English locale, while "sg" and the unknown "xx" both end up
// at en-US. The locale is checked twice, in the text on screen and in the arguments of the
// request.
TEST_F(StorePages, StorefrontsAskForTheirLocale) {
    producer->answer("feed.py", "shots", R"({"ok":true,"versions":[]})");
    for (const char* cc : {"nz", "sg", "xx"}) {
        ShotsView view(app, cc, nullptr, &runner);
        present(view, {900, 600}, Appearance::light);
        await(view);
        // The std::string makes this a comparison of characters; two const char pointers would be
        // compared by address.
        EXPECT_TRUE(contains(shown(view), cc == std::string("nz") ? "Locale en-AU" : "Locale en-US")) << cc;
    }
    std::vector<std::string> locales;
    // The producer outlives the three views, so its list holds their requests in loop order.
    // Argument 1 is the app id and argument 2 the locale.
    for (const FixtureProducer::Request& request : producer->requests()) {
        EXPECT_EQ(request.script, "feed.py");
        locales.push_back(request.args.at(2));
        EXPECT_EQ(request.args.at(1), ListingBoardFixture::kApp);
    }
    // Comparing the whole list also proves that each view asked exactly once.
    EXPECT_EQ(locales, (std::vector<std::string>{"en-AU", "en-US", "en-US"}));
}

// Covers the three fates of a screenshot: served, answered with 404, and never requested because
// its text is no address.
TEST_F(StorePages, ScreenshotsLoadFromTheirAddressesAFewAtATime) {
    Fakes::FakeImageHost host;
    for (int i = 0; i < 8; ++i)
        host.serve("/shot" + std::to_string(i) + ".png",
                   {200, png({360, 780}, QColor::fromHsv(i * 40, 120, 230)), "image/png", 150});
    host.serve("/gone.png", {404, ""});
    nlohmann::json images = nlohmann::json::array();
    for (int i = 0; i < 8; ++i) images.push_back(host.url("/shot" + std::to_string(i) + ".png"));
    // The first version has a set of eight good pictures and a set with one missing picture and
    // one invalid address. The second has neither a version number nor sets, which yields the bare
    // "Version " and the note about the empty locale below.
    nlohmann::json reply = {
        {"ok", true},
        {"versions",
         {{{"id", "v2"}, {"version", "4.3"}, {"state", "PREPARE_FOR_SUBMISSION"},
           {"sets",
            {{{"display", "iPhone 6.9\""}, {"images", images}},
             {{"display", "iPad 13\""}, {"images", {host.url("/gone.png"), "not an address"}}}}}},
          {{"id", "v1"}, {"state", "READY_FOR_SALE"}, {"sets", nlohmann::json::array()}}}}};
    producer->answer("feed.py", "shots", reply.dump());
    ShotsView view(app, "us", nullptr, &runner);
    present(view, {1400, 1000}, Appearance::light, false);
    await(view);
    QList<ShotImage*> shots = view.findChildren<ShotImage*>();
    // Eight plus two pictures. The indices 8 and 9 used further down rely on the widgets being
    // found in the order of the reply.
    ASSERT_EQ(shots.size(), 10);
    // Every image in the strips is shown (the strips scroll), so all start.
    ASSERT_TRUE(TestKit::spinUntil([&] {
        // Both conditions are needed: the eight good pictures may be loaded before the request for
        // the missing one arrives. Nine requests are the eight pictures and /gone.png; the tenth
        // widget sends none.
        int loaded = 0;
        for (ShotImage* shot : shots) loaded += shot->loaded();
        return loaded == 8 && host.requests().size() == 9;
    }));
    // The upper limit alone would also hold for strictly serial loading, so the next check asks
    // for at least two at once.
    EXPECT_LE(host.maxInFlight(), 4);
    EXPECT_GE(host.maxInFlight(), 2) << "they do download side by side";
    EXPECT_FALSE(shots[8]->loaded()) << "a missing picture keeps the placeholder";
    EXPECT_FALSE(shots[9]->requested()) << "a text that is no address loads nothing";
    std::vector<std::string> texts = shown(view);
    for (const char* text : {"Version 4.3", "[PREPARE_FOR_SUBMISSION]", "iPhone 6.9\"", "iPad 13\"", "Version ",
                             "[READY_FOR_SALE]", "No screenshots in this locale (falls back to the primary)"})
        EXPECT_TRUE(contains(texts, text)) << text;
    grab(view, "shots-light");
}

TEST_F(StorePages, AWideStripScrollsSidewaysWithTheKitsThinBarUnderTheShots) {
    nlohmann::json images = nlohmann::json::array();
    for (int i = 0; i < 8; ++i) images.push_back("not an address " + std::to_string(i));  // nothing to fetch
    nlohmann::json reply = {{"ok", true},
                            {"versions",
                             {{{"id", "v2"}, {"version", "4.3"}, {"state", "PREPARE_FOR_SUBMISSION"},
                               {"sets", {{{"display", "iPhone 6.9\""}, {"images", images}}}}}}}};
    producer->answer("feed.py", "shots", reply.dump());
    ShotsView view(app, "us", nullptr, &runner);
    present(view, {900, 900}, Appearance::light, false);
    await(view);
    QCoreApplication::processEvents();  // the strip shows its bar after a queued look at its range
    QList<ShotImage*> shots = view.findChildren<ShotImage*>();
    ASSERT_EQ(shots.size(), 8);
    // Climbs from the first shot to the nearest scroll area, which is the strip itself and not a
    // scroll area further out. If there is none, the climb ends at null and the assertion below
    // stops the test.
    QWidget* up = shots[0]->parentWidget();
    while (up && !qobject_cast<QScrollArea*>(up)) up = up->parentWidget();
    auto* strip = qobject_cast<QScrollArea*>(up);
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->horizontalScrollBar()->isVisible());
    // A bar laid out below the viewport takes its height from the strip, not from the shots, so
    // the viewport must still hold a full shot.
    EXPECT_GE(strip->viewport()->height(), shots[0]->height()) << "the bar lies under the shots, not over them";
    EXPECT_EQ(StockScrollBars::in(view), "");
}

// Mixes complete entries with ones that lack a name, a link, a visible flag, an end date or a
// result, to pin down the placeholder shown for each gap.
TEST_F(StorePages, CustomProductPagesAndTheirLabTests) {
    // The raw string needs its own delimiter J, because the text alert(1)" contains the two
    // characters that would end a plain raw string.
    producer->answer("feed.py", "cpp", R"J({"ok":true,"pages":[
        {"id":"p1","name":"Winter journaling","url":"https://apps.apple.com/app/id6700000001?ppid=p1","visible":true,
         "versions":[null,"READY_FOR_SALE",null]},
        {"id":"p2","name":"Mood tracker page","url":"javascript:alert(1)","versions":["PREPARE_FOR_SUBMISSION"]},
        {"id":"p3","visible":false}],
      "lab":[{"id":"t1","name":"Icon: blue vs green","status":"running","start":"2026-11-02","end":"2026-12-01",
              "apple_result":{"result":"winner","confidence":0.953,"improvement":1.124}},
             {"id":"t2","status":"Running","apple_result":{}},
             {"id":"t3","name":"Screens order","status":"done","start":"2026-09-01"},
             {"id":"t4","name":"First screen: the calm journal page against the busy one with every mood chart, the streak counter and the weekly prompt shown at once"}]})J");
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        CPPView view(app, nullptr, &runner);
        present(view, {1100, 640}, appearance);
        await(view);
        std::vector<std::string> texts = shown(view);
        // The improvement is a factor: 1.124 becomes +12%, and a confidence of 0.953 becomes 95%.
        // The empty result of t2 leaves dashes and an empty middle part, and t3 without an end
        // date keeps its arrow with nothing behind it.
        for (const char* text : {"3 custom product pages", "Winter journaling", "[eye]", "[READY_FOR_SALE]",
                                 "Mood tracker page", "[eye.slash]", "[PREPARE_FOR_SUBMISSION]", "–", "[–]", "Open",
                                 "Lab CPP tests", "Icon: blue vs green", "[running]", "winner · +12% · conf 95%",
                                 "2026-11-02 → 2026-12-01", "t2", "[Running]", "– ·  · conf –", "Screens order",
                                 "[done]", "–", "2026-09-01 → "})
            EXPECT_TRUE(contains(texts, text)) << text;
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Open"), 1) << "only the https page links out";
        // Just p1 says that it is visible. A page without the flag, such as p2, must not get the
        // open eye.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "[eye]"), 1);
        grab(view, appearance == Appearance::light ? "cpp-light" : "cpp-dark");
    }
    // Refresh asks again and keeps the board while the new reply comes.
    CPPView view(app, nullptr, &runner);
    present(view, {1100, 640}, Appearance::light);
    await(view);
    // Taken after the first load, so the views of the loop and this view's own first request are
    // already counted.
    const size_t before = producer->requests().size();
    QPushButton* refresh = view.findChild<QPushButton*>();
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->text(), "Refresh");
    refresh->click();
    ASSERT_TRUE(TestKit::spinUntil([&] { return producer->requests().size() == before + 1; }));
    // Checked as soon as the second request is recorded: falling back to the skeleton on refresh
    // would show here.
    EXPECT_EQ(view.findChild<LoaderView*>()->shown(), LoaderView::Shown::content);
}

// The three entries are a full test, one with an error in place of its data, and one with nothing
// but an id. A timestamp is cut to its day, while the shorter "2025-04" stays as it is.
TEST_F(StorePages, OptimisationTestsWithoutLabShowNoLabSection) {
    producer->answer("feed.py", "ppo", R"({"ok":true,"asc":[
        {"id":"e1","name":"Icon test","state":"IN_REVIEW","trafficProportion":50,
         "startDate":"2025-03-01T08:00:00Z","endDate":"2025-04"},
        {"id":"e2","error":"Not permitted for this key"},
        {"id":"e3"}],"lab":[]})");
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        PPOView view(app, nullptr, &runner);
        present(view, {1100, 400}, appearance);
        await(view);
        std::vector<std::string> texts = shown(view);
        for (const char* text : {"Product page optimization", "Icon test", "[IN_REVIEW]", "50%", "2025-03-01",
                                 "2025-04", "Not permitted for this key", "[–]"})
            EXPECT_TRUE(contains(texts, text)) << text;
        // The heading and the list widget are checked separately, so neither an empty list nor a
        // lone title can slip in.
        EXPECT_FALSE(contains(texts, "Lab registry"));
        EXPECT_EQ(view.findChildren<LabList*>().size(), 0);
        grab(view, appearance == Appearance::light ? "ppo-light" : "ppo-dark");
    }
}

TEST_F(StorePages, AFailedFeedShowsTheErrorBox) {
    producer->answer("feed.py", "ppo", R"({"ok":false,"error":"producer is down"})");
    PPOView view(app, nullptr, &runner);
    present(view, {800, 400}, Appearance::light);
    await(view);
    auto* loader = view.findChild<LoaderView*>();
    // await also returns on an error, so this line is what tells the failure from a normal load.
    EXPECT_EQ(loader->shown(), LoaderView::Shown::error);
    EXPECT_EQ(loader->error(), "producer is down");
}

}  // namespace

namespace {

TEST(TextPiece, WrapsOntoAtMostItsLines) {
    // This test has no fixture, and Qt needs an application object before a widget can be created.
    KitTestApp::ensure();
    TextPiece piece("Icon test: the blue icon against the green icon in every storefront", Theme::asBody(),
                    role(&Theme::primary));
    const int line = int(std::ceil(QFontMetricsF(Theme::asBody()).lineSpacing()));
    // Height depends on width only once a line limit is set, which is why the same question is
    // asked before and after setMaxLines.
    EXPECT_FALSE(piece.hasHeightForWidth());
    piece.setMaxLines(2);
    ASSERT_TRUE(piece.hasHeightForWidth());
    struct Case {
        int width;
        int lines;
    } cases[] = {{2000, 1}, {300, 2}, {60, 2}};
    // The text fits one line at 2000, and at 60 it would need far more than two, so that case
    // proves the cap.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The line height is rounded up before it is multiplied. With a spacing of 16.4, two lines
        // give 34 here but 33 when rounded as a whole, hence the tolerance of one.
        EXPECT_NEAR(piece.heightForWidth(c.width), c.lines * line, 1);
    }
}

}  // namespace
