// The pictogram set: the path language, fitting, line widths and dashes as
// they come out in pixels, layer colours, the table, and the images; plus a
// contact sheet of all pictograms in both styles for a person to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>
#include <vector>

#include <QPainter>
#include <QRegularExpression>

#include "ui/KitTestApp.h"
#include "ui/kit/BrandIcon.h"

namespace {

struct Element {
    QPainterPath::ElementType type;
    double x, y;
};

std::vector<Element> elementsOf(const QPainterPath& path) {
    std::vector<Element> result;
    for (int i = 0; i < path.elementCount(); ++i) {
        auto e = path.elementAt(i);
        result.push_back({e.type, e.x, e.y});
    }
    return result;
}

void expectElements(const QPainterPath& path, const std::vector<Element>& expected) {
    auto actual = elementsOf(path);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9);
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9);
    }
}

constexpr auto kMove = QPainterPath::MoveToElement;
constexpr auto kLine = QPainterPath::LineToElement;
constexpr auto kCurve = QPainterPath::CurveToElement;
constexpr auto kCurveData = QPainterPath::CurveToDataElement;

// The colour of the image at a grid point of a pictogram drawn `size` wide.
QColor colourAt(const QImage& image, double size, double gx, double gy) {
    double scale = size / 24.0 * image.devicePixelRatio();
    return image.pixelColor(int(gx * scale), int(gy * scale));
}

void expectColour(const QColor& actual, const QColor& expected) {
    SCOPED_TRACE(actual.name(QColor::HexArgb).toStdString() + " vs " + expected.name().toStdString());
    EXPECT_GT(actual.alpha(), 240);
    EXPECT_NEAR(actual.red(), expected.red(), 6);
    EXPECT_NEAR(actual.green(), expected.green(), 6);
    EXPECT_NEAR(actual.blue(), expected.blue(), 6);
}

}  // namespace

