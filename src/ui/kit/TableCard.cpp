#include "ui/kit/TableCard.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/Theme.h"

namespace {

// Drawn over the card's children, so the lines never cover the round corners.
class CardEdge : public QWidget {
public:
    explicit CardEdge(QWidget* card) : QWidget(card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        card->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        QPainterPath outside, shape;
        outside.addRect(QRectF(rect()));
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        const QWidget* board = parentWidget()->parentWidget();
        painter.fillPath(outside.subtracted(shape), board ? board->palette().window() : theme.windowBackground);
        painter.setPen(QPen(theme.cardStroke, 0.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 11.75, 11.75);
    }
};

}  // namespace

TableCard::TableCard(QWidget* parent) : QWidget(parent) { new CardEdge(this); }

void TableCard::setNaturalHeight(int height) {
    natural_ = height;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMaximumHeight(height > 0 ? height : QWIDGETSIZE_MAX);
    updateGeometry();
}

QSize TableCard::sizeHint() const {
    if (natural_ <= 0) return QWidget::sizeHint();
    return {QWidget::sizeHint().width(), natural_};
}

void TableCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // The window's own ground, as under the keyword, Discover and country tables: a table is the
    // same card on every board, told apart from the window by its edge alone.
    painter.fillPath(shape, Theme::of(this).windowBackground);
}
