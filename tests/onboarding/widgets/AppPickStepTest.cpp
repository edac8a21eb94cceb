/*
 * Drives the app-picking step as a user would, by typing, pasting, clicking and pressing Return,
 * against a fake store that gives scripted replies. The fixture points store requests at that fake
 * and preferences at a temporary folder, builds the step in a shown window and counts the calls
 * that move the flow on. A test that searches scripts its replies before any text reaches the
 * field, then waits for rows, a message or a retry button, because answers arrive through the
 * event loop. Several tests also render the step over the onboarding backdrop.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include "boards/apps/widgets/AstroImportLink.h"
#include "fakes/FakeAppStore.h"
#include "fakes/FakeImageHost.h"
#include "onboarding/OnboardingModel.h"
#include "onboarding/OnboardingPrefs.h"
#include "onboarding/StoreEndpoint.h"
#include "onboarding/widgets/AppPickStep.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"
#include "ui/KitTestApp.h"
#include "ui/MotionCases.h"
#include "ui/kit/Entrance.h"

namespace {

constexpr const char* kSearchPath = Fakes::FakeAppStore::kPublicSearch;

// Keeps the event loop running while it waits, for at most ten seconds, and returns whether the
// condition came true. Callers assert on the result, so a timeout ends the test instead of letting
// it read rows that never came.
bool eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor([&] { return condition(); }, 10000);
}

// An absent genre or artwork leaves its key out of the hit altogether; it is not written as null.
nlohmann::json hitJson(std::int64_t id, const std::string& name, std::optional<std::string> genre,
                       std::optional<std::string> artwork = std::nullopt) {
    nlohmann::json hit = {{"trackId", id}, {"trackName", name}};
    if (genre) hit["primaryGenreName"] = *genre;
    if (artwork) hit["artworkUrl100"] = *artwork;
    return hit;
}

// The count is taken from the list itself, so the two agree for an empty reply as well.
Fakes::Answer reply(const std::vector<nlohmann::json>& hits) {
    return Fakes::FakeAppStore::json({{"resultCount", hits.size()}, {"results", hits}});
}

// One flat colour in a lossless format, so a pixel read from the middle of the drawn artwork can
// be compared for equality.
std::string pngOf(const QColor& color) {
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::vector<std::string> titles(const AppPickStep& step) {
    std::vector<std::string> out;
    for (ChoiceRow* row : step.rows()) out.push_back(row->title().toStdString());
    return out;
}

class AppPickStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        // Pins the storefront for every test; one that needs another country sets it again before
        // calling shown().
        model.setCc("us");
    }

    // The step as the flow shows it, inside a window with the context.
    AppPickStep* shown(UiContext context = {false, 1400, Appearance::light, true}) {
        // Assigning a new window destroys the previous one together with its step, so a pointer
        // from an earlier shown() call is dead from here on.
        window = std::make_unique<QWidget>();
        // Set before the step is built, so the step can find its context from the start. The first
        // flag marks drawing for a picture and the last one reduced motion, which is on by default
        // so that tests see settled rows.
        UiContext::set(window.get(), context);
        // The window owns the step as its parent; callers must not delete it.
        auto* step = new AppPickStep(model, [this] { ++nexts; }, window.get());
        step->resize(640, 680);
        window->resize(640, 680);
        window->show();
        return step;
    }

    // The step over the onboarding backdrop; kept as a PNG when OSTRALYN_PNG_DIR names a folder.
    QImage picture(AppPickStep& step, Appearance appearance, const QString& name) {
        QImage image(step.size(), QImage::Format_ARGB32_Premultiplied);
        {
            // This painter has to end before render() paints on the same image, since a paint
            // device takes one painter at a time. The inner block sees to that.
            QPainter painter(&image);
            paintOnboardingCanvas(painter, QRectF(image.rect()), Theme::of(appearance));
        }
        // Draws the children without the step's own window background, which would otherwise cover
        // the backdrop just painted.
        step.render(&image, {}, {}, QWidget::DrawChildren);
        if (const char* folder = std::getenv("OSTRALYN_PNG_DIR")) EXPECT_TRUE(image.save(QDir(folder).filePath(name)));
        return image;
    }

    OnboardingPrefs prefs;
    Fakes::FakeAppStore store;
    // Reads the address from the fake, so it must stay declared after store. Members are destroyed
    // in reverse, so the variable is also restored before the fake goes.
    StoreEndpoint endpoint{store.endpoint()};
    OnboardingModel model;
    int nexts = 0;
    // Last, so the step goes before the model and the fake it uses.
    std::unique_ptr<QWidget> window;
};

TEST_F(AppPickStepTest, HitsBecomeAtMostFourRowsAndOneClickPicks) {
    // Six hits against a limit of four rows. The second has no genre, which gives the row without
    // a detail line.
    store.script(kSearchPath, {reply({hitJson(11, "Stillwater", "Health & Fitness"), hitJson(12, "Still Log", std::nullopt),
                                      hitJson(13, "Three", "Weather"), hitJson(14, "Four", "Travel"),
                                      hitJson(15, "Five", "Travel"), hitJson(16, "Six", "Travel")})});
    auto* step = shown();
    EXPECT_EQ(step->field()->placeholderText().toStdString(), "App name or apps.apple.com link");
    EXPECT_TRUE(step->astroLink()->isVisible());
    EXPECT_EQ(step->astroLink()->text().toStdString(), "Coming from Astro? Import your apps and keywords");
    // Ten separate key presses, so the request count below shows that they are gathered into one
    // search.
    QTest::keyClicks(step->field(), "stillwater");
    ASSERT_TRUE(eventually([&] { return step->rows().size() == 4; }));
    EXPECT_EQ(titles(*step), (std::vector<std::string>{"Stillwater", "Still Log", "Three", "Four"}));
    EXPECT_EQ(step->rows()[0]->detail(), QString("Health & Fitness"));
    EXPECT_FALSE(step->rows()[1]->detail());
    EXPECT_FALSE(step->spinner()->isVisible());
    // Typing sent one request, after the last key.
    EXPECT_EQ(store.requests(kSearchPath).size(), 1u);

    // Picked by keys as by a click: Return on the focused row.
    window->activateWindow();
    // Focus and key handling depend on an active window, so the test stops here if the platform
    // does not grant one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Tab reads the rows under the field before the link under them.
    const std::vector<QWidget*> order{step->field(), step->rows()[0], step->rows()[1], step->rows()[2],
                                      step->rows()[3], step->astroLink()};
    for (std::size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        // The focus chain also holds widgets that Tab skips. The walk passes over those and stops
        // at the expected widget or at the first other tab stop, so a stray stop between two
        // entries fails the comparison.
        QWidget* next = order[i - 1]->nextInFocusChain();
        while (next && next != order[i] && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i]);
    }
    step->rows()[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(step->rows()[1], Qt::Key_Return);
    // A click on another row after the pick must change nothing: the first pick stands, and the
    // flow moves on once.
    step->rows()[0]->click();
    EXPECT_FALSE(step->rows()[0]->picked());
    EXPECT_TRUE(step->rows()[1]->picked());
    ASSERT_TRUE(eventually([&] { return nexts == 1; }));
    // Gives a second queued call the chance to arrive before the count is checked again.
    QTest::qWait(0);
    EXPECT_EQ(nexts, 1);
    ASSERT_TRUE(model.app());
    // The numeric track id 12 is kept as the text "12", and the missing genre and artwork stay
    // absent.
    EXPECT_EQ(*model.app(), (OnboardingPick{"12", "Still Log", std::nullopt, std::nullopt}));
}

TEST_F(AppPickStepTest, HitsFadeInAndAPickEasesInOnlyWithFullMotion) {
    for (const MotionCase& c : kMotionCases) {
        SCOPED_TRACE(c.name);
        // Scripted again in each round, because every case builds a new step that runs its own
        // search.
        store.script(kSearchPath,
                     {reply({hitJson(11, "Stillwater", "Health & Fitness"), hitJson(12, "Still Log", "Travel")})});
        nexts = 0;
        auto* step = shown(c.context());
        if (!c.snapshot) QTest::keyClicks(step->field(), "stillwater");  // a picture searches its sample itself
        // Caught as the rows arrive, before a fade could have run its course.
        Entrance* entrance = nullptr;
        // The entrance is read in the same check that sees the rows, so no further turn of the
        // event loop comes between the two.
        ASSERT_TRUE(eventually([&] {
            entrance = Entrance::of(step->resultArea());
            return step->rows().size() == 2;
        }));
        if (c.moves) {
            ASSERT_TRUE(entrance);
            EXPECT_EQ(entrance->style(), EntranceStyle::fade);
            EXPECT_EQ(entrance->animation()->duration(), 320);
            EXPECT_LT(entrance->opacity(), 1.0);
            // Jumps to the end instead of waiting out the 320 ms. After that no graphics effect
            // may be left on the result area, just as when nothing moved.
            entrance->animation()->setCurrentTime(entrance->animation()->duration());
        } else {
            EXPECT_FALSE(entrance);
        }
        EXPECT_FALSE(step->resultArea()->graphicsEffect());

        ChoiceRow* row = step->rows()[1];
        EXPECT_DOUBLE_EQ(row->pickShown(), 0.0);
        row->click();
        ASSERT_TRUE(row->picked());
        if (c.moves) {
            EXPECT_EQ(row->pickAnimation()->state(), QAbstractAnimation::Running);
            EXPECT_EQ(row->pickAnimation()->duration(), 180);
            // A quarter of 180 ms is 45 ms, early enough that both the pick and the scale must lie
            // strictly between their start and end values.
            row->pickAnimation()->setCurrentTime(row->pickAnimation()->duration() / 4);
            EXPECT_GT(row->pickShown(), 0.0);
            EXPECT_LT(row->pickShown(), 1.0);
            EXPECT_GT(row->scale(), 1.0);
            EXPECT_LT(row->scale(), 1.02);
            row->pickAnimation()->setCurrentTime(row->pickAnimation()->duration());
        } else {
            EXPECT_NE(row->pickAnimation()->state(), QAbstractAnimation::Running);
        }
        EXPECT_DOUBLE_EQ(row->pickShown(), 1.0);
        // The final scale depends on reduced motion alone: a case that does not animate for
        // another reason still ends at 1.02.
        EXPECT_DOUBLE_EQ(row->scale(), c.reduceMotion ? 1.0 : 1.02);
        EXPECT_DOUBLE_EQ(step->rows()[0]->pickShown(), 0.0);
        // Ends this round's step before the next one scripts its replies.
        window.reset();
    }
}

TEST_F(AppPickStepTest, APastedLinkShowsTheLinkRowAndReturnPicksItWithItsStorefront) {
    auto* step = shown();
    step->field()->setText("https://apps.apple.com/gb/app/stillwater/id1234567890");
    // Checked without waiting, since a link is recognised from its text and needs no answer from
    // the store.
    ASSERT_EQ(step->rows().size(), 1u);
    ChoiceRow* row = step->rows().front();
    EXPECT_EQ(row->title().toStdString(), "Use this link");
    EXPECT_EQ(row->detail(), QString("App ID 1234567890"));
    auto* tile = dynamic_cast<IconTile*>(row->icon());
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->symbol(), "link");
    EXPECT_FALSE(tile->on());
    picture(*step, Appearance::light, "app-pick-link.png");
    // Return goes to the field, not to the row, and still picks the only row there is.
    QTest::keyClick(step->field(), Qt::Key_Return);
    EXPECT_TRUE(row->picked());
    ASSERT_TRUE(eventually([&] { return nexts == 1; }));
    // SetUp chose "us"; the /gb/ part of the link replaces it.
    EXPECT_EQ(model.cc(), "gb");
    // Nothing was looked up, so the name is built from the id in the link, and genre and icon stay
    // empty.
    EXPECT_EQ(*model.app(), (OnboardingPick{"1234567890", "App 1234567890", std::nullopt, std::nullopt}));
    EXPECT_TRUE(store.requests(kSearchPath).empty());
}

TEST_F(AppPickStepTest, AFailedSearchShowsTheOfflinePanelAndRetryBringsHits) {
    // Replies are used in order: the first search gets the 503 and the retry gets the hit, which
    // makes two requests in total.
    store.script(kSearchPath, {Fakes::Answer{503, "busy", "text/plain"}, reply({hitJson(21, "Back", "Weather")})});
    auto* step = shown();
    step->field()->setText("stillwater");
    ASSERT_TRUE(eventually([&] { return step->retryButton() != nullptr; }));
    EXPECT_TRUE(step->rows().empty());
    ASSERT_NE(step->message(), nullptr);
    EXPECT_EQ(step->message()->text().toStdString(), "Check your connection, or paste the app's App Store link instead.");
    EXPECT_EQ(step->retryButton()->text().toStdString(), "Retry");
    auto* retryLook = qobject_cast<ActionButton*>(step->retryButton());
    ASSERT_NE(retryLook, nullptr);
    EXPECT_EQ(retryLook->look(), ActionButton::Look::accent);
    picture(*step, Appearance::light, "app-pick-offline.png");
    step->retryButton()->click();
    ASSERT_TRUE(eventually([&] { return step->rows().size() == 1; }));
    EXPECT_EQ(step->rows().front()->title().toStdString(), "Back");
    // The retry button is gone once hits arrive, so the accessor gives null again.
    EXPECT_EQ(step->retryButton(), nullptr);
    EXPECT_EQ(store.requests(kSearchPath).size(), 2u);
}

TEST_F(AppPickStepTest, NoHitsNamesTheQueryAndTheCountry) {
    store.script(kSearchPath, {reply({})});
    // Set before the step exists. The request carries the code "de", while the message spells out
    // the country's name.
    model.setCc("de");
    auto* step = shown();
    step->field()->setText("zzqq");
    ASSERT_TRUE(eventually([&] { return step->message() != nullptr; }));
    EXPECT_EQ(step->message()->text().toStdString(),
              "No apps named “zzqq” in Germany. Paste the App Store link instead.");
    picture(*step, Appearance::light, "app-pick-nohits.png");
    EXPECT_EQ(store.requests(kSearchPath).front().value("country"), "de");
}

TEST_F(AppPickStepTest, DrawnForAPictureItSearchesTheSampleAtOnceWithoutTheAstroLink) {
    store.script(kSearchPath, {reply({hitJson(31, "Stillwater", "Health & Fitness")})});
    // The first flag asks for the picture form. Nothing is typed in this test; the step fills in
    // the sample query and searches by itself.
    auto* step = shown({true, 1400, Appearance::light, false});
    EXPECT_EQ(step->field()->text().toStdString(), "stillwater");
    EXPECT_FALSE(step->field()->hasFocus());
    EXPECT_FALSE(step->astroLink()->isVisible());
    ASSERT_TRUE(eventually([&] { return step->rows().size() == 1; }));
    EXPECT_EQ(store.requests(kSearchPath).front().value("term"), "stillwater");
    // Activating a window can hand focus to a field. It must not do so here, because a focused
    // line edit would draw its caret into the picture.
    window->activateWindow();
    QTest::qWait(0);
    EXPECT_FALSE(step->field()->hasFocus());
    picture(*step, Appearance::light, "app-pick-snapshot.png");
}

TEST_F(AppPickStepTest, LeavingTheScreenDropsTheSearch) {
    Fakes::Answer held = reply({hitJson(41, "Late", "Weather")});
    // A held reply stays in flight until release(), which lets the step be hidden in the middle of
    // its search.
    held.held = true;
    store.script(kSearchPath, {held});
    auto* step = shown();
    step->field()->setText("stillwater");
    ASSERT_TRUE(eventually([&] { return store.inFlight() == 1; }));
    EXPECT_TRUE(step->spinner()->isVisible());
    step->hide();
    store.release();
    // Waits until the fetch is over, so that empty rows afterwards mean the late hit was dropped
    // and not merely still on its way.
    ASSERT_TRUE(eventually([&] { return step->picker().fetching() == 0; }));
    QTest::qWait(0);
    EXPECT_TRUE(step->rows().empty());
    EXPECT_FALSE(step->picker().searching());
}

// Light and dark with artwork from a picture host; the artwork lands in the
// rows' icon frames. OSTRALYN_PNG_DIR keeps the pictures for a look.
TEST_F(AppPickStepTest, RendersHitsWithTheirArtworkInBothAppearances) {
    Fakes::FakeImageHost images;
    // Two distinct colours, so artwork that landed in the wrong row would fail the pixel checks.
    const QColor teal(0x14, 0xB8, 0xA6), coral(0xF9, 0x73, 0x16);
    images.serve("/teal.png", {200, pngOf(teal)});
    images.serve("/coral.png", {200, pngOf(coral)});
    store.script(kSearchPath, {reply({hitJson(51, "Stillwater: Calm Focus", "Health & Fitness", images.url("/teal.png")),
                                      hitJson(52, "Stillwater Tides", "Weather", images.url("/coral.png")),
                                      hitJson(53, "Still Log", std::nullopt), hitJson(54, "Waterline", "Navigation")})});
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        auto* step = shown({false, 1400, appearance, true});
        step->field()->setText("stillwater");
        ASSERT_TRUE(eventually([&] { return step->rows().size() == 4; }));
        auto* first = dynamic_cast<HitArtwork*>(step->rows()[0]->icon());
        auto* second = dynamic_cast<HitArtwork*>(step->rows()[1]->icon());
        auto* third = dynamic_cast<HitArtwork*>(step->rows()[2]->icon());
        ASSERT_TRUE(first && second && third);
        // Artwork loads on its own after the rows appear, so the pixels are not read until both
        // pictures are in.
        ASSERT_TRUE(eventually([&] { return first->loaded() && second->loaded(); }));
        EXPECT_FALSE(third->loaded());
        // Picks a row so that the pictures also show the picked look.
        step->rows()[0]->click();

        const bool dark = appearance == Appearance::dark;
        QImage image = picture(*step, appearance, dark ? "app-pick-dark.png" : "app-pick-light.png");
        // Maps the icon's centre into the step's coordinates. They serve as pixel positions
        // directly, because picture() makes an image of the step's size at a device pixel ratio of
        // 1.
        auto colourAt = [&](QWidget* icon) { return image.pixelColor(icon->mapTo(step, icon->rect().center())).rgb(); };
        EXPECT_EQ(colourAt(first), teal.rgb());
        EXPECT_EQ(colourAt(second), coral.rgb());
        EXPECT_NE(colourAt(third), teal.rgb());
        // A hit without artwork shows its initial, readable on its tile, instead of a blank square.
        EXPECT_EQ(third->face().letter, "S");
        const QRect tile(third->mapTo(step, QPoint(0, 0)), third->size());
        const double ratio = image.devicePixelRatio();
        const QRect drawn(int(tile.left() * ratio), int(tile.top() * ratio), int(tile.width() * ratio),
                          int(tile.height() * ratio));
        // Looks at the middle half of the tile, where the letter is: a tile 40 pixels wide loses
        // 10 on each side and leaves 20. The extra point lies just inside the left edge, clear of
        // the letter.
        EXPECT_GE(KitTestApp::strongestInk(image, drawn.adjusted(drawn.width() / 4, drawn.height() / 4,
                                                                 -drawn.width() / 4, -drawn.height() / 4),
                                           QPoint(drawn.left() + int(3 * ratio), drawn.center().y())),
                  3.0);
        // Four rows fit above the Astro link.
        EXPECT_LE(step->rows()[3]->mapTo(step, QPoint(0, step->rows()[3]->height())).y(),
                  step->astroLink()->mapTo(step, QPoint(0, 0)).y());
        // The heading is drawn in the appearance's own primary colour, not left dark on dark.
        EXPECT_EQ(step->field()->palette().color(QPalette::Text), Theme::of(appearance).primary);
    }
}

}  // namespace
