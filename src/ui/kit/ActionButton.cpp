/*
 * Draws the kit's push buttons entirely by hand, along with the frame and focus ring helpers that
 * other controls can call. A button's look and size choose its font, padding and colours, and the
 * same font and padding feed both the size hint and the painting, so the two must change together.
 * Setters that alter what is drawn ask the layout for a new size and then repaint. Painting runs
 * from the frame through the chevron and symbol to the texts, with the focus ring last so that
 * nothing covers it.
 */
#include "ui/kit/ActionButton.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/ButtonKeys.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/Symbol.h"

namespace {

constexpr double kRadius = 6;
constexpr double kChevron = 8;
constexpr double kSymbol = 10;

}  // namespace

void paintButtonFrame(QPainter& painter, const QRectF& rect, ActionButton::Look look, bool down, bool enabled,
                      const Theme& theme) {
    if (!ActionButton::framed(look)) return;
    // Half the height turns the ends into semicircles, which makes the chip a capsule.
    const double radius = look == ActionButton::Look::chip ? rect.height() / 2 : kRadius;
    QPainterPath outline;
    // The 0.5 wide stroke is centred on the outline, so an inset of 0.25 keeps its outer half
    // inside the rectangle.
    outline.addRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    // A disabled accent button falls through to the plain card below, and paintEvent picks grey
    // ink to match.
    if (look == ActionButton::Look::accent && enabled) {
        QColor fill = theme.accent;
        if (down) fill.setAlphaF(0.8);
        painter.fillPath(outline, fill);
        return;
    }
    painter.fillPath(outline, ChromeButton::background(theme, down && enabled));
    painter.setPen(QPen(theme.cardStroke, 0.5));
    painter.drawPath(outline);
}

// The pen and the empty brush stay set on the painter afterwards, unlike in the accent variant,
// which restores them.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, const Theme& theme) {
    QPainterPath ring;
    ring.addRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.setPen(QPen(theme.accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}

void paintFocusRingOnAccent(QPainter& painter, const QRectF& rect, double radius) {
    painter.save();
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    // The corner radius shrinks along with the inset and stops at zero, since a small radius would
    // otherwise go negative.
    painter.drawRoundedRect(rect.adjusted(2.5, 2.5, -2.5, -2.5), std::max(0.0, radius - 2), std::max(0.0, radius - 2));
    painter.restore();
}

bool showsFocusRing(const QWidget* widget) {
    // Qt sets this attribute on the window when focus moves by keyboard, so a button focused by a
    // mouse click shows no ring.
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

ActionButton::ActionButton(const QString& title, Look look, bool small, QWidget* parent)
    : QPushButton(title, parent), look_(look), small_(small) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(labelFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ButtonKeys::pressOnReturn(this);
}

void ActionButton::setLook(Look look) {
    if (look_ == look) return;
    look_ = look;
    // The accent look is semibold and the hint look uses another font, so a new look can change
    // the width the button needs.
    setFont(labelFont());
    updateGeometry();
    update();
}

void ActionButton::setTrailing(const QString& text) {
    trailing_ = text;
    updateGeometry();
    update();
}

void ActionButton::setLeadingSymbol(std::string name) {
    leading_ = std::move(name);
    updateGeometry();
    update();
}

QFont ActionButton::labelFont() const {
    if (look_ == Look::hint) return Theme::asMicro();
    QFont font = small_ ? Theme::asCaption() : Theme::asBody();
    if (look_ == Look::accent) font.setWeight(QFont::DemiBold);
    return font;
}

double ActionButton::padding() const {
    if (!framed(look_)) return 2;
    return small_ ? 10 : 12;
}

// Adds up the same parts and gaps that paintEvent lays out. A small framed button with a 40 wide
// title and a menu needs 40 + 6 + 8 + 2 * 10 = 74 by 22.
QSize ActionButton::sizeHint() const {
    QFontMetricsF metrics(labelFont());
    double width = metrics.horizontalAdvance(text());
    if (!trailing_.isEmpty()) width += 6 + metrics.horizontalAdvance(trailing_);
    if (menu()) width += 6 + kChevron;
    if (!leading_.empty()) width += kSymbol + 6;
    return QSize(static_cast<int>(std::ceil(width + 2 * padding())), small_ ? 22 : 28);
}

void ActionButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    const bool enabled = isEnabled();
    paintButtonFrame(painter, frame, look_, isDown(), enabled, theme);

    QColor ink = theme.primary;
    if (look_ == Look::accent) ink = enabled ? QColor(Qt::white) : faded(theme.secondary, 0.6);
    else if (look_ == Look::link) ink = theme.accentText;
    else if (look_ == Look::quiet) ink = theme.secondary;
    else if (look_ == Look::hint) ink = faded(theme.secondary, 0.7);
    // The disabled accent ink was already faded above; fading it again would make it too faint.
    if (!enabled && look_ != Look::accent) ink = faded(ink, 0.45);
    if (!framed(look_) && isDown()) ink = faded(ink, 0.7);

    QRectF text = frame.adjusted(padding(), 0, -padding(), 0);
    // A lone title centres in a button made wider than it; anything beside it lines up from the left.
    const bool alone = trailing_.isEmpty() && !menu() && leading_.empty();
    const Qt::Alignment alignment = (alone ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    // The chevron takes its space from the right and the symbol from the left before the title is
    // drawn, so the title is elided to what remains between them.
    if (menu()) {
        QRectF chevron(text.right() - kChevron, frame.center().y() - kChevron / 2, kChevron, kChevron);
        paintSymbol(painter, chevron, "chevron.down", faded(ink, 0.8));
        text.setRight(chevron.left() - 6);
    }
    const QFont font = labelFont();
    QFontMetricsF metrics(font);
    if (!leading_.empty()) {
        QRectF symbol(text.left(), frame.center().y() - kSymbol / 2, kSymbol, kSymbol);
        paintSymbol(painter, symbol, leading_, ink);
        text.setLeft(symbol.right() + 6);
    }
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(text, alignment, metrics.elidedText(this->text(), Qt::ElideRight, text.width()));
    if (!trailing_.isEmpty()) {
        painter.setOpacity(0.75);
        painter.drawText(text.adjusted(metrics.horizontalAdvance(this->text()) + 6, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, trailing_);
        painter.setOpacity(1);
    }
    // One less than the frame's radius, because the ring sits one pixel further in: a 28 high chip
    // has 14 at the frame and 13 at the ring.
    const double ring = look_ == Look::chip ? frame.height() / 2 - 1 : kRadius - 1;
    if (showsFocusRing(this) && look_ == Look::accent && enabled) paintFocusRingOnAccent(painter, frame, ring);
    else if (showsFocusRing(this)) paintFocusRing(painter, frame, ring, theme);
}
