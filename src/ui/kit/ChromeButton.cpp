/*
 * Paints a button whose face is a row of child widgets, so its width comes from the row's layout
 * while clicks, focus and keys stay with the button. Pieces go in through `add`, which `addText`
 * also uses; a widget put straight into `content()` is not made transparent to the mouse.
 */
#include "ui/kit/ChromeButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/ButtonKeys.h"

ChromeButton::ChromeButton(double height, QWidget* parent) : QAbstractButton(parent), height_(height) {
    setFont(Theme::asBody());
    setFixedHeight(int(height_));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(10, 0, 10, 0);
    row_->setSpacing(6);
    row_->setAlignment(Qt::AlignVCenter);
    ButtonKeys::pressOnReturn(this);
}

void ChromeButton::add(QWidget* piece) {
    piece->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(piece, 0, Qt::AlignVCenter);
}

QLabel* ChromeButton::addText(const QString& text, QColor Theme::*role) {
    auto* label = new QLabel(text, this);
    // Markup in the text is shown letter for letter.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font());
    if (role) {
        QPalette palette = label->palette();
        // The colour is read from the theme at the time of the call and stored in the label's
        // palette.
        palette.setColor(QPalette::WindowText, Theme::of(this).*role);
        label->setPalette(palette);
    }
    add(label);
    return label;
}

QSize ChromeButton::sizeHint() const {
    QSize content = row_->sizeHint();
    // An empty row already measures 20 from its margins of 10 and 10.
    return {std::max(content.width(), 20), int(height_)};
}

QColor ChromeButton::background(const Theme& theme, bool pressed) {
    return pressed ? theme.tint(theme.accent) : theme.card;
}

void ChromeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    // Inset by half the 0.5 pen, so the whole stroke falls inside the widget.
    QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    painter.fillPath(shape, background(theme, isDown()));
    painter.setPen(QPen(theme.cardStroke, 0.5));
    painter.drawPath(shape);
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        painter.setPen(QPen(theme.accent, 1.5));
        painter.drawPath(ring);
    }
}
