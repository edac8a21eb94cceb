#include "boards/today/widgets/TodayStates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "boards/today/TodayState.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/Theme.h"

// Gives the columns of the event grid and the app grid. The board width counts only in the compact
// class, where 600 or more gives 3 and 2 columns and less gives 2 and 1. The skeleton takes its
// grids from here too, so a change moves its placeholders as well.
TodayColumns todayColumns(WidthClass wc, double boardWidth) {
    switch (wc) {
        case WidthClass::wide: return {5, 4};
        case WidthClass::medium: return {4, 3};
        // Leaves the switch for the width test below, which also serves as the return for a value
        // outside the enum.
        case WidthClass::compact: break;
    }
    return boardWidth >= 600 ? TodayColumns{3, 2} : TodayColumns{2, 1};
}

namespace {

// Builds a label whose colour sits in its own palette, so it stays as given here until someone
// sets it again.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // The error panel passes raw error text through here; plain text keeps a "<" in it from being
    // read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    l->setPalette(palette);
    return l;
}

// A wrapped, centred text at most `maxWidth` wide: the stretches take the
// rest, so the label is offered its full width and wraps within it.
QHBoxLayout* centred(QLabel* text, int maxWidth) {
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(maxWidth);
    // The row has no parent yet: the caller must hand it to a layout with addLayout, which then
    // owns it.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(text, 100);
    row->addStretch(1);
    return row;
}

// Draws a text placeholder as a pill. The radius is half the shorter side, so a bar 7 high gets
// round ends of radius 3.5 whatever its length.
void bone(QPainter& p, const QRectF& rect, const QColor& fill) {
    double r = std::min(rect.width(), rect.height()) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, r, r);
}

// Draws an icon placeholder with a fixed corner radius of 6. The pen is cleared here as in bone(),
// because the chart line and the ring set a wide pen on the same painter.
void square(QPainter& p, const QRectF& rect, const QColor& fill) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, 6, 6);
}

}  // namespace

TodaySkeleton::TodaySkeleton(QWidget* parent) : QWidget(parent) {
    // The placeholders are paint and not child widgets, so this name is what a screen reader can
    // announce.
    setAccessibleName("Loading today");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Doubles the columns because paintEvent draws two rows per grid. It must use the same board width
// as the painting, not the widget's own width, or the numbers would differ from what is drawn.
TodayColumns TodaySkeleton::placeholders() const {
    double bw = UiContext::of(this).boardWidth;
    TodayColumns c = todayColumns(widthClass(bw), bw);
    return {2 * c.events, 2 * c.apps};
}

int TodaySkeleton::headerCards() const {
    return widthClass(UiContext::of(this).boardWidth) == WidthClass::compact ? 1 : 4;
}

// The height adds up the rows that paintEvent stacks: 16 + 92 + 16 for the header, 2 * 112 + 12 +
// 16 for events and 2 * 98 + 12 + 16 for apps, 600 in total. Change a card height or gap there and
// this sum must follow.
QSize TodaySkeleton::sizeHint() const { return {600, 16 + 92 + 16 + 2 * 112 + 12 + 16 + 2 * 98 + 12 + 16}; }

void TodaySkeleton::showEvent(QShowEvent*) {
    // A widget can be shown many times; the pointer check keeps it to one animation. Where the
    // context does not animate, nothing is created, the opacity stays at 1, and the next show asks
    // again.
    if (pulse_ || !UiContext::of(this).animates()) return;
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(1.0);
    pulse_->setEndValue(0.55);
    pulse_->setDuration(900);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    // Forth and back without end: each pass runs the other way.
    connect(pulse_, &QVariantAnimation::finished, this, [this] {
        // Turning the direction before start() matters: a stopped animation that runs backward
        // starts from its end value, so the opacity goes 1 to 0.55 and then 0.55 to 1 without a
        // jump.
        pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                : QAbstractAnimation::Forward);
        pulse_->start();
    });
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Stores the value before asking for a repaint, since paintEvent reads only this field.
        opacity_ = value.toDouble();
        update();
    });
    pulse_->start();
}

