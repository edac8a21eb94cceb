#include "ui/kit/TableCard.h"

#include <array>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "ui/kit/ActionButton.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/Theme.h"

namespace {

constexpr int kRadius = 12;
// Wide enough for the focus ring, which lies along the card's edge.
constexpr int kRim = 2;

// A corner of the card: the square its rounding lies in, the card's own
// corner point that is rounded off, and where the quarter circle starts, in
// degrees counter-clockwise from three o'clock.
struct Corner {
    QRect square;
    QPointF point;
    int start;
};

std::array<Corner, 4> cornersOf(const QRect& rect) {
    const int right = rect.right() - kRadius + 1, bottom = rect.bottom() - kRadius + 1;
    const double width = rect.width(), height = rect.height();
    return {{{QRect(0, 0, kRadius, kRadius), QPointF(0, 0), 90},
             {QRect(right, 0, kRadius, kRadius), QPointF(width, 0), 0},
             {QRect(0, bottom, kRadius, kRadius), QPointF(0, height), 180},
             {QRect(right, bottom, kRadius, kRadius), QPointF(width, height), 270}}};
}

// The part of a corner's square outside the rounded shape.
QPainterPath outsideOf(const Corner& corner) {
    const double diameter = 2 * kRadius;
    const QPointF box(corner.point.x() == 0 ? 0 : corner.point.x() - diameter,
                      corner.point.y() == 0 ? 0 : corner.point.y() - diameter);
    QPainterPath outside(corner.point);
    outside.arcTo(QRectF(box, QSizeF(diameter, diameter)), corner.start, 90);
    outside.closeSubpath();
    return outside;
}

// The card's edge as a region: the rim along the sides and the corner squares
// the rounding draws in.
QRegion edgeRegion(const QRect& rect) {
    QRegion inside(rect.adjusted(kRim, kRim, -kRim, -kRim));
    for (const Corner& corner : cornersOf(rect)) inside -= corner.square;
    return QRegion(rect) - inside;
}

// Drawn over the card's children, so the lines never cover the round corners.
// Masked to the edge, which no scrolling rows lie under: Qt moves a widget's
// pixels by copying only while nothing lies over it.
class CardEdge : public QWidget {
public:
    explicit CardEdge(QWidget* card) : QWidget(card) {
        setObjectName("cardEdge");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        card->installEventFilter(this);
        // The ring of a table inside follows its focus.
        connect(qApp, &QApplication::focusChanged, this, [this, card](QWidget* was, QWidget* now) {
            if ((was && card->isAncestorOf(was)) || (now && card->isAncestorOf(now))) update();
        });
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
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        const QWidget* board = parentWidget()->parentWidget();
        const QBrush ground = board ? board->palette().window() : QBrush(theme.windowBackground);
        // Only the corners this repaint reaches: a scroll bar beside the rows
        // repaints a corner's part with every step.
        for (const Corner& corner : cornersOf(rect()))
            if (event->region().intersects(corner.square)) painter.fillPath(outsideOf(corner), ground);
        painter.setPen(QPen(theme.cardStroke, 0.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 11.75, 11.75);
        if (FocusRing::hostShows(parentWidget())) paintFocusRing(painter, QRectF(rect()), kRadius - 1, theme);
    }
};

}  // namespace

TableCard::TableCard(QWidget* parent, Fit fit) : QWidget(parent) {
    if (fit == Fit::clear) setContentsMargins(kRim, 0, kRim, kRadius);
    FocusRing::hostRings(this);
    new CardEdge(this);
}

void TableCard::setNaturalHeight(int height) {
    natural_ = height;
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMaximumHeight(height > 0 ? height + contentsMargins().top() + contentsMargins().bottom() : QWIDGETSIZE_MAX);
    updateGeometry();
}

QSize TableCard::sizeHint() const {
    if (natural_ <= 0) return QWidget::sizeHint();
    return {QWidget::sizeHint().width(), natural_ + contentsMargins().top() + contentsMargins().bottom()};
}

void TableCard::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The window's own ground, as under the keyword, Discover and country tables: a table is the
    // same card on every board, told apart from the window by its edge alone.
    const QColor ground = Theme::of(this).windowBackground;
    // Between the corners the shape is square, filled plainly: what lies under
    // a see-through scroll bar repaints with every step.
    QRegion corners;
    for (const Corner& corner : cornersOf(rect())) corners += corner.square;
    for (const QRect& part : event->region() - corners) painter.fillRect(part, ground);
    const QRegion rounded = event->region() & corners;
    if (rounded.isEmpty()) return;
    painter.setClipRegion(rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, ground);
}
