/*
 * Draws and lays out what stands in for content while it loads, after it failed or when there is
 * none, and the badges that show a state. Free functions do the custom painting for any painter,
 * and thin widgets call them. Colours used in painting are mostly looked up at paint time, but
 * label colours sit in palettes, so the text views set them in restyle and do so again from
 * changeEvent when the appearance may have changed. Skeleton is the one view with motion, and its
 * animation exists only between show and hide.
 */
#include "ui/kit/StatusViews.h"

#include <set>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/kit/ActionButton.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/UserMessage.h"

namespace {

// Scales the theme's own alpha and does not replace it: an alpha of 0.5 with opacity 0.14 gives
// 0.07.
QColor secondaryAt(const Theme& theme, double opacity) {
    QColor color = theme.secondary;
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Pen and brush are the caller's; paintSkeleton sets them once for all its blocks.
void block(QPainter& painter, const QRectF& rect) { painter.drawRoundedRect(rect, 6, 6); }

// The warning triangle in one colour of the theme, looked up when it paints.
class WarningView : public QWidget {
public:
    WarningView(double size, QColor Theme::*role, QWidget* parent) : QWidget(parent), role_(role) {
        setFixedSize(int(size), int(size));
        setAccessibilityHidden();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // role_ points to a member of Theme and holds no colour, so a repaint after a theme change
        // is enough and no restyle is needed.
        paintWarningSymbol(painter, rect(), Theme::of(this).*role_);
    }

private:
    void setAccessibilityHidden() { setAccessibleName(QString()); }
    QColor Theme::*role_;
};

void setTextColor(QLabel* label, const QColor& color) {
    // Starts from the label's present palette so that its other roles are kept.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QLabel* messageLabel(const std::string& sentence, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(sentence), parent);
    // Plain text keeps a message that contains angle brackets from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The sizes are fractions of the shorter side, so the sign scales as one: a side of 30 gives a box
// of 30 by 27 and a pen of 2.4. Below a side of 15 the pen stays at 1.2 so that the outline
// remains visible.
void paintWarningSymbol(QPainter& painter, const QRectF& rect, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    double side = std::min(rect.width(), rect.height());
    QRectF box(0, 0, side, side * 0.9);
    box.moveCenter(rect.center());
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top() + side * 0.06);
    triangle.lineTo(box.right() - side * 0.04, box.bottom() - side * 0.04);
    triangle.lineTo(box.left() + side * 0.04, box.bottom() - side * 0.04);
    triangle.closeSubpath();
    QPen pen(color, std::max(1.2, side * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(triangle);
    double x = box.center().x();
    // The stroke ends at 0.58 of the side and its round cap adds half a pen, 0.04, while the dot
    // begins at 0.7 - 0.055 = 0.645. That leaves a narrow gap; a thicker pen or a larger dot would
    // close it.
    painter.drawLine(QPointF(x, box.top() + side * 0.36), QPointF(x, box.top() + side * 0.58));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    double dot = side * 0.055;
    painter.drawEllipse(QPointF(x, box.top() + side * 0.7), dot, dot);
    painter.restore();
}

// Lays out four tiles, a heading line and nine rows from the top down, with y as the running top
// edge. The row count does not depend on the height: the blocks end 414 below the area's top, and
// in a lower widget the rest is cut off at its edge.
void paintSkeleton(QPainter& painter, const QRectF& rect, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(secondaryAt(theme, 0.14));
    QRectF area = rect.adjusted(20, 20, -20, -20);
    double y = area.top();
    // Three gaps of 10 separate the four tiles, so an area 400 wide gives tiles of (400 - 30) / 4
    // = 92.5. The floor of 0 prevents negative widths in a very narrow area.
    double tileWidth = std::max(0.0, (area.width() - 30) / 4);
    for (int i = 0; i < 4; ++i) block(painter, QRectF(area.left() + i * (tileWidth + 10), y, tileWidth, 62));
    y += 62 + 14;
    block(painter, QRectF(area.left(), y, 180, 14));
    block(painter, QRectF(area.right() - 90, y, 90, 14));
    y += 14 + 14;
    for (int row = 0; row < 9; ++row) {
        // The square is 22 high, so its middle is 11 down; the bars are 12 high and start 6 above
        // that line to be centred on it.
        double rowTop = y, mid = rowTop + 11;
        block(painter, QRectF(area.left(), rowTop, 22, 22));
        block(painter, QRectF(area.left() + 32, mid - 6, skeletonRowWidth(row), 12));
        // Placed from the right edge inwards: the last bar's 44, a gap of 10 and this bar's own
        // 60.
        block(painter, QRectF(area.right() - 44 - 10 - 60, mid - 6, 60, 12));
        block(painter, QRectF(area.right() - 44, mid - 6, 44, 12));
        y += 22 + 14;
    }
    painter.restore();
}

Skeleton::Skeleton(QWidget* parent) : QWidget(parent) {
    setAccessibleName("Loading");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Skeleton::showEvent(QShowEvent*) {
    // Still at full opacity under reduced motion and in snapshots.
    if (!UiContext::of(this).animates() || pulse_) return;
    // Made anew for a show, since hideEvent discards it; whether motion is allowed is therefore
    // asked again each time the view appears.
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(1.0);
    pulse_->setEndValue(0.55);
    pulse_->setDuration(int(Theme::motion.pulse.duration * 1000));
    pulse_->setEasingCurve(QEasingCurve::OutQuad);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    // One run goes from 1.0 to 0.55. Turning the direction round and starting again brings it
    // back, so the opacity swings without a jump. A loop count would leap from 0.55 to 1.0
    // instead.
    connect(pulse_, &QVariantAnimation::finished, this, [this] {
        pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                               : QAbstractAnimation::Forward);
        pulse_->start();
    });
    pulse_->start();
}

void Skeleton::hideEvent(QHideEvent*) {
    if (!pulse_) return;
    // A manual stop does not emit finished, so the handler above cannot start the pulse again.
    pulse_->stop();
    pulse_->deleteLater();
    // The object goes later, from the event loop; clearing the pointer now lets the next showEvent
    // build a new pulse.
    pulse_ = nullptr;
    // The next show may have no motion, and would otherwise stay at the opacity the pulse was
    // stopped at.
    opacity_ = 1.0;
}

void Skeleton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    paintSkeleton(painter, rect(), Theme::of(this));
}

// The message passes through UserMessage::plain before it is shown. Without a retry callback there
// is no button at all, unlike in WatchError. The stretches at both ends keep the group in the
// vertical middle.
ErrorBox::ErrorBox(const std::string& message, std::function<void()> retry, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(new WarningView(22, &Theme::badText, this), 0, Qt::AlignHCenter);
    message_ = messageLabel(UserMessage::plain(message), this);
    message_->setFont(Theme::asBody());
    restyle();
    layout->addWidget(message_);
    if (retry) {
        layout->addSpacing(4);
        auto* button = new ActionButton("Retry", ActionButton::Look::accent, false, this);
        // The callback is captured by copy, as the constructor's parameter is gone by the time of
        // a click.
        QObject::connect(button, &QPushButton::clicked, this, [retry] { retry(); });
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ErrorBox::changeEvent(QEvent* event) {
    // message_ is tested because a change event may come before the label exists. restyle changes
    // the label's palette and not this widget's, so it does not call this handler again.
    if (message_ && UiContext::mayChangeAppearance(*event)) restyle();
    QWidget::changeEvent(event);
}

void ErrorBox::restyle() { setTextColor(message_, Theme::of(this).badText); }

WatchError::WatchError(const std::string& message, std::function<void()> retry, QWidget* parent,
                       std::optional<QString> title)
    : QWidget(parent) {
    // The Retry button is built here even without a callback, and a click then does nothing. The
    // default heading applies only when no title was given; an empty title that was given stays
    // empty.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(new WarningView(30, &Theme::warn, this), 0, Qt::AlignHCenter);
    auto* heading = new QLabel(title.value_or("Couldn't load your rivals"), this);
    heading->setFont(Theme::asEmphasis());
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    message_ = messageLabel(UserMessage::plain(message), this);
    message_->setFont(Theme::asCaption());
    message_->setMaximumWidth(420);
    restyle();
    // Centred by stretches, so the wrapped text gets its full height.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // With 100 against 1 on either side the label takes nearly all the width until it reaches its
    // maximum of 420; the sides share what is left beyond that.
    centred->addWidget(message_, 100);
    centred->addStretch(1);
    layout->addLayout(centred);
    auto* button = new ActionButton("Retry", ActionButton::Look::accent, false, this);
    QObject::connect(button, &QPushButton::clicked, this, [retry] {
        if (retry) retry();
    });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WatchError::changeEvent(QEvent* event) {
    if (message_ && UiContext::mayChangeAppearance(*event)) restyle();
    QWidget::changeEvent(event);
}

void WatchError::restyle() { setTextColor(message_, Theme::of(this).secondary); }

// Starts hidden, as there is nothing to report yet; setLines decides when it shows. The vertical
// policy keeps the box from growing taller than its contents ask for.
FailureLines::FailureLines(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(10);
    row->addWidget(new WarningView(16, &Theme::badText, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::asEmphasis());
    column->addWidget(title_);
    lines_ = new QWidget(this);
    auto* lineColumn = new QVBoxLayout(lines_);
    lineColumn->setContentsMargins(0, 0, 0, 0);
    lineColumn->setSpacing(2);
    column->addWidget(lines_);
    row->addLayout(column, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    hide();
}

void FailureLines::setLines(const QString& title, const QStringList& lines) {
    title_->setText(title);
    // Deleted at once, not later: restyle and texts find the lines by searching the children, so
    // old labels still waiting for deletion would be counted with the new ones. The search returns
    // a list of its own, which makes deleting during the loop possible.
    for (QLabel* old : lines_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) delete old;
    for (const QString& line : lines) {
        auto* label = new QLabel(line, lines_);
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        label->setFont(Theme::asCaption());
        lines_->layout()->addWidget(label);
    }
    // Comes after the loop because the new labels have not been given their colour yet.
    restyle();
    // An empty list hides the whole box, so callers clear a past failure by passing no lines.
    setVisible(!lines.empty());
}

QString FailureLines::title() const { return title_->text(); }

// The labels are the only store of the lines; this reads them back and keeps no second copy.
QStringList FailureLines::texts() const {
    QStringList out;
    for (QLabel* label : lines_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) out << label->text();
    return out;
}

void FailureLines::changeEvent(QEvent* event) {
    if (title_ && UiContext::mayChangeAppearance(*event)) restyle();
    QWidget::changeEvent(event);
}

// Colours whatever lines exist at the moment, so it has to run again whenever they are replaced.
// The repaint is for the background, whose colour is read from the theme in paintEvent.
void FailureLines::restyle() {
    const Theme& theme = Theme::of(this);
    setTextColor(title_, theme.badText);
    for (QLabel* label : lines_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) setTextColor(label, theme.primary);
    update();
}

void FailureLines::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(Theme::of(this).bad, 0.10));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

EmptyNote::EmptyNote(const std::string& symbol, const QString& title, const QString& reason, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(new SymbolView(symbol, 30, &Theme::secondary, this), 0, Qt::AlignHCenter);
    title_ = new QLabel(title, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::asEmphasis());
    title_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title_);
    reason_ = new QLabel(reason, this);
    reason_->setTextFormat(Qt::PlainText);
    reason_->setFont(Theme::asCaption());
    reason_->setAlignment(Qt::AlignHCenter);
    reason_->setWordWrap(true);
    // A wrapped label needs a width to ask its height of.
    reason_->setFixedWidth(420);
    reason_->setMinimumHeight(reason_->heightForWidth(420));
    layout->addWidget(reason_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    restyle();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString EmptyNote::title() const { return title_->text(); }

QString EmptyNote::reason() const { return reason_->text(); }

void EmptyNote::changeEvent(QEvent* event) {
    // title_ is set before reason_, but restyle uses both, so nothing that can send a change event
    // here belongs between their creation.
    if (title_ && UiContext::mayChangeAppearance(*event)) restyle();
    QWidget::changeEvent(event);
}

void EmptyNote::restyle() {
    const Theme& theme = Theme::of(this);
    setTextColor(title_, theme.primary);
    setTextColor(reason_, theme.secondary);
}

// The whole text must match, case included, so IN_REVIEW is a warning while IN_REVIEW_COMPLETED is
// good. No state and an unlisted one both fall through to the secondary colour. The sets are built
// on the first call and then reused.
QColor stateColor(const std::optional<std::string>& state, const Theme& theme) {
    static const std::set<std::string> good = {"READY_FOR_SALE", "READY_FOR_DISTRIBUTION", "APPROVED",
                                               "RUNNING",        "ACCEPTED",               "IN_REVIEW_COMPLETED"};
    static const std::set<std::string> warn = {"WAITING_FOR_REVIEW", "IN_REVIEW", "READY_FOR_REVIEW"};
    static const std::set<std::string> bad = {"REJECTED", "STOPPED", "PAUSED"};
    if (state && good.count(*state)) return theme.good;
    if (state && warn.count(*state)) return theme.warn;
    if (state && bad.count(*state)) return theme.bad;
    return theme.secondary;
}

// Adds 6 on the left and right and 2 above and below: text 50 wide and 15 high gives 62 by 19.
QSizeF badgeSize(const QString& text) {
    QFontMetricsF metrics(Theme::asCaption());
    return {metrics.horizontalAdvance(text) + 12, metrics.height() + 4};
}

void paintBadge(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    // The fill is 15 percent of the colour's own alpha, so the text in the full colour stands out
    // on it.
    fill.setAlphaF(color.alphaF() * 0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 6, 6);
    painter.setPen(color);
    painter.setFont(Theme::asCaption());
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

Badge::Badge(QString text, QColor color, QWidget* parent) : QWidget(parent), text_(std::move(text)), color_(color) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// toSize rounds to the nearest pixel, so a width of 62.4 would become 62 and be too narrow; the
// added pixel makes it 63.
QSize Badge::sizeHint() const { return badgeSize(text_).toSize() + QSize(1, 0); }

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBadge(painter, rect(), text_, color_);
}
