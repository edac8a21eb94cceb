/*
 * Paints a push button by hand from the theme and works out a size to match. The size hint and the
 * paint routine share one font helper but each spell out the same padding and gap figures, so a
 * change to one has to be made in the other. Title and trailing text sit on one line,
 * left-aligned.
 */
#include "boards/discover/widgets/AccentButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/Theme.h"

AccentButton::AccentButton(const QString& title, bool small, QWidget* parent) : QPushButton(title, parent), small_(small) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
}

void AccentButton::setTrailing(const QString& text) {
    trailing_ = text;
    // The trailing text counts towards the size hint, so layouts have to ask for it again; a
    // repaint alone would keep the old width.
    updateGeometry();
    update();
}

QFont AccentButton::labelFont() const {
    QFont font = small_ ? Theme::asCaption() : Theme::asBody();
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize AccentButton::sizeHint() const {
    QFontMetricsF metrics(labelFont());
    double width = metrics.horizontalAdvance(text());
    if (!trailing_.isEmpty()) width += 6 + metrics.horizontalAdvance(trailing_);
    // A small button with a title 40 wide and trailing text 30 wide comes to 40 + 6 + 30 + 2 * 10
    // = 96 by 22.
    double padding = small_ ? 10 : 12;
    return QSize(static_cast<int>(std::ceil(width + 2 * padding)), small_ ? 22 : 28);
}

void AccentButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 0.5 wide border falls outside its path, so the path is drawn in by 0.25 to keep
    // the whole stroke in the widget.
    QRectF shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath outline;
    outline.addRoundedRect(shape, 6, 6);
    if (isEnabled()) {
        QColor fill = theme.accent;
        if (isDown()) fill.setAlphaF(0.8);
        painter.fillPath(outline, fill);
    } else {
        painter.fillPath(outline, theme.card);
        painter.setPen(QPen(theme.cardStroke, 0.5));
        painter.drawPath(outline);
    }
    QColor ink = isEnabled() ? QColor(Qt::white) : faded(theme.secondary, 0.6);
    painter.setFont(labelFont());
    QFontMetricsF metrics(labelFont());
    double padding = small_ ? 10 : 12;
    QRectF text = QRectF(rect()).adjusted(padding, 0, -padding, 0);
    painter.setPen(ink);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, this->text());
    if (!trailing_.isEmpty()) {
        painter.setOpacity(0.75);
        painter.drawText(text.adjusted(metrics.horizontalAdvance(this->text()) + 6, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, trailing_);
    }
}
