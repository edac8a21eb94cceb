/*
 * Paints the wizard's shared widgets by hand and eases their changes of state. In the step bar and
 * the choice row a setter ignores a repeated value, stores the new target and starts an animation;
 * its ticks write a shown value between the old state and the new one and ask for a repaint, which
 * reads it. Painted widgets look colours up in the theme as they paint, so a repaint is enough to
 * follow a new appearance. StepTitle is built from labels that hold their own palettes, so it has
 * to write the colours again in changeEvent.
 */
#include "onboarding/widgets/OnboardingPieces.h"

#include <algorithm>
#include <cmath>

#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/kit/ActionButton.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// The system's faintest foreground, as a translucent primary.
QColor quaternary(const Theme& theme) { return faded(theme.primary, 0.16); }

// Blends alpha along with the colour channels, because the unlit capsule colour is translucent and
// the accent may not be. A channel going from 0.2 to 0.8 at t = 0.25 gives 0.35. `t` is not
// clamped here, so callers must keep it within 0 to 1.
QColor mix(const QColor& from, const QColor& to, double t) {
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

// A spring's response as a plain duration in milliseconds.
int millis(double seconds) { return static_cast<int>(std::lround(seconds * 1000)); }

}  // namespace

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this Qt would guess the format, and a text holding something like markup would be
    // rendered instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

void setLabelColor(QWidget* label, const QColor& color) {
    // Starts from the label's present palette so that the other roles keep their colours.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

EasedNumber::EasedNumber(QWidget* owner, double seconds, double start) : owner_(owner), shown_(start) {
    animation_.setDuration(millis(seconds));
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    // The handler writes through `this`, so the number must stay where it was built; the animation
    // member already rules out copying and moving it.
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, owner_, [this](const QVariant& value) {
        shown_ = value.toDouble();
        owner_->update();
    });
}

void EasedNumber::moveTo(double value) {
    // Stopped first, so that no later tick of the old run can overwrite a value set by a jump. The
    // new run starts from what is on screen, not from the old target: a move from 2 to 3 caught at
    // 2.4 and sent to 4 runs from 2.4 to 4.
    animation_.stop();
    if (!UiContext::of(owner_).animates() || !owner_->isVisible()) {
        shown_ = value;
        owner_->update();
        return;
    }
    animation_.setStartValue(shown_);
    animation_.setEndValue(value);
    animation_.start();
}

// A count below 1 becomes 1, because painting divides by it. `at` is kept as given, since lit()
// clamps: 0 lights nothing and a value past the count lights the whole bar. The shown number
// starts at `at`, so a new bar does not animate in.
StepBar::StepBar(int count, int at, QWidget* parent)
    : QWidget(parent), count_(std::max(1, count)), at_(at), shown_(this, Theme::motion.smooth.response, at) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(4);
}

void StepBar::setAt(int at) {
    if (at == at_) return;
    at_ = at;
    shown_.moveTo(at);
}

// Each capsule covers one unit of the shown number. Halfway through a move from 2 to 3, at 2.4,
// capsule 2 gets 1.4 and is clamped to 1, capsule 3 gets 0.4 and capsule 4 gets -0.6, clamped to
// 0.
double StepBar::lit(int i) const { return std::clamp(shown_.shown() - (i - 1), 0.0, 1.0); }

void StepBar::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double spacing = 6;
    // The bar stops growing at 520 px and is centred in what is left. With 5 capsules in 700 px,
    // `left` is 90 and `each` is (520 - 24) / 5 = 99.2, so the second capsule starts at 195.2.
    const double total = std::min<double>(width(), 520);
    const double left = (width() - total) / 2;
    const double each = (total - spacing * (count_ - 1)) / count_;
    for (int i = 1; i <= count_; ++i) {
        const QRectF capsule(left + (i - 1) * (each + spacing), 0, each, 4);
        painter.setBrush(mix(quaternary(theme), theme.accent, lit(i)));
        painter.drawRoundedRect(capsule, 2, 2);
    }
}

StepTitle::StepTitle(const QString& title, const std::optional<QString>& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    title_ = plainLabel(title, Theme::font(30, QFont::Bold), this);
    // The label exists even without a sub-line and is only hidden, so setSubtitle can bring it in
    // later. The layout gives a hidden label no room.
    subtitle_ = plainLabel(subtitle.value_or(QString()), Theme::font(20, QFont::Normal), this);
    subtitle_->setVisible(subtitle.has_value());
    stack->addWidget(title_);
    stack->addWidget(subtitle_);
    restyle();
}

