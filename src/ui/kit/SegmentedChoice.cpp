/*
 * Draws a row of equal segments and tracks which one is chosen. Painting and hit testing both take
 * their rectangles from segment, so a click lands on what is drawn there. User input goes through
 * choose, which emits chosen on a change, while setCurrent changes the state silently, so code can
 * mirror a value without hearing it back.
 */
#include "ui/kit/SegmentedChoice.h"

#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/kit/ActionButton.h"
#include "ui/kit/Theme.h"

SegmentedChoice::SegmentedChoice(QStringList labels, QWidget* parent) : QWidget(parent), labels_(std::move(labels)) {
    setFont(Theme::asCaption());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(labels_.join(QStringLiteral(", ")));
}

void SegmentedChoice::setCurrent(int index) {
    if (index < 0 || index >= labels_.size() || index == current_) return;
    current_ = index;
    update();
}

QRectF SegmentedChoice::segment(int index) const {
    // The half-pixel inset keeps the outline inside the widget. With three labels and a width of
    // 181 the track is 180 wide, so segments are 60 wide and the second starts at 60.5. The floor
    // of 1 avoids dividing by zero when there are no labels.
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double width = all.width() / std::max<qsizetype>(1, labels_.size());
    return QRectF(all.left() + index * width, all.top(), width, all.height());
}

QSize SegmentedChoice::sizeHint() const {
    // Measured in the heavier weight of the chosen label, so the width need not change with the
    // choice. A widest label of 40 among three gives (40 + 20) * 3 = 180.
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    QFontMetricsF metrics(bold);
    double widest = 0;
    for (const QString& label : labels_) widest = std::max(widest, metrics.horizontalAdvance(label));
    return QSize(static_cast<int>(std::ceil((widest + 20) * labels_.size())), 24);
}

void SegmentedChoice::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme.cardStroke, 0.5));
    // The floor of 0.01 keeps the quotient finite when the secondary colour is fully transparent.
    painter.setBrush(faded(theme.secondary, 0.12 / std::max<double>(0.01, theme.secondary.alphaF())));
    painter.drawRoundedRect(all, 6, 6);
    for (int i = 0; i < labels_.size(); ++i) {
        const QRectF cell = segment(i);
        const bool on = i == current_;
        if (on) {
            painter.setPen(QPen(theme.cardStroke, 0.5));
            painter.setBrush(theme.dark ? QColor(0x5A5A5E) : QColor(Qt::white));
            painter.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 5, 5);
        }
        QFont label = font();
        if (on) label.setWeight(QFont::DemiBold);
        painter.setFont(label);
        painter.setPen(isEnabled() ? theme.primary : faded(theme.primary, 0.45));
        painter.drawText(cell, Qt::AlignCenter, labels_[i]);
    }
    if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()), 5, theme);
}

void SegmentedChoice::choose(int index) {
    // The arrow keys pass current_ - 1 or + 1 unchecked; this test makes them stop at the ends
    // without wrapping.
    if (index < 0 || index >= labels_.size()) return;
    const bool changed = index != current_;
    // Stored before the signal, so a slot that asks current() gets the new index.
    current_ = index;
    update();
    if (changed) emit chosen(index);
}

void SegmentedChoice::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < labels_.size(); ++i)
        if (segment(i).contains(event->position())) choose(i);
}

void SegmentedChoice::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) choose(current_ - 1);
    else if (event->key() == Qt::Key_Right) choose(current_ + 1);
    else QWidget::keyPressEvent(event);
}
