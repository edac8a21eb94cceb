/*
 * Paints a one-line push button by hand from the theme, with the role choosing fill, ink and ring
 * at paint time. The constructor fixes font, focus policy and key handling, and a later change of
 * role needs just a repaint because the size hint doesn't depend on it. Painting runs frame, text,
 * ring, and the disabled opacity is lifted before the ring.
 */
#include "ui/kit/TextButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/ActionButton.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/Theme.h"

TextButton::TextButton(const QString& title, Role role, QWidget* parent) : QPushButton(title, parent), role_(role) {
    setFont(Theme::asBody());
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    ButtonKeys::pressOnReturn(this);
}

void TextButton::setRole(Role role) {
    if (role_ == role) return;
    role_ = role;
    update();
}

QSize TextButton::sizeHint() const {
    // A text advance of 60 gives a width of 88; one of 30 gives 58, which is raised to 72 so short
    // titles keep a usable target.
    const int advance = QFontMetrics(font()).horizontalAdvance(text());
    return {std::max(advance + 28, 72), kHeight};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    if (!isEnabled()) painter.setOpacity(0.45);
    QColor ink = role_ == Role::destructive ? theme.bad : theme.primary;
    if (role_ == Role::prominent) {
        painter.fillPath(shape, isDown() ? theme.accent.darker(115) : theme.accent);
        ink = Qt::white;
    } else {
        paintButtonFrame(painter, QRectF(rect()), ActionButton::Look::plain, isDown(), true, theme);
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    painter.setOpacity(1);
    if (!hasFocus()) return;
    // An accent ring would vanish on the accent fill, so a prominent button gets a translucent
    // white ring drawn inside its edge.
    if (role_ != Role::prominent) return paintFocusRing(painter, QRectF(rect()), 5, theme);
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    painter.setPen(QPen(QColor(255, 255, 255, 170), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}
