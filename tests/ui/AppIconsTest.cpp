/*
 * Checks how an app is named, tinted and pictured: the label and letter taken from its name, the
 * registry looked up by key, and pictures read from a file or fetched from the web. Rows are
 * registered through static calls, so each test that needs some registers them itself under ids of
 * its own. Downloads go to a fake host whose replies are set before the fetch, and painted tiles
 * are judged by their pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include "fakes/FakeImageHost.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/RemoteImage.h"

namespace {

// AppRow is filled by position, so the order here must follow its fields; a field added or moved
// there shifts these arguments. The two fixed nullopt places are fields left absent.
AppRow row(std::string id, std::string slug, std::string name, std::optional<std::string> icon = std::nullopt,
           std::optional<std::vector<std::string>> aliases = std::nullopt) {
    return AppRow{std::move(id), std::move(slug), std::move(name), std::nullopt, std::move(icon), std::nullopt,
                  std::move(aliases)};
}

TEST(AppIcons, Label) {
    KitTestApp::ensure();
    struct Case {
        AppRow app;
        std::string expected;
    };
    AppRow withShort = row("1", "s", "Quillo: Learn");
    // A short name that is present but empty still counts: the label becomes "" and not "Quillo".
    withShort.shortName = "";
    // The label is the first part between colons that is not empty, trimmed: ":x" passes over the
    // empty part and gives "x". When there is no such part, as in "::", the whole name stands.
    const Case cases[] = {{row("1", "s", "Quillo: Learn Words"), "Quillo"},
                          {row("1", "s", ":x"), "x"},
                          {row("1", "s", "::"), "::"},
                          {row("1", "s", ""), ""},
                          {row("1", "s", " \tSpaced : rest"), "Spaced"},
                          {withShort, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app.name);
        EXPECT_EQ(appLabel(c.app), c.expected);
    }
}

TEST(AppIcons, AppColourIsTheSystemGreyForEveryKey) {
    KitTestApp::ensure();
    // No app has a colour of its own, so apps drawn side by side share one;
    // the tile draws that shared grey faded, and a registered app by its id.
    AppIcons::registerRows({row("tint-1", "tinted", "Tinted")});
    struct Case {
        std::string key;
    };
    // The empty key, keys no row has, a registered app's id and its slug, and text outside ASCII
    // must all end at the same grey.
    const Case cases[] = {{""}, {"sample-a"}, {"6700000002"}, {"tint-1"}, {"tinted"}, {"Äpp ✓"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        AppTint tint = appColor(c.key);
        EXPECT_EQ(tint.color, QColor(0x8E, 0x8E, 0x93));
        EXPECT_EQ(tint.color.alphaF(), 1.0);
        EXPECT_FALSE(tint.own);
        AppIconFace face = appIconFace(c.key);
        // rgb() reports the colour as opaque, so this compares the grey alone. The alpha is
        // checked apart and with a tolerance, because QColor stores it rounded to 16 bits.
        EXPECT_EQ(face.tile.rgb(), tint.color.rgb());
        EXPECT_NEAR(face.tile.alphaF(), 0.35, 0.005);
    }
}

TEST(AppIcons, RegistryFindsByIdSlugAndAlias) {
    KitTestApp::ensure();
    // The keys collide on purpose: two rows share a slug, and the third row's slug is the first
    // row's id. The expectations below pin down which row wins each time.
    AppIcons::registerRows({row("reg-1", "reg-shared", "First", std::nullopt, std::vector<std::string>{"reg-alias"}),
                            row("reg-2", "reg-shared", "Second"), row("reg-3", "reg-1", "Third")});
    EXPECT_EQ(AppIcons::row("reg-alias")->id, "reg-1");
    EXPECT_EQ(AppIcons::row("reg-shared")->id, "reg-1");  // the slug keeps the first app
    EXPECT_EQ(AppIcons::row("reg-1")->id, "reg-1");       // an id wins over another app's slug
    EXPECT_FALSE(AppIcons::row("reg-missing"));
}

TEST(AppIcons, OwnAppsGoByTheirStoredNamesOthersByTheStoresAndTheNamelessByTheirIds) {
    KitTestApp::ensure();
    AppIcons::registerRows({row("6700000101", "name-own", "Sky Notes")});
    struct Case {
        const char* id;
        std::optional<std::string> store;
        const char* shown;
    };
    // The first id has a row, so its stored name holds even against a longer one from the store.
    // The second id has none: the store's name passes through whole, colon part included, and an
    // absent or empty one gives way to the id.
    const Case cases[] = {
        {"6700000101", std::nullopt, "Sky Notes"},
        {"6700000101", std::string("Sky Notes: Cloud Journal"), "Sky Notes"},
        {"6700000102", std::string("Trailhead: Hike Log"), "Trailhead: Hike Log"},
        {"6700000102", std::string("6700000102"), "6700000102"},  // the engine's stand-in for no name
        {"6700000102", std::string(), "6700000102"},
        {"6700000102", std::nullopt, "6700000102"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.store.value_or("(none)"));
        EXPECT_EQ(appName(c.id, c.store), c.shown);
    }
}

TEST(AppIcons, IconFileIsReadOnceItExists) {
    KitTestApp::ensure();
    TestKit::TempDir dir;
    std::string path = (dir / "icon.png").string();
    AppIcons::registerRows({row("file-1", "file", "Filed", path), row("dir-1", "dir", "Dir", dir.path().string()),
                            row("rel-1", "rel", "Relative", "icon.png")});
    EXPECT_FALSE(AppIcons::image("file-1"));  // missing: nothing remembered
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(path)));
    auto image = AppIcons::image("file-1");
    ASSERT_TRUE(image);
    // PNG is lossless, so the exact red must come back.
    EXPECT_EQ(image->pixelColor(2, 2), QColor(Qt::red));
    EXPECT_TRUE(appIconFace("file").image);  // the slug finds the same picture
    EXPECT_FALSE(AppIcons::image("dir-1"));  // not a regular file
    EXPECT_FALSE(AppIcons::image("rel-1"));  // not an absolute path
}

TEST(AppIcons, UnregisteredKeyIsAGreyLetteredTile) {
    KitTestApp::ensure();
    AppIconFace face = appIconFace("zebra-unknown");
    EXPECT_FALSE(face.image);
    // With no row to give a name, the letter comes from the key itself, in upper case, while the
    // help text keeps the key as written.
    EXPECT_EQ(face.letter.toStdString(), "Z");
    EXPECT_EQ(face.help.toStdString(), "zebra-unknown");
    EXPECT_NEAR(face.tile.alphaF(), 0.35, 0.005);

    AppIcons::registerRows({row("web-1", "web", "émile: Notes", "https://example.invalid/icon.png")});
    AppIconFace web = appIconFace("web-1");
    EXPECT_EQ(web.letter.toStdString(), "É");
    // A web address is not treated as a file path: it is handed on in remote, and the face still
    // has the letter of the app's name to show.
    EXPECT_EQ(web.remote, "https://example.invalid/icon.png");
}

// The lettered tile of an app without a picture: its letter reads in both
// appearances, whatever script the name is in.
TEST(AppIcons, LetteredTilesReadInBothAppearances) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        QString letter;
    };
    // The last name begins with a plain e followed by a combining accent, two code points that a
    // reader sees as one character, so the letter must carry both. The Chinese and Arabic letters
    // have no upper case and stay as they are.
    const Case cases[] = {{"Sky Notes", "S"}, {"写真メモ", "写"}, {"مرحبا", "م"}, {"e\u0301mile", "E\u0301"}};
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const Theme& theme = Theme::of(appearance);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (theme.dark ? " dark" : " light"));
            const AppIconFace face = letteredFace(QString::fromUtf8(c.name));
            EXPECT_EQ(face.letter, c.letter);
            EXPECT_FALSE(face.image);
            QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
            // The tile is translucent, so the window's background has to lie under it first;
            // otherwise the contrast would not be the one seen on screen.
            image.fill(theme.windowBackground);
            QPainter painter(&image);
            paintAppIcon(painter, QRectF(0, 0, 64, 64), face, theme);
            // Painting must be finished before the image is read.
            painter.end();
            // Large bold text: at least 3 to 1 against its tile, measured beside the letter.
            EXPECT_GE(KitTestApp::strongestInk(image, QRect(12, 12, 40, 40), QPoint(6, 32)), 3.0);
        }
    }
}

TEST(RemoteImage, OnlyHttpsOrLoopbackHttp) {
    KitTestApp::ensure();
    struct Case {
        const char* url;
        bool allowed;
    };
    // The exception for loopback holds with a port in the address. Text that is no address at all
    // is simply refused, without an error.
    const Case cases[] = {{"https://is1.example/icon.png", true},
                          {"http://is1.example/icon.png", false},
                          {"http://127.0.0.1:8080/i.png", true},
                          {"file:///etc/passwd", false},
                          {"not a url", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(RemoteImage::allowed(c.url), c.allowed);
    }
}

// A PNG of random pixels, which does not compress: about 4 bytes a pixel.
std::string noisyPng(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    // The fixed seed gives the same pixels in each run, so the size of the file does not vary
    // between runs.
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixel(x, y, random.generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(RemoteImage, FetchKeepsOnlyWholePicturesUnderTheCap) {
    KitTestApp::ensure();
    Fakes::FakeImageHost host;
    // At 4 bytes a pixel the small picture has about 1 KB (16 × 16 × 4) and the large one about
    // 4.8 million bytes (1100 × 1100 × 4). The assertion below makes sure that the large one
    // really is over the cap.
    const std::string small = noisyPng(16), large = noisyPng(1100);
    ASSERT_GT(large.size(), RemoteImage::kMaxBytes);
    host.serve("/small.png", {200, small});
    host.serve("/large.png", {200, large});
    // The body is a good picture, the same one that is accepted from /small.png, so only the
    // status can rule it out.
    host.serve("/gone.png", {404, small});
    // Here the status is fine and the body small; it fails because it does not decode as a
    // picture.
    host.serve("/page.png", {200, "<html>not a picture</html>", "text/html"});
    // A few kilobytes that claim 100 MB of pixels once decoded.
    QImage vast(5000, 5000, QImage::Format_ARGB32);
    vast.fill(Qt::white);
    QByteArray vastBytes;
    QBuffer vastBuffer(&vastBytes);
    vastBuffer.open(QIODevice::WriteOnly);
    vast.save(&vastBuffer, "PNG");
    // Over the byte cap this file would be refused for the same reason as large.png, and the limit
    // on the decoded size (5000 × 5000 × 4 bytes) would go untested.
    ASSERT_LT(std::size_t(vastBytes.size()), RemoteImage::kMaxBytes);
    host.serve("/vast.png", {200, vastBytes.toStdString()});
    struct Case {
        std::string url;
        int side;  // 0: no image
    };
    // The last two have no reply set: a path the host was never given, and another host over plain
    // http, which the address rule refuses.
    const Case cases[] = {
        {host.url("/small.png"), 16},
        {host.url("/large.png"), 0},
        {host.url("/gone.png"), 0},
        {host.url("/page.png"), 0},
        {host.url("/vast.png"), 0},
        {host.url("/missing.png"), 0},
        {"http://example.invalid/small.png", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<QImage> image = RemoteImage::fetch(c.url);
        // A mismatch ends the test here, the remaining cases included.
        ASSERT_EQ(image.has_value(), c.side > 0);
        if (image) EXPECT_EQ(image->width(), c.side);
    }
}

}  // namespace
