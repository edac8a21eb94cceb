#include "ui/kit/PaintCache.h"

#include <cmath>

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

namespace {

constexpr int kTexts = 4096;
constexpr int kShapeBytes = 16 << 20;
constexpr int kLargestShape = 512 * 512;

thread_local bool on = true;

struct TextKey {
    QString text;
    QFont font;
    int direction = 0;
    int dpi = 0;        // a font in points takes its size from the device
    double width = -1;  // only for elided texts
    bool operator==(const TextKey&) const = default;
};

size_t qHash(const TextKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.direction, key.dpi, key.width);
}

// One line laid out as QPainter::drawText lays it out.
struct LaidText {
    QTextLayout layout;
    double width = 0;    // the text's natural width, for its bounds
    double height = 0;
    double advance = 0;  // for alignment
};

// Laid-out lines, advances and elided texts, each in a cache of its own.
// Each thread keeps its own: a laid-out text is not drawn from two threads.
template <typename T>
QCache<TextKey, T>& texts() {
    thread_local QCache<TextKey, T> cache(kTexts);
    return cache;
}
QCache<TextKey, LaidText>& laidTexts() { return texts<LaidText>(); }
QCache<TextKey, double>& advances() { return texts<double>(); }
QCache<TextKey, QString>& elidedTexts() { return texts<QString>(); }
QCache<QByteArray, QImage>& shapes() {
    thread_local QCache<QByteArray, QImage> cache(kShapeBytes);
    return cache;
}

// Texts that drawText changes before laying out (line breaks, tabs, length
// variants), spaces at the ends that right alignment measures apart, and
// decorated fonts are drawn by drawText itself.
bool plainLine(const QString& text, const QFont& font) {
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return false;
    if (font.underline() || font.overline() || font.strikeOut()) return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x9c || c == QChar::LineSeparator) return false;
    return true;
}

const LaidText& laidOut(const QString& text, const QFont& font, Qt::LayoutDirection direction, int dpi) {
    TextKey key{text, font, int(direction), dpi};
    if (LaidText* found = laidTexts().object(key)) return *found;
    auto* laid = new LaidText;
    laid->layout.setText(text);
    laid->layout.setFont(font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    laid->layout.setTextOption(option);
    laid->layout.setCacheEnabled(true);
    laid->layout.beginLayout();
    QTextLine line = laid->layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    laid->layout.endLayout();
    laid->width = line.naturalTextWidth();
    // The line's own height, before QTextLine::height() rounds it up.
    laid->height = line.ascent() + line.descent();
    laid->advance = line.horizontalAdvance();
    laidTexts().insert(key, laid);
    return *laidTexts().object(key);
}

void appendNumbers(QByteArray& key, std::initializer_list<double> numbers) {
    for (double n : numbers) key.append(reinterpret_cast<const char*>(&n), sizeof n);
}

}  // namespace

namespace PaintCache {

void drawText(QPainter& painter, const QRectF& r, int flags, const QString& text) {
    constexpr int kOneLine = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom |
                             Qt::AlignVCenter | Qt::AlignAbsolute | Qt::TextSingleLine | Qt::TextDontClip;
    const QFont& font = painter.font();
    if (!on || (flags & ~kOneLine) || painter.layoutDirection() == Qt::RightToLeft || !plainLine(text, font))
        return painter.drawText(r, flags, text);
    const LaidText& laid =
        laidOut(text, font, painter.layoutDirection(), painter.device() ? painter.device()->logicalDpiY() : 0);
    // The placement Qt's drawText gives one line: the bounds by the natural
    // width, the line by its advance. (The pixel tests hold this to Qt.)
    double yoff = 0;
    if (flags & Qt::AlignBottom) yoff = r.height() - laid.height;
    else if (flags & Qt::AlignVCenter) yoff = (r.height() - laid.height) / 2;
    double boundsX = 0, xoff = 0;
    if (flags & Qt::AlignRight) {
        boundsX = r.width() - laid.width;
        xoff = r.width() - laid.advance;
    } else if (flags & Qt::AlignHCenter) {
        boundsX = (r.width() - laid.width) / 2;
        xoff = (r.width() - laid.advance) / 2;
    }
    const bool clip = !(flags & Qt::TextDontClip) &&
                      !r.contains(QRectF(r.x() + boundsX, r.y() + yoff, laid.width, laid.height));
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    laid.layout.lineAt(0).draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
    if (clip) painter.restore();
}

double advance(const QFont& font, const QString& text) {
    if (!on) return QFontMetricsF(font).horizontalAdvance(text);
    TextKey key{text, font};
    if (double* found = advances().object(key)) return *found;
    double value = QFontMetricsF(font).horizontalAdvance(text);
    advances().insert(key, new double(value));
    return value;
}

QString elided(const QFont& font, const QString& text, double width) {
    if (!on) return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    TextKey key{text, font, 0, 0, width};
    if (QString* found = elidedTexts().object(key)) return *found;
    QString value = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    elidedTexts().insert(key, new QString(value));
    return value;
}

void drawShape(QPainter& painter, const QRectF& rect, double reach, const QByteArray& key,
               const std::function<void(QPainter&, const QRectF&)>& paint) {
    const QTransform device = painter.deviceTransform();
    const bool plain = on && painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
                       painter.opacity() == 1 && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       device.type() <= QTransform::TxScale && device.m11() == device.m22() && device.m11() > 0;
    if (!plain) return paint(painter, rect);
    // The image starts on the device pixel before the rectangle, with room
    // for the reach; its content depends only on where within that pixel the
    // rectangle starts.
    const double scale = device.m11();
    const QPointF origin = device.map(rect.topLeft());
    const double fx = origin.x() - std::floor(origin.x()), fy = origin.y() - std::floor(origin.y());
    const int pad = int(std::ceil(reach * scale));
    const int left = int(std::floor(origin.x())) - pad, top = int(std::floor(origin.y())) - pad;
    const int width = int(std::ceil(fx + rect.width() * scale)) + 2 * pad;
    const int height = int(std::ceil(fy + rect.height() * scale)) + 2 * pad;
    if (width <= 0 || height <= 0 || width * height > kLargestShape) return paint(painter, rect);

    // Laid back with the world transform cleared: what is left (the device's
    // ratio, the widget's offset) must keep device pixels whole.
    painter.save();
    painter.setWorldTransform(QTransform());
    const QTransform base = painter.deviceTransform();
    const bool whole = base.type() <= QTransform::TxScale && base.m11() == base.m22() && base.m11() > 0;
    painter.restore();
    if (!whole) return paint(painter, rect);

    QByteArray full = key;
    appendNumbers(full, {rect.width(), rect.height(), fx, fy, scale, base.m11(), reach, double(painter.renderHints())});
    QImage* image = shapes().object(full);
    if (!image) {
        image = new QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::transparent);
        QPainter shape(image);
        shape.setRenderHints(painter.renderHints());
        shape.setTransform(QTransform(scale, 0, 0, scale, device.dx() - left, device.dy() - top));
        paint(shape, rect);
        shape.end();
        image->setDevicePixelRatio(base.m11());
        shapes().insert(full, image, width * height * 4);
        image = shapes().object(full);
        if (!image) return paint(painter, rect);
    }
    painter.save();
    painter.setWorldTransform(QTransform());
    painter.drawImage(base.inverted().map(QPointF(left, top)), *image);
    painter.restore();
}

void setEnabled(bool enabled) { on = enabled; }
bool enabled() { return on; }

void clear() {
    laidTexts().clear();
    advances().clear();
    elidedTexts().clear();
    shapes().clear();
}

}  // namespace PaintCache