QSize StepTitle::sizeHint() const {
    // As wide as the longest line unwrapped: a row that centres the title
    // gives it this width, and a wrapping label's own guess is narrower
    // than the height the row planned for, which cut its lines.
    int width = 0;
    for (const QLabel* label : {title_, subtitle_}) {
        // isVisibleTo asks whether the label would show if this widget did, so the hint is right
        // even before the window is on screen, when isVisible would be false for both labels.
        if (!label->isVisibleTo(this)) continue;
        const QFontMetrics metrics(label->font());
        for (const QString& line : label->text().split(u'\n'))
            width = std::max(width, metrics.horizontalAdvance(line) + 2);
    }
    return {width, heightForWidth(width)};
}

void StepTitle::setTitle(const QString& title) { title_->setText(title); }

void StepTitle::setSubtitle(const std::optional<QString>& subtitle) {
    subtitle_->setText(subtitle.value_or(QString()));
    subtitle_->setVisible(subtitle.has_value());
}

QLabel* StepTitle::subtitleLabel() const { return subtitle_->isVisibleTo(this) ? subtitle_ : nullptr; }

void StepTitle::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void StepTitle::restyle() {
    const Theme& theme = Theme::of(this);
    setLabelColor(title_, theme.primary);
    setLabelColor(subtitle_, theme.secondary);
}

// `pickShown_` starts at its end value, so a row built as picked shows its check mark at once.
// `icon` may be null; the text keeps the same left edge either way.
ChoiceRow::ChoiceRow(const QString& title, const std::optional<QString>& detail, bool picked, QWidget* icon,
                     std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), title_(title), detail_(detail), picked_(picked), pickShown_(picked ? 1 : 0),
      icon_(icon) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    if (detail) setAccessibleDescription(*detail);
    ButtonKeys::pressOnReturn(this);
    if (icon_) {
        icon_->setParent(this);
        icon_->setFixedSize(40, 40);
        // Lets a press on the icon reach the row underneath, so the icon is part of the click
        // area.
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    hoverAnimation_.setDuration(millis(Theme::motion.quick.duration));
    hoverAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverShown_ = value.toDouble();
        update();
    });
    pickAnimation_.setDuration(millis(Theme::motion.snappy.response));
    pickAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&pickAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pickShown_ = value.toDouble();
        update();
    });
    QObject::connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void ChoiceRow::setPicked(bool picked) {
    if (picked == picked_) return;
    picked_ = picked;
    ease(pickAnimation_, pickShown_, picked ? 1 : 0);
}

void ChoiceRow::ease(QVariantAnimation& animation, double& shown, double target) {
    animation.stop();
    if (!UiContext::of(this).animates()) {
        shown = target;
        update();
        return;
    }
    animation.setStartValue(shown);
    animation.setEndValue(target);
    animation.start();
}

bool ChoiceRow::reduced() const { return UiContext::of(this).reduceMotion; }

// The hover share fades out as the pick comes in, so the two do not add up to 1.03. A hovered row
// halfway through its pick gives 1 + 0.005 + 0.01 = 1.015, and a fully picked one 1.02 with or
// without hover.
double ChoiceRow::scale() const {
    if (reduced()) return 1;
    return 1 + 0.01 * hoverShown_ * (1 - pickShown_) + 0.02 * pickShown_;
}

void ChoiceRow::setHover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    ease(hoverAnimation_, hoverShown_, hover ? 1 : 0);
}

void ChoiceRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHover(true);
}

void ChoiceRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHover(false);
}

void ChoiceRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // In a row 64 px high this puts the icon at y = 12. As a child widget it is not affected by
    // the scaling in paintEvent.
    if (icon_) icon_->move(16, (height() - 40) / 2);
}

// Leaves out the corners beyond the 12 px rounding. The test uses the unscaled rectangle, so the
// click area stays the same while the card grows.
bool ChoiceRow::hitButton(const QPoint& pos) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    return shape.contains(pos);
}

void ChoiceRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const double s = scale();
    // Moving the centre to the origin, scaling and moving back makes the card grow evenly around
    // its middle instead of from the top left corner.
    painter.translate(bounds.center());
    painter.scale(s, s);
    painter.translate(-bounds.center());

    // The border colour and the fill switch at once with the state, while the border width follows
    // the eased pick from 1 to 2 px. Insetting the card by half that width keeps the outer edge of
    // the stroke on the bounds as it thickens.
    const bool lit = hover_ || picked_;
    const double line = 1 + pickShown_;
    const QRectF card = bounds.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor fill = theme.onboardingCard;
    if (!lit) fill = faded(fill, 0.7);
    painter.setBrush(fill);
    painter.setPen(QPen(lit ? theme.accent : faded(theme.secondary, 0.18), line));
    painter.drawRoundedRect(card, 12, 12);

    // In a 400 px row the text runs from 70 to 356, so a title or detail wider than 286 px ends in
    // an ellipsis before it reaches the mark.
    const double textLeft = 16 + 40 + 14;
    const double markWidth = 20;
    const double textRight = bounds.width() - 16 - markWidth - 8;
    const QFont titleFont = Theme::font(15, QFont::DemiBold);
    const QFont detailFont = Theme::font(13, QFont::Normal);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF detailMetrics(detailFont);
    const double textWidth = textRight - textLeft;
    const double blockHeight = titleMetrics.height() + (detail_ ? 2 + detailMetrics.height() : 0);
    double y = (bounds.height() - blockHeight) / 2;
    painter.setFont(titleFont);
    painter.setPen(theme.primary);
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, textWidth));
    if (detail_) {
        y += titleMetrics.height() + 2;
        painter.setFont(detailFont);
        painter.setPen(theme.secondary);
        painter.drawText(QRectF(textLeft, y, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         detailMetrics.elidedText(*detail_, Qt::ElideRight, textWidth));
    }

    const QPointF markCentre(bounds.width() - 16 - markWidth / 2, bounds.height() / 2);
    // The chevron gives way to the check mark as the pick comes in.
    if (pickShown_ < 1) {
        // The painter's opacity stays in force for later drawing, so it is put back to 1 before
        // the focus ring, which would otherwise be faint during a pick.
        painter.setOpacity(1 - pickShown_);
        paintSymbol(painter, QRectF(markCentre - QPointF(6.5, 6.5), QSizeF(13, 13)), "chevron.right",
                    faded(theme.secondary, 0.6));
    }
    if (pickShown_ > 0) {
        painter.setOpacity(pickShown_);
        paintSymbol(painter, QRectF(markCentre - QPointF(10, 10), QSizeF(20, 20)), "checkmark.circle.fill",
                    theme.accent);
    }
    // Inside the border, which hover and the pick already colour.
    painter.setOpacity(1);
    if (showsFocusRing(this)) paintFocusRing(painter, card.adjusted(3, 3, -3, -3), 10, theme);
}

IconTile::IconTile(std::string symbol, bool on, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), on_(on) {
    setFixedSize(40, 40);
}

void IconTile::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

void IconTile::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, 40, 40);
    QPainterPath shape;
    shape.addRoundedRect(tile, 12, 12);
    QColor faint = theme.accent;
    faint.setAlphaF(0.14);
    painter.fillPath(shape, on_ ? QBrush(Theme::brandGradient(tile)) : QBrush(faint));

    const QRectF glyph(11, 11, 18, 18);
    if (on_) {
        paintSymbol(painter, glyph, symbol_, Qt::white);
        return;
    }
    // The glyph in the gradient: drawn as a mask, then filled through it.
    const double ratio = devicePixelRatioF();
    // Sized in device pixels so the glyph stays sharp: at a ratio of 2 the image is 80 x 80, and
    // setting the ratio on it lets the code below keep drawing in 40 x 40 units.
    QImage mask(QSize(40, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and any leftover alpha would show up as gradient.
    mask.fill(Qt::transparent);
    {
        // The inner block ends this painter before the mask is drawn onto the tile.
        QPainter glyphPainter(&mask);
        glyphPainter.setRenderHint(QPainter::Antialiasing);
        paintSymbol(glyphPainter, glyph, symbol_, Qt::black);
        // SourceIn keeps the gradient only in proportion to the alpha already there, so the black
        // of the glyph is replaced and its soft edges survive. The gradient spans the whole tile,
        // so the glyph shows its middle part.
        glyphPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        glyphPainter.fillRect(tile, Theme::brandGradient(tile));
    }
    painter.drawImage(tile, mask);
}