void TodaySkeleton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to everything painted below, so cards and placeholders fade together.
    p.setOpacity(opacity_);
    const Theme& theme = Theme::of(this);
    QColor fill = faded(theme.secondary, 0.12);
    double bw = UiContext::of(this).boardWidth;
    WidthClass wc = widthClass(bw);
    // The board width chooses the layout, while the widget's real width sets the sizes; y is the
    // running top edge that each section moves down.
    double pad = wc == WidthClass::compact ? 14 : 22;
    double x0 = pad, w = width() - 2 * pad, y = 16;

    auto card = [&](const QRectF& r) { paintTileBackground(p, r, 12, theme.card, theme); };
    // Header row.
    auto tileBones = [&](const QRectF& r, bool wide) {
        // Starts 12 inside the card. A wide tile stacks bars at 12, 28, 53 and 68 from the top,
        // the last ending at 74 of the card's 92; a narrow tile stops after the first two.
        double bx = r.left() + 12, by = r.top() + 12, inner = r.width() - 24;
        bone(p, QRectF(bx, by, wide ? 110 : 80, 7), fill);
        by += 7 + 9;
        bone(p, QRectF(bx, by, wide ? 150 : 44, 16), fill);
        by += 16 + 9;
        if (!wide) return;
        bone(p, QRectF(bx, by, inner, 6), fill);
        bone(p, QRectF(bx, by + 6 + 9, inner, 6), fill);
    };
    // Space taken by the three narrow tiles and the gaps before them, 606 in all; the first card
    // gets the rest. At a width of 1000 with 22 padding, w is 956 and the first card 350, and the
    // last tile ends at 978, which is the right padding edge. In compact the first card takes the
    // full width.
    double fixed = wc == WidthClass::compact ? 0 : 250 + 160 + 160 + 3 * 12;
    QRectF first(x0, y, w - fixed, 92);
    card(first);
    tileBones(first, true);
    if (wc != WidthClass::compact) {
        double x = first.right() + 12;
        for (double tw : {250.0, 160.0, 160.0}) {
            QRectF r(x, y, tw, 92);
            card(r);
            tileBones(r, false);
            x += tw + 12;
        }
    }
    y += 92 + 16;

    TodayColumns columns = todayColumns(wc, bw);
    // Draws two rows of n equal cards and then moves y below them, so the order of the calls is
    // the order on screen. With w at 956 and five columns a card is (956 - 48) / 5 = 181.6 wide.
    // The callback receives the card less 12 on each side.
    auto grid = [&](int n, double height, auto bones) {
        double cw = (w - (n - 1) * 12) / n;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < n; ++col) {
                QRectF r(x0 + col * (cw + 12), y + row * (height + 12), cw, height);
                card(r);
                bones(r.adjusted(12, 12, -12, -12));
            }
        y += 2 * height + 12 + 16;
    };
    // The inner height is 88: icon and name in the first 16, the chart line in a band of 36 from
    // 24, the two small labels at 68 and the thin bar from 83 to 86.
    grid(columns.events, 112, [&](const QRectF& r) {
        square(p, QRectF(r.left(), r.top(), 16, 16), fill);
        bone(p, QRectF(r.left() + 22, r.top() + 4.5, 70, 7), fill);
        double ly = r.top() + 16 + 8;
        p.setPen(QPen(fill, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + 8, ly + 30), QPointF(r.left() + 90, ly + 8));
        ly += 36 + 8;
        bone(p, QRectF(r.left(), ly, 22, 7), fill);
        bone(p, QRectF(r.right() - 22, ly, 22, 7), fill);
        bone(p, QRectF(r.left(), ly + 7 + 8, r.width(), 3), fill);
    });
    grid(columns.apps, 98, [&](const QRectF& r) {
        // A pen of 7 is centred on the outline, so the rectangle is moved in by 3.5 and is 49
        // wide; the painted ring then covers exactly 56.
        QRectF ring(r.left() + 4 + 3.5, r.center().y() - 28 + 3.5, 49, 49);
        p.setPen(QPen(fill, 7));
        // Keeps the middle of the ring open; with a fill brush set, drawEllipse would paint a full
        // disc.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
        // Centres the text block beside the ring. Its height is 65: the icon of 20, three gaps of
        // 9 and three bars of 6.
        double sx = r.left() + 64 + 12, sw = r.right() - sx, sy = r.center().y() - (20 + 9 * 3 + 18) / 2.0;
        square(p, QRectF(sx, sy, 20, 20), fill);
        bone(p, QRectF(sx + 26, sy + 6.5, 90, 7), fill);
        sy += 20 + 9;
        bone(p, QRectF(sx, sy, sw, 6), fill);
        bone(p, QRectF(sx, sy + 15, 80, 6), fill);
        bone(p, QRectF(sx, sy + 30, sw, 6), fill);
    });
}

