/*
 * Turns the path texts of a pictogram table into painted layers, widgets, images and icons. The
 * texts are parsed once into grid-unit outlines; a draw fits those into its square and paints them
 * from back to front. The widget and the off-screen image both go through paintBrandIcon, and a
 * QIcon is assembled from two such images. The parsed outlines and the image cache are shared by
 * the whole process: the first is built on first use, the second is guarded by a mutex. Lookups
 * use the enum value as the row index, so the enum and the table must keep the same order.
 */
#include "ui/kit/BrandIcon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTransform>

namespace BrandIcons {
// A const at namespace scope is private to its source file by default, so the definition of the
// table needs external linkage too.
extern const std::array<BrandIconRow, kCount> kRows;
}

namespace {

// There is no bounds check: a new enum case needs its row at the same position and a higher
// kCount.
const BrandIconRow& rowOf(BrandIcon icon) { return BrandIcons::kRows[std::size_t(icon)]; }

// A whole token as a finite number; anything else reads as 0.
double numberOf(QStringView token) {
    std::string text = token.toUtf8().toStdString();
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts a minus sign but no plus, so a leading plus is stepped over. It also
    // ignores the locale, so the decimal sign is a point everywhere.
    if (begin != end && *begin == '+') ++begin;
    double value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    // "12px" stops before the end, "1e999" is out of range, and "inf" parses but is not finite;
    // all three give 0.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return 0;
    return value;
}

struct ImageKey {
    BrandIcon icon;
    double size;
    BrandIconStyle style;
    double pixelRatio;
    Appearance appearance;
    // A new field must join both ties, or images that differ in it would share one cache entry.
    // Both doubles are made finite before a key is built, since a NaN would break the ordering the
    // map relies on.
    bool operator<(const ImageKey& other) const {
        return std::tie(icon, size, style, pixelRatio, appearance) <
               std::tie(other.icon, other.size, other.style, other.pixelRatio, other.appearance);
    }
};

// Plenty for every size a screen asks for; a runaway caller only clears it.
constexpr std::size_t kImageCacheLimit = 512;

QPen strokePen(const QBrush& brush, double width, Qt::PenCapStyle cap) {
    QPen pen(brush, width, Qt::SolidLine, cap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

QPen dashedPen(const QBrush& brush, double size) {
    double width = BrandIcons::lineWidth(size);
    QPen pen = strokePen(brush, width, Qt::RoundCap);
    auto pattern = BrandIcons::dashPattern(size);
    // Qt measures dashes in line widths.
    pen.setDashPattern({pattern[0] / width, pattern[1] / width});
    pen.setDashOffset(0);
    return pen;
}

void strokeLayer(QPainter& painter, const QPainterPath& path, const QPen& pen) {
    if (path.isEmpty()) return;
    painter.strokePath(path, pen);
}

void fillLayer(QPainter& painter, const QPainterPath& path, const QBrush& brush) {
    if (path.isEmpty()) return;
    painter.fillPath(path, brush);
}

}  // namespace

QPainterPath BrandIconPath::parse(QStringView d) {
    QPainterPath path;
    std::vector<QStringView> tokens;
    for (QStringView token : d.split(u' ', Qt::SkipEmptyParts)) tokens.push_back(token);

    std::size_t i = 0;
    // Takes a token and moves on without a bounds check; the arity test in the loop has to come
    // first.
    auto number = [&tokens, &i]() { return numberOf(tokens[i++]); };
    while (i < tokens.size()) {
        QStringView command = tokens[i];
        std::size_t arity = command == u"M" || command == u"L" ? 2 : command == u"C" ? 6 : 0;
        // Stopping keeps what was read so far. A command letter is not implied for further pairs,
        // so "L 1 2 3 4" draws one line and ends at "3".
        if (command != u"M" && command != u"L" && command != u"C" && command != u"Z") break;
        // A command whose numbers run past the end of the text is dropped.
        if (i + 1 + arity > tokens.size()) break;
        ++i;
        if (command == u"Z") {
            path.closeSubpath();
        } else if (command == u"M") {
            // The numbers go into variables first because declarators are evaluated left to right,
            // while the order of function arguments is unspecified and could swap x and y.
            double x = number(), y = number();
            path.moveTo(x, y);
        } else if (command == u"L") {
            double x = number(), y = number();
            path.lineTo(x, y);
        } else {
            double x1 = number(), y1 = number(), x2 = number(), y2 = number(), x = number(), y = number();
            path.cubicTo(x1, y1, x2, y2, x, y);
        }
    }
    // Areas fill by the non-zero rule, so overlapping sub-paths stay filled.
    // (Set only on a path with elements: setting it adds a move to the origin.)
    if (path.elementCount() > 0) path.setFillRule(Qt::WindingFill);
    return path;
}

QPainterPath BrandIconPath::fit(const QPainterPath& grid, const QRectF& rect) {
    double s = std::min(rect.width(), rect.height()) / 24.0;
    QTransform transform;
    // QTransform applies the later call to the points first, so they are scaled and then moved in
    // target units. For a rect of 48 by 30 the scale is 1.25 and the left margin 9.
    transform.translate(rect.left() + (rect.width() - 24 * s) * 0.5, rect.top() + (rect.height() - 24 * s) * 0.5);
    transform.scale(s, s);
    return transform.map(grid);
}

namespace BrandIcons {

const std::array<BrandIcon, kCount>& allCases() {
    // Filled on the first call rather than at start-up, so it does not depend on the order in
    // which source files are initialised.
    static const std::array<BrandIcon, kCount> cases = [] {
        std::array<BrandIcon, kCount> result{};
        for (int i = 0; i < kCount; ++i) result[std::size_t(i)] = kRows[std::size_t(i)].icon;
        return result;
    }();
    return cases;
}

QString rawValue(BrandIcon icon) { return QString::fromLatin1(rowOf(icon).rawValue); }

std::optional<BrandIcon> fromRawValue(QStringView text) {
    for (const BrandIconRow& row : kRows) {
        if (text == QLatin1StringView(row.rawValue)) return row.icon;
    }
    return std::nullopt;
}

// Labels are read as UTF-8, unlike the raw values and path texts, which must stay within Latin-1.
QString label(BrandIcon icon) { return QString::fromUtf8(rowOf(icon).label); }

BrandIconGeometry geometry(BrandIcon icon) {
    // The texts become views into the table without a copy. An absent layer must be an empty text,
    // as a string_view cannot be built from a null pointer.
    const BrandIconRow& row = rowOf(icon);
    return {row.strokes, row.dashed, row.glass, row.signal, row.signalStrokes, row.tint};
}

// Parsed once for all pictograms, rather than on every draw.
const Layers& layers(BrandIcon icon) {
    // The first call parses the whole table, and the language lets just one thread do so. The
    // returned reference stays valid until the program exits.
    static const std::array<Layers, kCount> parsed = [] {
        std::array<Layers, kCount> result;
        for (std::size_t i = 0; i < result.size(); ++i) {
            const BrandIconRow& row = kRows[i];
            auto read = [](const char* text) { return BrandIconPath::parse(QString::fromLatin1(text)); };
            result[i] = {read(row.strokes), read(row.dashed), read(row.glass), read(row.signal),
                         read(row.signalStrokes)};
        }
        return result;
    }();
    return parsed[std::size_t(icon)];
}

// The minimum applies below a size of about 16.5: size 16 would give 1.17 and gets 1.2, while 48
// gives 3.5.
double lineWidth(double size) { return std::max(1.2, 1.75 * size / 24.0); }

std::array<double, 2> dashPattern(double size) { return {1.2 * size / 24.0, 3.4 * size / 24.0}; }

double glassLineWidth(double size) { return std::max(0.75, size / 24.0); }

}  // namespace BrandIcons

void paintBrandIcon(QPainter& painter, const QRectF& square, BrandIcon icon, BrandIconStyle style, const Theme& theme,
                    QColor templateInk) {
    double size = std::min(square.width(), square.height());
    // Written as a negation so that a NaN size returns here too, along with zero and negative
    // ones.
    if (!(size > 0)) return;
    QRectF box(square.center().x() - size / 2, square.center().y() - size / 2, size, size);
    const BrandIcons::Layers& grid = BrandIcons::layers(icon);
    // The outlines are scaled, not the painter; otherwise the pen widths, already worked out for
    // this size, would be scaled a second time.
    auto fitted = [&box](const QPainterPath& path) { return BrandIconPath::fit(path, box); };
    QPainterPath strokes = fitted(grid.strokes), dashed = fitted(grid.dashed), glass = fitted(grid.glass),
                 signal = fitted(grid.signal), signalStrokes = fitted(grid.signalStrokes);
    double width = BrandIcons::lineWidth(size);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (style == BrandIconStyle::color) {
        QBrush ink;
        QBrush accent;
        switch (BrandIcons::geometry(icon).tint) {
        case BrandIconGeometry::Tint::brand:
            // The gradient is made for the whole box, so solid and dashed strokes share one run of
            // colour.
            ink = QBrush(Theme::brandGradient(box));
            accent = QColor::fromRgb(Theme::signal);
            break;
        case BrandIconGeometry::Tint::good:
            ink = accent = theme.good;
            break;
        case BrandIconGeometry::Tint::bad:
            ink = accent = theme.bad;
            break;
        }
        // Layers cover the ones painted before them, so the glass goes first and the filled signal
        // last.
        fillLayer(painter, glass, faded(QColor::fromRgb(Theme::glass), 0.35));
        strokeLayer(painter, glass,
                    strokePen(QColor::fromRgb(Theme::signal), BrandIcons::glassLineWidth(size), Qt::FlatCap));
        strokeLayer(painter, strokes, strokePen(ink, width, Qt::RoundCap));
        strokeLayer(painter, dashed, dashedPen(ink, size));
        strokeLayer(painter, signalStrokes, strokePen(accent, width, Qt::RoundCap));
        fillLayer(painter, signal, accent);
    } else {
        QColor primary = templateInk.isValid() ? templateInk : theme.primary;
        QColor secondary = faded(primary, 0.5);
        QColor tertiary = faded(primary, 0.25);
        // The glass has no outline in this style. Signal strokes are set apart by the fainter
        // shade, while the filled signal keeps the full ink.
        fillLayer(painter, glass, faded(tertiary, 0.7));
        strokeLayer(painter, strokes, strokePen(primary, width, Qt::RoundCap));
        strokeLayer(painter, dashed, dashedPen(primary, size));
        strokeLayer(painter, signalStrokes, strokePen(secondary, width, Qt::RoundCap));
        fillLayer(painter, signal, primary);
    }
    painter.restore();
}

QImage brandIconImage(BrandIcon icon, double size, BrandIconStyle style, double pixelRatio, Appearance appearance) {
    // The resolved ratio goes into the key, so a call without one on a 2x screen shares its entry
    // with a call that asks for 2.
    if (!(pixelRatio > 0) || !std::isfinite(pixelRatio)) {
        // The cast gives null without an application and with a console-only one; neither has a
        // screen to ask.
        QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                         : nullptr;
        pixelRatio = screen ? screen->devicePixelRatio() : 2.0;
    }
    if (!std::isfinite(size) || size < 0) size = 0;

    static std::mutex mutex;
    static std::map<ImageKey, QImage> cache;
    ImageKey key{icon, size, style, pixelRatio, appearance};
    {
        // The lock is released before painting, so a slow drawing does not hold up other threads.
        // Two threads may then draw the same image; emplace keeps the first, and each returns its
        // own.
        std::lock_guard lock(mutex);
        if (auto found = cache.find(key); found != cache.end()) return found->second;
    }

    // Rounded up so that a partial pixel at the edge is kept: 17 points at 1.5 need 26 pixels.
    int side = int(std::ceil(size * pixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        // Must precede the painter, which then works in points; that is why the rect below uses
        // `size` and not `side`.
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintBrandIcon(painter, QRectF(0, 0, size, size), icon, style, Theme::of(appearance), QColor(Qt::black));
    } else {
        // Tries again at one pixel per point, which needs less memory at ratios above 1 and still
        // measures `size` points.
        int points = int(std::ceil(size));
        image = QImage(points, points, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    image.setText(BrandIcons::kLabelKey, BrandIcons::label(icon));
    image.setText(BrandIcons::kTemplateKey, style == BrandIconStyle::templateStyle ? "true" : "false");

    std::lock_guard lock(mutex);
    // Clears everything rather than choosing an entry to drop. Images already handed out stay
    // valid, because QImage shares its pixels by reference count.
    if (cache.size() >= kImageCacheLimit) cache.clear();
    cache.emplace(key, image);
    return image;
}

QIcon brandIconQIcon(BrandIcon icon, double size, BrandIconStyle style, Appearance appearance) {
    QIcon result;
    // Fixed ratios keep the icon independent of the screen present when it is made.
    for (double ratio : {1.0, 2.0}) result.addPixmap(QPixmap::fromImage(brandIconImage(icon, size, style, ratio, appearance)));
    result.setIsMask(style == BrandIconStyle::templateStyle);
    return result;
}

BrandIconView::BrandIconView(BrandIcon icon, double size, BrandIconStyle style, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), style_(style) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(BrandIcons::label(icon_));
}

void BrandIconView::setIcon(BrandIcon icon) {
    icon_ = icon;
    // The accessible name must follow the icon. The size hint does not depend on it, so a repaint
    // is enough.
    setAccessibleName(BrandIcons::label(icon_));
    update();
}

void BrandIconView::setIconSize(double size) {
    size_ = size;
    // The size policy is fixed, so the layout gives the new size only after it is told to read the
    // hint again.
    updateGeometry();
    update();
}

void BrandIconView::setIconStyle(BrandIconStyle style) {
    style_ = style;
    update();
}

void BrandIconView::setTemplateInk(const QColor& ink) {
    templateInk_ = ink;
    update();
}

QSize BrandIconView::sizeHint() const {
    int side = int(std::ceil(std::max(0.0, size_)));
    return {side, side};
}

void BrandIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRectF area = rect();
    // The square keeps the exact fractional size, centred in the rounded-up widget. A size of zero
    // or less draws nothing.
    QRectF square(area.center().x() - size_ / 2, area.center().y() - size_ / 2, size_, size_);
    paintBrandIcon(painter, square, icon_, style_, Theme::of(this), templateInk_);
}
