/*
 * Checks how animation files are found, decoded, drawn and timed, then the PrimaryButton and the
 * OnboardingCanvas, and finally saves sheets of them as pictures. A view reads its UiContext from
 * the widget above it, so the host gets its context before any child is made. Pixels are read back
 * through paintedImage, which leaves unpainted ground transparent, and rampAnimation ties a
 * pixel's colour to the frame number. MotionCache keeps decoded files by path for the whole
 * process, so each motion test writes into a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <rlottie.h>

#include <filesystem>
#include <fstream>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PrimaryButton.h"

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
    // Creates "icons" for paths such as "icons/side.json". A folder that exists already is no
    // error.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// 101 frames of one square whose red rises linearly from 0 at frame 0 to 255
// at frame 100, so a pixel's red tells which frame was drawn.
std::string rampAnimation() {
    // The out point 101 is exclusive, which leaves frames 0 to 100. The 40 by 40 square centred on
    // (20, 20) covers the whole picture, and the straight easing handles make red proportional to
    // the frame: frame 60 gives 153. Blue stays full throughout, so frame 0, which has no red, can
    // still be told from an empty picture.
    return R"({"v":"5.7.4","fr":50,"ip":0,"op":101,"w":40,"h":40,"ddd":0,"assets":[],"layers":[
      {"ddd":0,"ind":1,"ty":4,"nm":"ramp","sr":1,"ip":0,"op":101,"st":0,"bm":0,"ao":0,
       "ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[0,0,0]},"a":{"a":0,"k":[0,0,0]},
             "s":{"a":0,"k":[100,100,100]}},
       "shapes":[{"ty":"gr","it":[
         {"ty":"rc","d":1,"p":{"a":0,"k":[20,20]},"s":{"a":0,"k":[40,40]},"r":{"a":0,"k":0}},
         {"ty":"fl","o":{"a":0,"k":100},"r":1,"c":{"a":1,"k":[
           {"t":0,"s":[0,0,1,1],"e":[1,0,1,1],"o":{"x":[0],"y":[0]},"i":{"x":[1],"y":[1]}},
           {"t":100,"s":[1,0,1,1]}]}},
         {"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},
          "r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}]}]})";
}

// Everything a widget painted, on transparent ground.
QImage paintedImage(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is counted on
    // it.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the window colour out. With it every pixel
    // would be opaque and the counts would mean nothing.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Counts the pixels with any alpha at all, so faint edges and shadows count as painted.
int paintedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

// A top-level host that carries the context its children read.
struct Host {
    QWidget widget;
    explicit Host(UiContext context, QSize size = {200, 200}) {
        // Set in the constructor, so that the context is in place before a test can add a child
        // that reads it.
        UiContext::set(&widget, context);
        widget.resize(size);
    }
};

// The fields go by position: snapshot, board width, appearance, reduced motion. The two flags are
// the first and the last.
UiContext playing() { return UiContext{false, 1400, Appearance::light, false}; }
UiContext snapshot() { return UiContext{true, 1400, Appearance::light, false}; }

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
    QString root() const { return QString::fromStdString(dir.path().string()); }
    TestKit::TempDir dir;
};

TEST_F(MotionTest, FindsTheFileInTheFolderBeforeItsIconsSubfolder) {
    writeFile(dir / "main.json", "{}");
    writeFile(dir / "icons/side.json", "{}");
    writeFile(dir / "both.json", "{}");
    writeFile(dir / "icons/both.json", "{}");
    // This file really exists beside the temporary folder. The lookup of "../...-outside"
    // therefore fails because the name is refused, not because nothing is there.
    writeFile(dir.path().parent_path() / (dir.path().filename().string() + "-outside.json"), "{}");
    std::string outside = "../" + dir.path().filename().string() + "-outside";
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {{"main", "main.json"},
                          {"side", "icons/side.json"},
                          {"both", "both.json"},
                          {"absent", std::nullopt},
                          {"", std::nullopt},
                          // Only plain names: nothing reaches out of the folder or into it by path.
                          {outside, std::nullopt},
                          {"icons/side", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QString> found = MotionView::url(QString::fromStdString(c.name), root());
        if (!c.expected) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        // For "both" this proves the order of the search, since a file of that name lies in each
        // of the two places.
        EXPECT_EQ(fs::path(found->toStdString()), dir / *c.expected);
    }
    // It lies outside the temporary folder, so the test removes it itself.
    fs::remove(dir.path().parent_path() / (dir.path().filename().string() + "-outside.json"));
}

// With no file, a MotionView stays empty, while BrandMotion makes a pictogram and no motion view
// at all.
TEST_F(MotionTest, NoFileShowsNothingAndBrandMotionDrawsThePictogram) {
    Host host(snapshot());
    auto* motion = new MotionView("absent", false, root(), &host.widget);
    motion->setGeometry(0, 0, 96, 96);
    auto* brand = new BrandMotion(64, BrandIcon::goalRank, "absent", false, root(), &host.widget);
    brand->move(100, 0);
    host.widget.show();

    EXPECT_FALSE(motion->hasAnimation());
    EXPECT_EQ(paintedPixels(paintedImage(*motion)), 0);
    ASSERT_NE(brand->pictogram(), nullptr);
    EXPECT_EQ(brand->motion(), nullptr);
    EXPECT_EQ(brand->pictogram()->iconStyle(), BrandIconStyle::color);
    EXPECT_EQ(brand->size(), QSize(64, 64));
    // The pictogram covers 64 by 64, or 4096, pixels. More than 200 of them means a real drawing
    // and not a few stray dots.
    EXPECT_GT(paintedPixels(paintedImage(*brand)), 200);
}

TEST_F(MotionTest, BrokenFileShowsNothingWithoutFallingBack) {
    // Two kinds of damage: text that is no complete animation, and well-formed JSON that has
    // nothing to play, either because it starts and ends at frame 0 or because its size is zero.
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"text", "not an animation"},
        {"object", "{}"},
        {"truncated", rampAnimation().substr(0, 120)},
        {"no-frames", R"({"v":"5.7.4","fr":30,"ip":0,"op":0,"w":40,"h":40,"layers":[]})"},
        {"no-size", R"({"v":"5.7.4","fr":30,"ip":0,"op":30,"w":0,"h":0,"layers":[]})"},
    };
    for (const auto& [name, text] : broken) {
        SCOPED_TRACE(name);
        // Each case gets a file name of its own, so none can meet what the cache holds for
        // another.
        writeFile(dir / (std::string(name) + ".json"), text);
        Host host(playing());
        auto* motion = new MotionView(name, true, root(), &host.widget);
        motion->setGeometry(0, 0, 80, 80);
        auto* brand = new BrandMotion(64, BrandIcon::goalRank, name, false, root(), &host.widget);
        brand->move(100, 0);
        host.widget.show();

        EXPECT_FALSE(motion->hasAnimation());
        EXPECT_FALSE(motion->playing());
        EXPECT_EQ(paintedPixels(paintedImage(*motion)), 0);
        // BrandMotion decides by whether the file exists, not by whether it decodes. A broken file
        // thus gives a motion view that paints nothing, and the pictogram is not used.
        ASSERT_NE(brand->motion(), nullptr);
        EXPECT_EQ(brand->pictogram(), nullptr);
        EXPECT_EQ(paintedPixels(paintedImage(*brand)), 0);
    }
}

TEST_F(MotionTest, StillFrameUnderSnapshotOrReducedMotion) {
    writeFile(dir / "ramp.json", rampAnimation());
    struct Case {
        const char* what;
        UiContext context;
        bool loop;
        int frame;
    };
    // A looping animation stands still at 60% of its way, frame 60 of 0 to 100, and one that plays
    // once stands on its last frame, 100. Snapshot and reduced motion choose the same frames. Only
    // the playing case starts at 0.
    const Case cases[] = {
        {"snapshot, looping", snapshot(), true, 60},
        {"snapshot, once", snapshot(), false, 100},
        {"reduce motion, looping", UiContext{false, 1400, Appearance::light, true}, true, 60},
        {"reduce motion, once", UiContext{false, 1400, Appearance::dark, true}, false, 100},
        {"playing starts at the first frame", playing(), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host(c.context);
        auto* motion = new MotionView("ramp", c.loop, root(), &host.widget);
        motion->setGeometry(0, 0, 40, 40);
        host.widget.show();
        ASSERT_TRUE(motion->hasAnimation());
        EXPECT_EQ(motion->frameCount(), 101);
        // Read straight after show, before the event loop runs again, so the playing case has not
        // yet moved on from its first frame.
        EXPECT_EQ(motion->frame(), c.frame);
        EXPECT_EQ(motion->playing(), c.context.animates());
        QImage image = paintedImage(*motion);
        // Whole-number arithmetic gives 0, 153 and 255 for frames 0, 60 and 100. The tolerance of
        // 3 allows for rounding in the renderer.
        EXPECT_NEAR(qRed(image.pixel(20, 20)), c.frame * 255 / 100, 3);
        // A pixel that was never painted would have no blue, so this keeps the frame 0 case from
        // passing on an empty picture.
        EXPECT_EQ(qBlue(image.pixel(20, 20)), 255);
    }
}

TEST_F(MotionTest, RendersAtTheDevicePixelRatioScaledToTheFrame) {
    writeFile(dir / "ramp.json", rampAnimation());
    std::shared_ptr<rlottie::Animation> animation =
        MotionCache::load(QString::fromStdString((dir / "ramp.json").string()));
    ASSERT_TRUE(animation);
    // A square animation in a wide frame keeps its aspect and sits in the middle.
    QImage image = renderMotionFrame(*animation, 100, QSize(60, 30), 2);
    // The size is given in logical pixels and the image holds device pixels: 60 by 30 at a ratio
    // of 2 makes 120 by 60.
    EXPECT_EQ(image.size(), QSize(120, 60));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    // The square can be at most 60 device pixels high, so it fills x from 30 to 89. Columns 10 and
    // 110 fall in the empty bands beside it, and column 60 falls inside.
    EXPECT_EQ(qAlpha(image.pixel(10, 30)), 0);
    EXPECT_EQ(qAlpha(image.pixel(110, 30)), 0);
    // Frame 100 is the end of the ramp, where red and blue are both full.
    EXPECT_EQ(image.pixel(60, 30), qRgb(255, 0, 255));
}

TEST_F(MotionTest, TimerRunsOnlyWhileShown) {
    writeFile(dir / "ramp.json", rampAnimation());
    Host host(playing());
    auto* motion = new MotionView("ramp", true, root(), &host.widget);
    motion->setGeometry(0, 0, 40, 40);
    // The host has not been shown yet, so a view that is ready to play must still be idle.
    EXPECT_FALSE(motion->playing());
    host.widget.show();
    EXPECT_TRUE(motion->playing());
    // Hiding the window hides the view with it, and the timer has to stop although the view itself
    // was never told to hide.
    host.widget.hide();
    EXPECT_FALSE(motion->playing());
    host.widget.show();
    EXPECT_TRUE(motion->playing());
    // Here the view alone is hidden while its window stays visible, the other way a view can go
    // out of sight.
    motion->hide();
    EXPECT_FALSE(motion->playing());
}

TEST_F(MotionTest, CacheDecodesAFileOncePerProcess) {
    writeFile(dir / "ramp.json", rampAnimation());
    QString path = QString::fromStdString((dir / "ramp.json").string());
    std::shared_ptr<rlottie::Animation> first = MotionCache::load(path);
    ASSERT_TRUE(first);
    // Changed on disk after the first read: the decoded one stays.
    writeFile(dir / "ramp.json", "not an animation");
    // The same pointer proves that the file was not read again, for the new text on disk could not
    // be decoded.
    EXPECT_EQ(MotionCache::load(path), first);
    Host host(snapshot());
    // Both views are on the stack and have a parent. They are declared after the host, so they are
    // destroyed first and leave the parent's list before it deletes its children. One plays in a
    // loop and one does not, yet they share the cached file.
    MotionView a("ramp", true, root(), &host.widget), b("ramp", false, root(), &host.widget);
    EXPECT_TRUE(a.hasAnimation());
    EXPECT_TRUE(b.hasAnimation());
}

TEST_F(MotionTest, EveryShippedAnimationLoadsAndDraws) {
    struct Case {
        const char* name;
        bool icon;
        bool loop;  // as the screens play it
    };
    const Case cases[] = {{"logo-reveal", false, false},   {"tool-charts", false, true},
                          {"tool-lookup", false, true},    {"tool-terms", false, true},
                          {"check-success", false, false}, {"lock-shield", false, false},
                          {"thinking-dots", false, true},  {"bar-rise", false, false},
                          {"sparkle-burst", false, false}, {"tool-search", false, false},
                          {"empty.keywords", true, false}, {"empty.filter", true, false},
                          {"ads.signal", true, false},     {"goal.downloads", true, false},
                          {"goal.rank", true, false},      {"goal.rival", true, false},
                          {"goal.ideas", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a root argument the lookup uses the application's own animations, whose ":/"
        // prefix marks a path in Qt's compiled-in resources.
        std::optional<QString> path = MotionView::url(c.name);
        ASSERT_TRUE(path.has_value());
        EXPECT_TRUE(path->startsWith(":/"));
        // Checked in both directions: a pictogram animation has to come from the icons subfolder,
        // and any other animation must not.
        EXPECT_EQ(path->contains("/icons/"), c.icon);
        // Animated pictograms carry the raw value of the pictogram they end on.
        if (c.icon) {
            EXPECT_TRUE(BrandIcons::fromRawValue(QString(c.name)).has_value());
        }
        std::shared_ptr<rlottie::Animation> animation = MotionCache::load(*path);
        ASSERT_TRUE(animation);
        // The length is the number of frames over the frames per second: 60 frames at 30 per
        // second last 2 seconds, the longest allowed here.
        double seconds = animation->totalFrame() / animation->frameRate();
        EXPECT_GE(seconds, 0.8);
        EXPECT_LE(seconds, 2.0);
        // The frame a snapshot shows, and one mid-way through playing.
        for (int frame : {stillMotionFrame(*animation, c.loop), int(animation->frameAtPos(0.5))}) {
            QImage image = renderMotionFrame(*animation, frame, {64, 64}, 1);
            // More than 64 of the 4096 pixels must be painted, which a blank frame or a stray dot
            // would not reach.
            EXPECT_GT(paintedPixels(image), 64) << "frame " << frame;
        }
    }
}

class PrimaryButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context goes onto the window before the button is built, as the button belongs to
        // this window from its construction.
        UiContext::set(&window, playing());
        auto* layout = new QVBoxLayout(&window);
        button = new PrimaryButton("Continue", &window);
        layout->addWidget(button);
        window.show();
        window.activateWindow();
        // Keyboard focus and shortcuts work only in the active window, and activation comes
        // through events, so the tests wait for it here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The application exists before the window does.
    QApplication& application = KitTestApp::ensure();
    QWidget window;
    PrimaryButton* button = nullptr;
};

TEST_F(PrimaryButtonTest, ClickAndReturnPressItOnlyWhileEnabled) {
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    // The capsule is the visible body of the button and is smaller than the widget, which leaves a
    // margin around it for the shadow.
    QPoint centre = button->capsule().center().toPoint();
    QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(clicked.count(), 1);
    // Return works from anywhere in the window, not only with the button focused.
    auto* other = new QLabel("elsewhere", &window);
    // A label takes no keyboard focus by default, so setFocus would have no effect without this
    // policy.
    other->setFocusPolicy(Qt::StrongFocus);
    // A child added to a window that is already visible stays hidden until shown, and a hidden
    // widget cannot hold the focus.
    other->show();
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 2);
    // The shadow margin is not part of the button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2));
    // Still 2: the point (2, 2) is inside the widget but outside the capsule.
    EXPECT_EQ(clicked.count(), 2);

    window.setEnabled(false);  // a disabled ancestor disables it too
    QTest::mouseClick(button, Qt::LeftButton, {}, centre);
    // Return is tried both on the window and on the button, since the key normally works from
    // either.
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(PrimaryButtonTest, DisabledIsDrawnAtHalfOpacity) {
    QPoint centre = button->capsule().center().toPoint();
    QImage enabled = paintedImage(*button);
    window.setEnabled(false);
    QImage disabled = paintedImage(*button);
    EXPECT_EQ(qAlpha(enabled.pixel(centre)), 255);
    // Half of 255 is 127.5, so the opaque centre drops to about 128, with 2 to spare for rounding.
    EXPECT_NEAR(qAlpha(disabled.pixel(centre)), 128, 2);
    // The shadow below the capsule is accent-coloured and faint.
    QPoint below(centre.x(), int(button->capsule().bottom()) + 5);
    EXPECT_GT(qAlpha(enabled.pixel(below)), 5);
    // The two limits keep the shadow visible, above 5, but well short of solid, below 90 of 255.
    EXPECT_LT(qAlpha(enabled.pixel(below)), 90);
}

TEST_F(PrimaryButtonTest, LongTitleStaysOnOneLine) {
    button->setText("Connect your Apple Ads account now to see every keyword and what each one earns you");
    window.setFixedWidth(340);
    // Applies the new width at once. Otherwise the layout would wait for a posted event and the
    // button would still have its old geometry below.
    window.layout()->activate();
    EXPECT_EQ(button->height(), button->minimumSizeHint().height());
    // The height hint remains that of a single line however long the title is: the minimum height
    // plus 24.
    EXPECT_EQ(button->sizeHint().height(), PrimaryButton::kMinHeight + 24);
    EXPECT_GE(button->capsule().width(), PrimaryButton::kMinWidth);
    // White text pixels lie within one line's height and inside the padding.
    QImage image = paintedImage(*button);
    // The bounds start inside out, so the first white pixel sets all four. If none is found,
    // bottom stays at -1 and the check after the loop fails rather than letting the later ones
    // pass on empty bounds.
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor pixel = QColor::fromRgba(image.pixel(x, y));
            // Only nearly white pixels count as text. The capsule's colour, the shadow and the
            // blended edges of the letters have at least one channel below 235 and are passed
            // over.
            if (pixel.red() < 235 || pixel.green() < 235 || pixel.blue() < 235) continue;
            top = std::min(top, y), bottom = std::max(bottom, y);
            left = std::min(left, x), right = std::max(right, x);
        }
    ASSERT_GE(bottom, top);
    // A second line of text would spread the white pixels over more than 22 rows.
    EXPECT_LT(bottom - top, 22);
    QRectF capsule = button->capsule();
    // The capsule has fractional edges and the pixels are whole, so one pixel of slack is allowed
    // on each side.
    EXPECT_GE(left, capsule.left() + PrimaryButton::kPadding - 1);
    EXPECT_LE(right, capsule.right() - PrimaryButton::kPadding + 1);
    // The character 0x2026 is the ellipsis, which shows that the title was cut to fit and not
    // wrapped or squeezed.
    EXPECT_TRUE(button->shownTitle().endsWith(QChar(0x2026)));
}

TEST(OnboardingCanvas, GlowFromTheTopCentreOverTheCanvas) {
    KitTestApp::ensure();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const Theme& theme = Theme::of(appearance);
        QWidget host;
        UiContext::set(&host, UiContext{false, 1400, appearance, false});
        auto* canvas = new OnboardingCanvas(&host);
        canvas->setGeometry(0, 0, 1200, 700);
        QImage image = paintedImage(*canvas);
        // Out of the glow's reach the canvas shows plainly.
        EXPECT_EQ(image.pixelColor(5, 695).rgb(), theme.canvas.rgb());
        // This point is straight below the glow's centre, so the glow has to fade out completely
        // within 600 pixels downwards.
        EXPECT_EQ(image.pixelColor(600, 600).rgb(), theme.canvas.rgb());
        // Under the glow's centre: the canvas mixed with 18% of the glow.
        QColor glow = QColor::fromRgb(Theme::glow);
        QColor top = image.pixelColor(600, 0);
        // The weights 0.82 and 0.18 add up to 1. A canvas channel of 255 over a glow channel of 0
        // would come out as 209.
        EXPECT_NEAR(top.red(), theme.canvas.red() * 0.82 + glow.red() * 0.18, 2);
        EXPECT_NEAR(top.blue(), theme.canvas.blue() * 0.82 + glow.blue() * 0.18, 2);
        // The glow is blended into the canvas and does not leave the canvas see-through.
        EXPECT_EQ(top.alpha(), 255);
    }
}

// Lays the animations out on one sheet under a snapshot context. Each stands on its still frame,
// so the picture does not depend on when it is taken.
QImage renderAnimationSheet(Appearance appearance) {
    const Theme& theme = Theme::of(appearance);
    QWidget host;
    host.setFixedSize(1040, 760);
    UiContext::set(&host, UiContext{true, 1400, appearance, false});
    auto* canvas = new OnboardingCanvas(&host);
    // The canvas is placed by hand and kept out of the grid. It is the first child, so the
    // siblings added later are drawn on top of it.
    canvas->setGeometry(host.rect());
    auto* grid = new QGridLayout(&host);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(10);
    struct Cell {
        const char* name;
        bool loop;
        QSize size;
    };
    const Cell cells[] = {{"logo-reveal", false, {156, 156}},  {"tool-charts", true, {150, 150}},
                          {"tool-lookup", true, {96, 96}},     {"tool-terms", true, {110, 110}},
                          {"check-success", false, {84, 84}},  {"lock-shield", false, {130, 130}},
                          {"thinking-dots", true, {56, 32}},   {"bar-rise", false, {80, 56}},
                          {"sparkle-burst", false, {96, 96}},  {"tool-search", false, {64, 64}},
                          {"empty.keywords", false, {64, 64}}, {"empty.filter", false, {56, 56}},
                          {"ads.signal", false, {96, 96}},     {"goal.downloads", false, {44, 44}},
                          {"goal.rank", false, {44, 44}},      {"goal.rival", false, {44, 44}},
                          {"goal.ideas", false, {44, 44}}};
    int index = 0;
    for (const Cell& cell : cells) {
        auto* box = new QWidget(&host);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        auto* motion = new MotionView(cell.name, cell.loop, box);
        motion->setFixedSize(cell.size);
        column->addWidget(motion, 1, Qt::AlignCenter);
        // The caption names the frame on view: 0.6 of the way for a looping animation, the end for
        // the others.
        auto* label = new QLabel(QString(cell.name) + (cell.loop ? " (0.6)" : " (end)"), box);
        label->setFont(Theme::asMicro());
        // The colour is written with its alpha, so a translucent secondary colour is not turned
        // opaque.
        label->setStyleSheet(QString("color: %1").arg(theme.secondary.name(QColor::HexArgb)));
        column->addWidget(label, 0, Qt::AlignHCenter);
        // Six cells to a row: the 17th, index 16, lands in row 2, column 4.
        grid->addWidget(box, index / 6, index % 6);
        ++index;
    }
    auto* fallback = new BrandMotion(44, BrandIcon::goalRival, "no-such-animation", false, &host);
    // Takes the one place left in the third row, column 5. A further entry in the table would land
    // on the same spot.
    grid->addWidget(fallback, 2, 5, Qt::AlignCenter);
    auto* buttons = new QWidget(&host);
    auto* row = new QHBoxLayout(buttons);
    row->addWidget(new PrimaryButton("Continue", buttons));
    auto* disabled = new PrimaryButton("Connect Apple Ads", buttons);
    disabled->setEnabled(false);
    row->addWidget(disabled);
    auto* narrow = new PrimaryButton("A title far too long to fit in the button on one line", buttons);
    // Just wide enough for the narrowest capsule, with the same 24 pixels added that the height
    // hint has, so the long title has to be shortened.
    narrow->setFixedWidth(PrimaryButton::kMinWidth + 24);
    row->addWidget(narrow);
    grid->addWidget(buttons, 3, 0, 1, 6);
    host.show();
    return host.grab().toImage();
}

TEST(MotionGallery, RendersLightAndDark) {
    KitTestApp::ensure();
    // The folder has to exist before an image is saved into it, and this test may run without the
    // others.
    fs::create_directories("gallery");
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QImage sheet = renderAnimationSheet(appearance);
        std::string file = appearance == Appearance::dark ? "gallery/animations-dark.png"
                                                          : "gallery/animations-light.png";
        ASSERT_TRUE(sheet.save(QString::fromStdString(file)));
        EXPECT_EQ(sheet.size(), QSize(1040, 760));
    }
}

}  // namespace