// The label colours are taken from the theme once, here, while paintEvent looks the theme up at
// each paint.
TodayEmpty::TodayEmpty(QWidget* parent) : QWidget(parent) {
    const Theme& theme = Theme::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12 + 40, 12, 12 + 40);
    column->setSpacing(10);
    auto* icon = new BrandIconView(BrandIcon::emptyKeywords, 44, BrandIconStyle::color, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = label("Nothing has moved yet", Theme::asEmphasis(), theme.primary, this);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = label("Today fills in once your apps have tracked keywords and a first rank check: keywords "
                       "crossing rank 10, ad words far from break-even, and one card per app.",
                       Theme::asCaption(), theme.secondary, this);
    column->addLayout(centred(text, 420));
}

void TodayEmpty::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = Theme::of(this);
    paintTileBackground(p, QRectF(rect()), 12, theme.card, theme);
}

TodayError::TodayError(const std::string& message, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
    const Theme& theme = Theme::of(parent ? parent : this);
    QString text = QString::fromStdString(message);
    setToolTip(text.toHtmlEscaped());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12 + 40, 12, 12 + 40);
    column->setSpacing(10);

    // An empty widget that only reserves a 44 by 44 place in the column. Its object name is the
    // link to paintEvent, which looks it up by that name, so both must change together.
    auto* symbol = new QWidget(this);
    symbol->setFixedSize(44, 44);
    // The symbol on its tinted circle, drawn by this panel's paint.
    symbol->setObjectName("symbol");
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(label("Couldn't load today", Theme::asEmphasis(), theme.primary, this), 0, Qt::AlignHCenter);
    // The short cause is always visible; the full message goes into the hidden label further down.
    cause_ = label(QString::fromStdString(todayErrorCause(message)), Theme::asCaption(), theme.secondary, this);
    column->addLayout(centred(cause_, 420));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    retryButton_ = new ActionButton("Retry", ActionButton::Look::accent, false, this);
    connect(retryButton_, &QPushButton::clicked, this, [retry = std::move(retry)] {
        // The callback may be empty, and calling an empty std::function throws.
        if (retry) retry();
    });
    detailsButton_ = new ActionButton("Details", ActionButton::Look::link, true, this);
    connect(detailsButton_, &QPushButton::clicked, this, [this] { toggleDetails(); });
    buttons->addStretch(1);
    buttons->addWidget(retryButton_);
    buttons->addWidget(detailsButton_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    message_ = label(text, Theme::monospaced(Theme::asMicro()), theme.secondary, this);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden explicitly, so showing the panel does not reveal it; a hidden label takes no height
    // in the column.
    message_->setVisible(false);
    column->addLayout(centred(message_, 520));
}

// Flips the flag first, then derives the button text and the label's visibility from it, so the
// three stay in step.
void TodayError::toggleDetails() {
    details_ = !details_;
    detailsButton_->setText(details_ ? "Hide details" : "Details");
    message_->setVisible(details_);
}

void TodayError::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    paintTileBackground(p, QRectF(rect()), 12, theme.card, theme);
    if (auto* symbol = findChild<QWidget*>("symbol")) {
        // The placeholder is a direct child, so its geometry is already in this panel's
        // coordinates and follows the layout after a resize.
        QRectF circle(symbol->geometry());
        p.setPen(Qt::NoPen);
        p.setBrush(theme.tint(theme.warn));
        p.drawEllipse(circle);
        // Insetting by 11 on each side leaves a symbol of 22 in the middle of the circle of 44.
        paintWarningSymbol(p, circle.adjusted(11, 11, -11, -11), theme.warn);
    }
}