TEST(BrandIconPath, ReadsTheLanguage) {
    struct Case {
        const char* name;
        QString d;
        std::vector<Element> expected;
    };
    const Case cases[] = {
        {"empty text", "", {}},
        {"moves and lines", "M 1 2 L 3 4.5", {{kMove, 1, 2}, {kLine, 3, 4.5}}},
        {"runs of spaces split like one", "  M  1   2 L 3  4.5  ", {{kMove, 1, 2}, {kLine, 3, 4.5}}},
        {"cubic", "M 0 0 C 1 2 3 4 5 6", {{kMove, 0, 0}, {kCurve, 1, 2}, {kCurveData, 3, 4}, {kCurveData, 5, 6}}},
        {"close returns to the start", "M 2 2 L 6 2 L 6 6 Z", {{kMove, 2, 2}, {kLine, 6, 2}, {kLine, 6, 6}, {kLine, 2, 2}}},
        // "3,5" is one token that is not a number, "L" then serves as y; "10"
        // stands where a command is expected and ends the reading.
        {"comma pair", "M 3,5 L 10 10 L 4 4", {{kMove, 0, 0}}},
        {"bad number reads as 0", "M x 2 L 3 four", {{kMove, 0, 2}, {kLine, 3, 0}}},
        {"unknown command ends the reading", "M 1 2 L 3 4 H 5 L 7 8", {{kMove, 1, 2}, {kLine, 3, 4}}},
        {"lower case is no command", "M 1 2 l 3 4", {{kMove, 1, 2}}},
        {"number where a command belongs", "M 1 2 3 4 L 5 6", {{kMove, 1, 2}}},
        {"numbers running past the end", "M 1 2 L 3", {{kMove, 1, 2}}},
        {"tabs are not separators", "M 1\t2 L 3 4", {{kMove, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 24-unit rectangle at the origin leaves grid units as they are.
        expectElements(BrandIconPath{c.d}.path(QRectF(0, 0, 24, 24)), c.expected);
    }
}

TEST(BrandIconPath, ScalesToTheShortSideAndCentres) {
    struct Case {
        const char* name;
        QRectF rect;
        QPointF origin, far;
    };
    const Case cases[] = {
        // 100 x 48: scale 2, 52 spare units split left and right.
        {"wider than tall", QRectF(10, 20, 100, 48), QPointF(36, 20), QPointF(84, 68)},
        {"taller than wide", QRectF(0, 0, 12, 30), QPointF(0, 9), QPointF(12, 21)},
        {"square", QRectF(5, 5, 48, 48), QPointF(5, 5), QPointF(53, 53)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectElements(BrandIconPath{"M 0 0 L 24 24"}.path(c.rect),
                       {{kMove, c.origin.x(), c.origin.y()}, {kLine, c.far.x(), c.far.y()}});
    }
}

TEST(BrandIcons, TableIsCompleteAndInOrder) {
    const auto& cases = BrandIcons::allCases();
    std::set<QString> rawValues;
    for (int i = 0; i < BrandIcons::kCount; ++i) {
        BrandIcon icon = cases[std::size_t(i)];
        SCOPED_TRACE(BrandIcons::rawValue(icon).toStdString());
        // Lookups index the table by the enumeration's value.
        EXPECT_EQ(int(icon), i);
        EXPECT_EQ(BrandIcons::fromRawValue(BrandIcons::rawValue(icon)), icon);
        EXPECT_FALSE(BrandIcons::label(icon).isEmpty());
        rawValues.insert(BrandIcons::rawValue(icon));
    }
    EXPECT_EQ(rawValues.size(), std::size_t(BrandIcons::kCount));
    EXPECT_EQ(BrandIcons::rawValue(BrandIcon::popGaugeDashed), "pop.gauge.dashed");
    EXPECT_EQ(BrandIcons::label(BrandIcon::emptyWatch), "No apps watched yet");

    for (const char* unknown : {"", "tab.Keywords", "tab.keywords ", "keywords", "tabKeywords"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(BrandIcons::fromRawValue(QString::fromUtf8(unknown)), std::nullopt);
    }
}

TEST(BrandIcons, ArtKeepsItsConventions) {
    // Every token is a command or a number of at most three decimals, so a
    // typo cannot silently cut a layer short; the art stays inside the margin.
    QRegularExpression token(R"(^([MLCZ]|-?\d+(\.\d{1,3})?)$)");
    for (BrandIcon icon : BrandIcons::allCases()) {
        SCOPED_TRACE(BrandIcons::rawValue(icon).toStdString());
        auto g = BrandIcons::geometry(icon);
        for (std::string_view text : {g.strokes, g.dashed, g.glass, g.signal, g.signalStrokes}) {
            QString d = QString::fromLatin1(text.data(), qsizetype(text.size()));
            if (d.isEmpty()) continue;
            for (const QString& part : d.split(' ')) EXPECT_TRUE(token.match(part).hasMatch()) << part.toStdString();
            QRectF bounds = BrandIconPath::parse(d).controlPointRect();
            EXPECT_GE(bounds.left(), 1.9);
            EXPECT_GE(bounds.top(), 1.9);
            EXPECT_LE(bounds.right(), 21.9);
            EXPECT_LE(bounds.bottom(), 21.9);
        }
        EXPECT_FALSE(g.strokes.empty());
    }
}

TEST(BrandIcons, LineWidthsAsDrawn) {
    KitTestApp::ensure();
    // The shaft of the up arrow, stroked in the template ink, measured below
    // the chevron: the summed coverage of one pixel row is the line width.
    struct Case {
        double size, width, glassWidth;
    };
    const Case cases[] = {{12, 1.2, 0.75}, {16, 1.2, 0.75}, {18, 1.3125, 0.75}, {24, 1.75, 1.0}, {48, 3.5, 2.0}};
    const double ratio = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        QImage image = brandIconImage(BrandIcon::rankUp, c.size, BrandIconStyle::templateStyle, ratio);
        int row = int(13.2 * c.size / 24.0 * ratio);
        double coverage = 0;
        for (int x = 0; x < image.width(); ++x) coverage += image.pixelColor(x, row).alphaF();
        EXPECT_NEAR(coverage / ratio, c.width, 0.1);
        EXPECT_DOUBLE_EQ(BrandIcons::glassLineWidth(c.size), c.glassWidth);
    }
}

TEST(BrandIcons, DashesAlongTheGaugeArc) {
    KitTestApp::ensure();
    auto pattern = BrandIcons::dashPattern(24);
    EXPECT_DOUBLE_EQ(pattern[0], 1.2);
    EXPECT_DOUBLE_EQ(pattern[1], 3.4);

    // Walk the centre line of the dashed half circle (centre (12, 16.5),
    // radius 8.5) and count the dashes: a period of 4.6 units over an arc of
    // 26.7 gives six; dashes measured in line widths would give three or four.
    const double ratio = 10;
    QImage image = brandIconImage(BrandIcon::popGaugeDashed, 24, BrandIconStyle::templateStyle, ratio);
    int dashes = 0, onSamples = 0, samples = 0;
    bool on = false;
    for (double a = std::numbers::pi; a <= 2 * std::numbers::pi; a += 0.002) {
        double x = 12 + 8.5 * std::cos(a), y = 16.5 + 8.5 * std::sin(a);
        bool inked = image.pixelColor(int(x * ratio), int(y * ratio)).alpha() > 128;
        if (inked && !on) ++dashes;
        on = inked;
        onSamples += inked;
        ++samples;
    }
    EXPECT_GE(dashes, 5);
    EXPECT_LE(dashes, 7);
    // Round caps lengthen each 1.2 dash by one line width: 2.95 of 4.6 inked.
    EXPECT_NEAR(double(onSamples) / samples, 2.95 / 4.6, 0.1);
}

TEST(BrandIcons, LayersAndInks) {
    KitTestApp::ensure();
    const double size = 48, ratio = 2;
    auto image = [&](BrandIcon icon, Appearance appearance) {
        return brandIconImage(icon, size, BrandIconStyle::color, ratio, appearance);
    };

    // Inside the half disc, clear of every stroke: glass or nothing.
    EXPECT_GT(colourAt(image(BrandIcon::popGauge, Appearance::light), size, 7, 14).alpha(), 20);
    EXPECT_EQ(colourAt(image(BrandIcon::popGaugeDashed, Appearance::light), size, 7, 14).alpha(), 0);
    EXPECT_TRUE(BrandIcons::geometry(BrandIcon::popGaugeDashed).glass.empty());
    EXPECT_EQ(image(BrandIcon::stepPopularity, Appearance::dark), image(BrandIcon::popGauge, Appearance::dark));
    EXPECT_EQ(BrandIcons::label(BrandIcon::stepPopularity), BrandIcons::label(BrandIcon::popGauge));

    struct Case {
        BrandIcon icon;
        Appearance appearance;
        QPointF shaft, dot;
        QColor Theme::*ink;
    };
    const Case cases[] = {
        {BrandIcon::rankUp, Appearance::light, {12, 10}, {12, 18.8}, &Theme::good},
        {BrandIcon::rankUp, Appearance::dark, {12, 10}, {12, 18.8}, &Theme::good},
        {BrandIcon::rankDown, Appearance::light, {12, 14}, {12, 5.2}, &Theme::bad},
        {BrandIcon::rankDown, Appearance::dark, {12, 14}, {12, 5.2}, &Theme::bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BrandIcons::rawValue(c.icon).toStdString() + (c.appearance == Appearance::dark ? " dark" : " light"));
        QImage drawn = image(c.icon, c.appearance);
        QColor expected = Theme::of(c.appearance).*c.ink;
        expectColour(colourAt(drawn, size, c.shaft.x(), c.shaft.y()), expected);
        expectColour(colourAt(drawn, size, c.dot.x(), c.dot.y()), expected);
    }

    // The brand tint: the hub in the signal colour over a gradient needle.
    expectColour(colourAt(image(BrandIcon::popGauge, Appearance::light), size, 12, 16.5), QColor::fromRgb(Theme::signal));
}

TEST(BrandIcons, ImagesCarryLabelAndTemplateFlag) {
    KitTestApp::ensure();
    QImage tab = brandIconImage(BrandIcon::adsSignal, 18, BrandIconStyle::templateStyle, 2);
    EXPECT_EQ(tab.text(BrandIcons::kLabelKey), "Apple Ads");
    EXPECT_EQ(tab.text(BrandIcons::kTemplateKey), "true");
    EXPECT_EQ(tab.size(), QSize(36, 36));
    EXPECT_DOUBLE_EQ(tab.devicePixelRatio(), 2.0);
    // Template art is drawn in black: the megaphone's back edge.
    QColor edge = colourAt(tab, 18, 3, 12);
    EXPECT_GT(edge.alpha(), 200);
    EXPECT_EQ(edge.red() + edge.green() + edge.blue(), 0);

    QImage coloured = brandIconImage(BrandIcon::adsSignal, 18, BrandIconStyle::color, 1);
    EXPECT_EQ(coloured.text(BrandIcons::kTemplateKey), "false");
    EXPECT_EQ(coloured.size(), QSize(18, 18));

    // Without a ratio the primary screen's is used (1 on the off-screen platform).
    QImage screen = brandIconImage(BrandIcon::tabKeywords, 20, BrandIconStyle::color);
    EXPECT_EQ(screen.size(), QSize(20, 20));

    BrandIconView view(BrandIcon::goalRival, 32, BrandIconStyle::color);
    EXPECT_EQ(view.accessibleName(), "Beat a rival");
    EXPECT_EQ(view.sizeHint(), QSize(32, 32));
    view.setIcon(BrandIcon::emptyFilter);
    EXPECT_EQ(view.accessibleName(), "No matches");
}

namespace {

QImage contactSheet(Appearance appearance) {
    const Theme& theme = Theme::of(appearance);
    const int columns = 5, cellWidth = 260, cellHeight = 92;
    const int rows = (BrandIcons::kCount + columns - 1) / columns;
    QImage sheet(columns * cellWidth + 20, rows * cellHeight + 20, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(1);
    sheet.fill(theme.windowBackground);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    int index = 0;
    for (BrandIcon icon : BrandIcons::allCases()) {
        double x = 10 + (index % columns) * cellWidth, y = 10 + (index / columns) * cellHeight;
        double left = x;
        for (BrandIconStyle style : {BrandIconStyle::color, BrandIconStyle::templateStyle}) {
            paintBrandIcon(painter, QRectF(left, y + 12, 24, 24), icon, style, theme);
            paintBrandIcon(painter, QRectF(left + 30, y, 48, 48), icon, style, theme);
            left += 90;
        }
        painter.setPen(theme.secondary);
        painter.setFont(Theme::asMicro());
        painter.drawText(QRectF(x, y + 52, cellWidth - 10, 16), Qt::AlignLeft, BrandIcons::rawValue(icon));
        painter.setPen(theme.primary);
        painter.drawText(QRectF(x, y + 68, cellWidth - 10, 16), Qt::AlignLeft, BrandIcons::label(icon));
        ++index;
    }
    return sheet;
}

}  // namespace

TEST(BrandIcons, ContactSheet) {
    KitTestApp::ensure();
    std::filesystem::create_directories("gallery");
    QImage light = contactSheet(Appearance::light);
    QImage dark = contactSheet(Appearance::dark);
    // Something was drawn beyond the background.
    EXPECT_NE(light.pixelColor(10 + 30 + 24, 10 + 24), Theme::of(Appearance::light).windowBackground);
    ASSERT_TRUE(light.save("gallery/brand-light.png"));
    ASSERT_TRUE(dark.save("gallery/brand-dark.png"));
}
