// Draws the kit's pieces in light and dark into PNGs under the build folder
// (tests/gallery/), for a person to look at.

#include <gtest/gtest.h>

#include <filesystem>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "feeds/AppRecords.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/Loader.h"
#include "ui/kit/StatusViews.h"

namespace {

// Lends a layout cell to paint functions that need only a QPainter and a Theme. The callable is
// the widget's whole painting, and the fixed size keeps the surrounding box layout from stretching
// it.
class Swatch : public QWidget {
public:
    Swatch(QSize size, std::function<void(QPainter&, const Theme&)> paint, QWidget* parent)
        : QWidget(parent), paint_(std::move(paint)) {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The theme is looked up through the widget at paint time, so one callable serves both
        // appearances.
        paint_(painter, Theme::of(this));
    }

private:
    std::function<void(QPainter&, const Theme&)> paint_;
};

// The palette is copied from the label and only its text colour is replaced, so the other roles
// stay as they were.
QLabel* caption(const QString& text, QWidget* parent, const Theme& theme) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::asMicro());
    label->setFixedHeight(16);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme.secondary);
    label->setPalette(palette);
    return label;
}

// Takes over a widget built without a parent: setParent hands it to the frame, which deletes it,
// and the zero margins let it fill exactly the given size.
QWidget* framed(QWidget* inner, QSize size, QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setFixedSize(size);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    inner->setParent(frame);
    layout->addWidget(inner);
    return frame;
}

