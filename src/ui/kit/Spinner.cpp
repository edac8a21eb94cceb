/*
 * Paints a faint full ring with a brighter arc over it and turns the arc by a timer. The timer
 * advances turn_ and asks for a repaint; it is started on show, if the context allows motion, and
 * stopped on hide, so a hidden spinner costs no ticks.
 */
#include "ui/kit/Spinner.h"

#include <QPainter>

#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {
constexpr int kFrameMs = 33;
}

void paintSpinner(QPainter& painter, const QRectF& rect, double turn, const QColor& color) {
    double side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    // At side 12 the pen is 12 / 7, about 1.7 wide; below 10.5 the floor of 1.5 holds. The box
    // then shrinks by half a pen so the stroke stays inside.
    double width = std::max(1.5, side / 7);
    QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    box.adjust(width / 2, width / 2, -width / 2, -width / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(faded(color, 0.2), width));
    painter.drawEllipse(box);
    QPen arc(color, width);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt counts angles in 1/16 degree, counter-clockwise from three o'clock.
    int start = int((90 - turn * 360) * 16);
    // A negative span runs clockwise. Turn 0 starts at twelve o'clock, turn 0.25 at three.
    painter.drawArc(box, start, -270 * 16);
    painter.restore();
}

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName("In progress");
    timer_.setInterval(kFrameMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        turn_ += kFrameMs / 1000.0;
        // Subtracting 1 keeps the remainder, so the arc does not jump at the wrap.
        if (turn_ >= 1) turn_ -= 1;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSpinner(painter, rect(), turn_, Theme::of(this).secondary);
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (UiContext::of(this).animates()) timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}
