/*
 * Draws placeholder table lines and, where the context allows animation, fades them between full
 * and 0.55 opacity. The first show that may animate creates the animation, which writes each value
 * into the opacity used for painting and asks for a repaint. Without it the opacity stays at 1 and
 * the bars stand still.
 */
#include "boards/discover/widgets/DiscoverSkeleton.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

DiscoverSkeleton::DiscoverSkeleton(int rows, QWidget* parent) : QWidget(parent), rows_(rows) {
    setFixedHeight(30 * rows_);
    setAccessibleName(QStringLiteral("Loading phrases"));
}

double DiscoverSkeleton::phraseWidth(int line) { return (line * 53 % 120) + 110; }

void DiscoverSkeleton::showEvent(QShowEvent*) {
    // A widget can be shown many times; keeping the pulse already made avoids a second set of
    // connections.
    if (pulse_ || !UiContext::of(this).animates()) return;
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(1.0);
    pulse_->setEndValue(0.55);
    pulse_->setDuration(900);
    pulse_->setEasingCurve(QEasingCurve::InOutQuad);
    // Forth and back forever: the end of each run turns the direction round.
    connect(pulse_, &QVariantAnimation::finished, this, [this] {
        // A backward run starts at the end value, so turning round makes no jump. There and back
        // takes 1.8 seconds.
        pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                 : QAbstractAnimation::Forward);
        pulse_->start();
    });
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    pulse_->start();
}

void DiscoverSkeleton::paintEvent(QPaintEvent*) {
    if (rows_ == 0) return;
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    QColor backdrop = theme.windowBackground;
    backdrop.setAlphaF(0.6);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(card, backdrop);
    QColor fill = theme.secondary;
    fill.setAlphaF(0.14);
    auto block = [&](double x, double centreY, double w, double h) {
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x, centreY - h / 2, w, h), h / 2, h / 2);
        painter.fillPath(bar, fill);
    };
    for (int i = 0; i < rows_; ++i) {
        double y = 30 * i + 15;
        block(10, y, 14, 14);
        block(10 + 14 + 12, y, phraseWidth(i), 10);
        // Laid out from the right edge: in a widget 600 wide the three bars start at 542, 466 and
        // 390.
        double right = width() - 10;
        block(right - 48, y, 48, 8);
        block(right - 48 - 12 - 64, y, 64, 8);
        block(right - 48 - 12 - 64 - 12 - 64, y, 64, 8);
    }
}