// Builds every piece under a host on the stack, shows it, waits for the loaders and returns a
// picture. The children go with the host on return, so the runner, which the loaders only point
// to, has to outlive this call.
QImage renderGallery(Appearance appearance, FeedRunner& runner, const std::string& iconPath) {
    const Theme& theme = Theme::of(appearance);
    QWidget host;
    UiContext context;
    context.appearance = appearance;
    context.snapshot = true;
    UiContext::set(&host, context);
    // The fallback belongs to the process, not to the host, so it is still set after this function
    // returns. The test resets it once both pictures are taken.
    UiContext::setFallback(context);  // views built before they are parented take this one
    host.setPalette(KitTestApp::galleryPalette(theme, theme.windowBackground));
    host.setAutoFillBackground(true);
    host.setFixedSize(1100, 1000);
    auto* grid = new QGridLayout(&host);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);

    // The loader in its three states.
    grid->addWidget(caption("Loader: skeleton", &host, theme), 0, 0);
    grid->addWidget(framed(new Skeleton, {520, 420}, &host), 1, 0);
    // The word "fail" is what the test's engine looks for to answer with an error. The builder is
    // there to complete the constructor and returns a bare label, since no feed arrives for it to
    // draw.
    auto* failing = new Loader<AddedAppsFeed>({"fail"}, "kw_engine.py",
                                              [](const AddedAppsFeed&, std::function<void()>) { return new QLabel; },
                                              nullptr, &runner);
    auto* loaded = new Loader<AddedAppsFeed>(
        {"added-apps"}, "kw_engine.py",
        [&theme](const AddedAppsFeed& feed, std::function<void()>) {
            auto* box = new QWidget;
            auto* layout = new QVBoxLayout(box);
            for (const AddedApp& app : *feed.apps) {
                auto* row = new QHBoxLayout;
                row->addWidget(new AppIcon(app.id, 28, box));
                // An app without a name shows its id instead.
                auto* name = new QLabel(QString::fromStdString(app.name.value_or(app.id)), box);
                // App names come from data, so a name containing markup is shown letter by letter
                // and not read as rich text.
                name->setTextFormat(Qt::PlainText);
                name->setFont(Theme::asBody());
                row->addWidget(name, 1);
                layout->addLayout(row);
            }
            // The stretch takes the spare height of the 420 pixel frame, which keeps the rows
            // together at the top.
            layout->addStretch(1);
            return box;
        },
        nullptr, &runner);
    grid->addWidget(caption("Loader: error with Retry", &host, theme), 0, 1);
    grid->addWidget(framed(failing, {260, 420}, &host), 1, 1);
    grid->addWidget(caption("Loader: content", &host, theme), 0, 2);
    grid->addWidget(framed(loaded, {260, 420}, &host), 1, 2);

    grid->addWidget(caption("ErrorBox without Retry / WatchError", &host, theme), 2, 0);
    grid->addWidget(framed(new ErrorBox("HTTP Error 503: Service Unavailable", nullptr), {300, 150}, &host), 3, 0);
    // This frame is 300 wide while the frames above are 260, so it spans two columns and does not
    // widen one.
    grid->addWidget(framed(new WatchError("URLError: The request timed out.", [] {}), {300, 200}, &host), 3, 1, 1, 2);

    // Rings, bars, chips, badges, icons.
    auto* pieces = new QWidget(&host);
    auto* rows = new QVBoxLayout(pieces);
    auto* ringRow = new QHBoxLayout;
    auto* ringLabel = new QLabel("62%");
    ringLabel->setFont(Theme::asEmphasis());
    ringRow->addWidget(new RingView(0.62, theme.accent, 64, ringLabel, pieces));
    // The rings cover a plain share, one above a full turn (1.3) and an empty one, so the picture
    // shows how values at and past the ends are drawn.
    ringRow->addWidget(new RingView(1.3, theme.good, 64, new QLabel("full"), pieces));
    ringRow->addWidget(new RingView(0, theme.bad, 64, new QLabel("0"), pieces));
    ringRow->addWidget(new MiniRingView({0.4, false}, pieces));
    auto* accentRow = new QWidget(pieces);
    // A plain child widget does not paint its Window colour unless told to. Without this the
    // second mini ring would stand on the host's background and not on the accent.
    accentRow->setAutoFillBackground(true);
    QPalette accentPalette;
    accentPalette.setColor(QPalette::Window, theme.accent);
    accentRow->setPalette(accentPalette);
    auto* accentLayout = new QHBoxLayout(accentRow);
    accentLayout->addWidget(new MiniRingView({0.75, true}, accentRow));
    ringRow->addWidget(accentRow);
    ringRow->addStretch(1);
    rows->addLayout(ringRow);
    for (double fraction : {0.0, 0.35, 1.5}) rows->addWidget(new BarView({fraction, theme.accent, 240, 8}, pieces));
    auto* chipRow = new QHBoxLayout;
    // The set covers values above and below 1, a missing value, and each of the two flags set
    // alone.
    for (RoasChip chip : {RoasChip{1.85, false, false}, RoasChip{0.8, false, false}, RoasChip{0.4, false, false},
                          RoasChip{2, false, true}, RoasChip{std::nullopt, false, false}, RoasChip{3.1, true, false}})
        chipRow->addWidget(new RoasChipView(chip, pieces));
    chipRow->addStretch(1);
    rows->addLayout(chipRow);
    auto* badgeRow = new QHBoxLayout;
    for (const char* state : {"READY_FOR_SALE", "IN_REVIEW", "REJECTED", "PREPARE_FOR_SUBMISSION"})
        badgeRow->addWidget(new Badge(state, stateColor(std::string(state), theme), pieces));
    badgeRow->addStretch(1);
    rows->addLayout(badgeRow);
    auto* iconRow = new QHBoxLayout;
    // Three ids for three cases: a row registered with an icon file, a row registered without one,
    // and an id that was never registered.
    iconRow->addWidget(new AppIcon("gallery-file", 44, pieces));
    iconRow->addWidget(new AppIcon("gallery-tile", 44, pieces));
    iconRow->addWidget(new AppIcon("unregistered", 44, pieces));
    iconRow->addWidget(new Swatch({120, 44}, [](QPainter& painter, const Theme& t) {
        paintPendingBar(painter, QRectF(0, 14, 60, 16), t);
        paintValueText(painter, QRectF(70, 0, 50, 44), 4821, Theme::asMetric(), t);
    }, pieces));
    iconRow->addWidget(new Swatch({120, 44}, [](QPainter& painter, const Theme& t) {
        paintTileBackground(painter, QRectF(0, 0, 120, 44), 10, t.card, t);
        // The same call as in the swatch before, but with no value, to show how a missing number
        // is drawn.
        paintValueText(painter, QRectF(12, 0, 100, 44), std::nullopt, Theme::asMetric(), t);
    }, pieces));
    iconRow->addStretch(1);
    rows->addLayout(iconRow);
    grid->addWidget(caption("Rings, bars, chips, badges, app icons, pending, values", &host, theme), 4, 0, 1, 3);
    grid->addWidget(pieces, 5, 0, 1, 3);

    host.show();
    // The answers arrive through the event loop, so the picture has to wait for them. Both loads
    // run at once, and the second may finish during the wait for the first. Its signal would then
    // be past, and a new wait would run out after 5 seconds, so a loader that has left the
    // skeleton is skipped.
    for (LoaderView* loader : {static_cast<LoaderView*>(failing), static_cast<LoaderView*>(loaded)}) {
        if (loader->shown() != LoaderView::Shown::skeleton) continue;
        QSignalSpy spy(loader, &LoaderView::outcomeApplied);
        EXPECT_TRUE(spy.wait(5000));
    }
    (void)iconPath;
    return host.grab().toImage();
}

