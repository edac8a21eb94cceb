#include "ui/kit/TableCard.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "ui/kit/Theme.h"

namespace {

constexpr int kRadius = 12;

// The card's edge as a region: a pixel wide along the sides and the corner
// squares the rounding draws in.
QRegion edgeRegion(const QRect& rect) {
    QRegion inside(rect.adjusted(1, 1, -1, -1));
    const QSize corner(kRadius, kRadius);
    for (QPoint at : {rect.topLeft(), QPoint(rect.right() - kRadius + 1, rect.top()),
                      QPoint(rect.left(), rect.bottom() - kRadius + 1),
                      QPoint(rect.right() - kRadius + 1, rect.bottom() - kRadius + 1)})
        inside -= QRect(at, corner);
    return QRegion(rect) - inside;
}

// Drawn over the card's children, so the lines never cover the round corners.
// Masked to the edge: a scrolling table under it is then neither repainted
// whole nor makes the edge repaint with every step.
class CardEdge : public QWidget {
public:
    explicit CardEdge(QWidget* card) : QWidget(card) {
        setObjectName("cardEdge");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        card->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            const QRect area = parentWidget()->rect();
            if (geometry() != area || mask().isEmpty()) {
                setGeometry(area);
                setMask(edgeRegion(QRect(QPoint(), area.size())));
            }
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
        shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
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
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The window's own ground, as under the keyword, Discover and country tables: a table is the
    // same card on every board, told apart from the window by its edge alone.
    painter.fillPath(shape, Theme::of(this).windowBackground);
}
