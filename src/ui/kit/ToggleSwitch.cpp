/*
 * Draws a titled switch as one row, while QAbstractButton supplies the click handling and the
 * checked state. track() pins the capsule to the right end, and the title, the switch and the
 * focus ring are all placed from it, so they move together when the row is resized.
 */
#include "ui/kit/ToggleSwitch.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/ActionButton.h"
#include "ui/kit/Theme.h"

void paintSwitch(QPainter& painter, const QRectF& track, bool on, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? theme.accent : faded(theme.primary, theme.dark ? 0.25 : 0.12));
    painter.drawRoundedRect(track, radius, radius);
    // A track 18 high gives a knob of 14 with a gap of 2 around it. On a width of 32 it starts at
    // 2 when off and at 16 when on.
    const double knob = track.height() - 4;
    const QRectF circle(on ? track.right() - 2 - knob : track.left() + 2, track.top() + 2, knob, knob);
    // The shadow goes down first and half a unit lower, so only a thin sliver shows beneath the
    // knob.
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(circle.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    painter.restore();
}

ToggleSwitch::ToggleSwitch(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    // Without this a click would not flip the checked state that paintEvent reads.
    setCheckable(true);
    setFont(Theme::asBody());
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
}

QRectF ToggleSwitch::track() const {
    return {width() - kTrackWidth - 2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight};
}

QSize ToggleSwitch::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text()) + 16 + int(kTrackWidth) + 4, 24};
}

// Counts the switch but not the title, so a layout may squeeze the row and paintEvent then elides
// the text.
QSize ToggleSwitch::minimumSizeHint() const { return {int(kTrackWidth) + 4, 24}; }

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Theme& theme = Theme::of(this);
    // Set before both parts, because paintSwitch leaves opacity alone and so inherits it.
    if (!isEnabled()) painter.setOpacity(0.45);
    painter.setPen(theme.primary);
    painter.setFont(font());
    const QRectF label(0, 0, track().left() - 12, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(label.width())));
    paintSwitch(painter, track(), isChecked(), theme);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, track().adjusted(-3, -3, 3, 3), kTrackHeight / 2 + 2, theme);
    }
}
