/*
 * Paints a flat square push button by hand: one glyph in the theme's secondary colour, centred in
 * a fixed box, and a focus ring when one is due.
 */
#include "ui/kit/SymbolButton.h"

#include <QPainter>

#include "ui/kit/ActionButton.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"

SymbolButton::SymbolButton(std::string symbol, double glyph, int box, const QString& accessibleName, QWidget* parent)
    : QPushButton(parent), symbol_(std::move(symbol)), glyph_(glyph), box_(box) {
    setFlat(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleName);
    setFixedSize(box, box);
    ButtonKeys::pressOnReturn(this);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QColor ink = theme.secondary;
    // The pressed state is tested first, so it decides the strength whenever it is set.
    if (isDown() || !isEnabled()) ink = faded(ink, isDown() ? 0.7 : 0.45);
    const QRectF frame(rect());
    // A glyph of 14 in a box of 28 starts at (7, 7).
    const QRectF mark(frame.center().x() - glyph_ / 2, frame.center().y() - glyph_ / 2, glyph_, glyph_);
    paintSymbol(painter, mark, symbol_, ink);
    if (showsFocusRing(this)) paintFocusRing(painter, frame, box_ / 2.0 - 1, theme);
}