TEST(KitGallery, RendersLightAndDark) {
    KitTestApp::ensure();
    TestKit::TempDir dir;
    // The file lies in the temporary folder, which lives until the end of the test and so through
    // both renderings.
    std::string iconPath = (dir / "icon.png").string();
    QImage icon(64, 64, QImage::Format_ARGB32);
    QPainter painter(&icon);
    painter.fillRect(icon.rect(), Theme::brandGradient(QRectF(icon.rect())));
    // Drawing is finished before the image is written to disk.
    painter.end();
    ASSERT_TRUE(icon.save(QString::fromStdString(iconPath)));
    // Registered before either rendering, because the AppIcon widgets are given nothing but an id.
    AppIcons::registerRows({AppRow{"gallery-file", "added", "Quillo: Learn Words", std::nullopt, iconPath},
                            AppRow{"gallery-tile", "added", "Dravenly - Run", std::nullopt, std::nullopt}});

    // Stands in for the engine and picks its answer by the first word of the command, so one
    // runner serves both the failing and the succeeding loader.
    FeedRunner runner(
        [](const Engine::Command& args) -> std::string {
            if (args.front() == "fail") return R"({"ok":false,"error":"database is locked"})";
            return R"({"ok":true,"apps":[{"id":"gallery-file","name":"Quillo: Learn Words"},)"
                   R"({"id":"gallery-tile","name":"Dravenly - Run"}]})";
        },
        nullptr);

    // Saving an image does not create folders and would return false without this one. The path is
    // relative to the working directory, and an existing folder is fine.
    std::filesystem::create_directories("gallery");
    QImage light = renderGallery(Appearance::light, runner, iconPath);
    QImage dark = renderGallery(Appearance::dark, runner, iconPath);
    ASSERT_TRUE(light.save("gallery/kit-light.png"));
    ASSERT_TRUE(dark.save("gallery/kit-dark.png"));
    EXPECT_EQ(light.size(), QSize(1100, 1000));
    EXPECT_NE(light, dark);
    // Pixel (2, 2) lies inside the grid's 16 pixel margin, where no piece can cover the host's own
    // background.
    EXPECT_EQ(light.pixelColor(2, 2), Theme::of(Appearance::light).windowBackground);
    EXPECT_EQ(dark.pixelColor(2, 2), Theme::of(Appearance::dark).windowBackground);
    // The dark rendering left its context as the process's fallback. Later tests in the same
    // program would otherwise build their views dark and in snapshot mode.
    UiContext::setFallback(UiContext{});
}

}  // namespace
