#pragma once
// What the kit's table cells keep between frames: a table repaints the same
// short texts and small shapes in every frame. A text keeps its laid-out line
// and is drawn exactly as QPainter::drawText draws one line; a shape keeps an
// image of itself for its place within a device pixel and is laid where a
// fresh paint would land, so a kept paint and a fresh one give the same
// pixels. Both are bounded and keyed by all their result depends on (text,
// font, size, colours, scale), so a change of theme, font, device pixel ratio
// or data finds new entries and the old ones age out.

#include <functional>

#include <QByteArray>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace PaintCache {

// As painter.drawText(rect, flags, text) with the painter's font and pen, for
// one line: `flags` holds alignment and Qt::TextSingleLine only.
void drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text);
// QFontMetricsF(font).horizontalAdvance(text).
double advance(const QFont& font, const QString& text);
// QFontMetricsF(font).elidedText(text, Qt::ElideRight, width).
QString elided(const QFont& font, const QString& text, double width);

// `paint(painter, rect)` through an image kept under `key` plus the
// rectangle's size and place within a device pixel. `key` names all else
// the drawing depends on (its colours, its data); `reach` is how far it may
// draw beyond `rect`. `paint` makes one fill or one stroke in a plain colour
// and sets no clip: an image of several would blend them with each other
// before they meet the background, which can differ by a shade. A painter
// that is see-through, turned or not raster paints fresh.
void drawShape(QPainter& painter, const QRectF& rect, double reach, const QByteArray& key,
               const std::function<void(QPainter&, const QRectF&)>& paint);

// Off: everything is painted fresh, for comparing the two.
void setEnabled(bool enabled);
bool enabled();
// Forgets every kept text and shape.
void clear();

}  // namespace PaintCache
