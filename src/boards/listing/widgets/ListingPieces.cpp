/*
 * Supplies the layout and colour helpers of the listing boards and their self-painted labels,
 * bars, slopes and chips. Widgets look colours up in the theme while painting, either directly or
 * through a stored ThemeColor function, so they hold no colour of their own. Each size hint adds
 * up the same paddings and gaps that the matching paintEvent steps through; the two must be
 * changed together or text is cut.
 */
#include "boards/listing/widgets/ListingPieces.h"

#include <algorithm>
#include <cmath>

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "boards/listing/RankSlopeGeometry.h"
#include "ui/kit/BoardPieces.h"

QVBoxLayout* columnLayout(QWidget* host, int spacing, int margin) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* rowLayout(QWidget* host, int spacing, int margin) {
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// The result remembers which member to read, not a colour, so the same function gives the right
// colour for whichever theme it is passed.
ThemeColor role(QColor Theme::*member) {
    return [member](const Theme& theme) { return theme.*member; };
}

// There is no default case, so a compiler can warn when a new status is left out. The return after
// the switch serves warn and also gives a value outside the enum a colour. The next two functions
// follow the same pattern.
QColor statusColor(LimitStatus status, const Theme& theme) {
    switch (status) {
        case LimitStatus::bad: return theme.bad;
        case LimitStatus::good: return theme.good;
        case LimitStatus::warn: break;
    }
    return theme.warn;
}

QColor chipColor(KeywordChip::Tone tone, const Theme& theme) {
    switch (tone) {
        case KeywordChip::Tone::seasonal: return theme.bad;
        case KeywordChip::Tone::kept: return theme.secondary;
        case KeywordChip::Tone::added: break;
    }
    return theme.accent;
}

QColor tileColor(TileColor color, const Theme& theme) {
    switch (color) {
        case TileColor::accent: return theme.accent;
        case TileColor::warn: return theme.warn;
        case TileColor::bad: return theme.bad;
        case TileColor::good: return theme.good;
        case TileColor::secondary: break;
    }
    return theme.secondary;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Qt decides by itself whether a tooltip is rich text; escaping keeps an angle bracket in the help
// from being read as a tag.
void setHelp(QWidget* widget, const std::string& text) { widget->setToolTip(qs(text).toHtmlEscaped()); }

TextPiece::TextPiece(QString text, QFont font, ThemeColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

// Striking out does not alter the text's width, so a repaint is enough and the layout is left
// alone.
void TextPiece::setStrike(bool strike) {
    strike_ = strike;
    font_.setStrikeOut(strike);
    update();
}

// The padding enters both sizeHint and heightForWidth, so the layout has to ask again.
void TextPiece::setFill(ThemeColor fill, double padX, double padY, double radius) {
    fill_ = std::move(fill);
    padX_ = padX;
    padY_ = padY;
    radius_ = radius;
    updateGeometry();
}

// From here on the piece takes whatever width its column gives and no longer insists on the width
// of its text; this holds for one line too, which is then cut with an ellipsis. Only with more
// lines does the height depend on the width. Values below 1 count as 1.
void TextPiece::setMaxLines(int lines) {
    maxLines_ = std::max(1, lines);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
    updateGeometry();
}

int TextPiece::heightForWidth(int width) const {
    QFontMetricsF metrics(font_);
    const double inner = std::max(1.0, width - 2 * padX_);
    const double wrapped = metrics.boundingRect(QRectF(0, 0, inner, 1e6), Qt::TextWordWrap, text_).height();
    // The wrapped height is rounded to whole lines because it need not be an exact multiple of the
    // line spacing. At a spacing of 16, a height of 47 gives 3 lines; with a maximum of 2 the
    // piece is 32 high plus its padding.
    const int lines = std::clamp(int(std::lround(wrapped / metrics.lineSpacing())), 1, maxLines_);
    return int(std::ceil(lines * metrics.lineSpacing() + 2 * padY_));
}

QSize TextPiece::sizeHint() const {
    QFontMetricsF metrics(font_);
    // A fixed width replaces the measured text and the horizontal padding together, so it has to
    // include the padding.
    double width = fixedWidth_.value_or(std::ceil(metrics.horizontalAdvance(text_)) + 2 * padX_);
    return {int(std::ceil(width)), int(std::ceil(metrics.height() + 2 * padY_))};
}

void TextPiece::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    if (fill_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_(theme));
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    painter.setPen(color_(theme));
    painter.setFont(font_);
    QRectF box = QRectF(rect()).adjusted(padX_, 0, -padX_, 0);
    if (maxLines_ > 1) {
        painter.setClipRect(box);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text_);
        return;
    }
    // A column narrower than the text shows it cut with an ellipsis.
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, box.width() + 0.5));
}

ThemedBar::ThemedBar(double fraction, ThemeColor color, double width, double scale, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(std::move(color)), width_(width), scale_(scale) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ThemedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // This local hides QWidget::height(), hence this->height() below. A scale of 0.8 gives a bar
    // of 5.6, centred in the widget.
    const double height = 7 * scale_;
    paintBar(painter, QRectF(0, (this->height() - height) / 2, width_, height),
             Bar{fraction_, color_(Theme::of(this)), width_, height}, Theme::of(this));
}

void paintRankSlope(QPainter& painter, const QRectF& rect, std::optional<std::int64_t> from,
                    std::optional<std::int64_t> to, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The geometry helpers get only a size and answer in coordinates from 0,0, so the painter is
    // moved to the rectangle's corner. The save and restore around it give the caller back its own
    // origin, pen and brush.
    painter.translate(rect.topLeft());
    QPen dashed(faded(theme.secondary, 0.4), 1);
    dashed.setDashPattern({3, 3});
    painter.setPen(dashed);
    painter.drawLine(RankSlopeGeometry::tenMark(rect.size()));
    // Without a slope only the dashed mark is left. The ring and the dot are drawn after the line
    // so that they lie on top of its ends.
    if (auto slope = RankSlopeGeometry::slope(from, to, rect.size())) {
        QColor color = slope->tone == RankSlopeGeometry::Tone::good  ? theme.good
                       : slope->tone == RankSlopeGeometry::Tone::bad ? theme.bad
                                                                      : theme.secondary;
        painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(slope->line);
        painter.setPen(QPen(color, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(slope->ring(), 3, 3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(slope->dot(), 3.5, 3.5);
    }
    painter.restore();
}

RankSlopeView::RankSlopeView(std::optional<std::int64_t> from, std::optional<std::int64_t> to, QWidget* parent)
    : QWidget(parent), from_(from), to_(to) {
    setFixedSize(70, 22);
}

void RankSlopeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRankSlope(painter, QRectF(rect()), from_, to_, Theme::of(this));
}

namespace {

QString rankBadge(const KeywordChip& chip) { return chip.rank ? "#" + QString::number(*chip.rank) : QString(); }

}  // namespace

KeywordChipView::KeywordChipView(KeywordChip chip, QWidget* parent) : QWidget(parent), chip_(std::move(chip)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setHelp(this, chip_.help);
    setAccessibleName(qs(chip_.help));
}

QSize KeywordChipView::sizeHint() const {
    QFontMetricsF caption(Theme::asCaption()), micro(Theme::asMicro());
    double line = caption.horizontalAdvance(qs(chip_.keyword));
    if (chip_.rank) line += 4 + micro.horizontalAdvance(rankBadge(chip_));
    // The chip is never narrower than its bar of 40 plus 7 at each side. A keyword of 25 with a
    // badge of 10 makes a line of 39, so the chip is 54 wide. The height below adds a gap of 2,
    // the bar's 7 and 4 at top and bottom.
    double width = std::max(line, 40.0) + 14;
    double height = caption.height() + 2 + 7 + 8;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void KeywordChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QColor color = chipColor(chip_.tone, theme);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(color, 0.12));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);

    QFontMetricsF caption(Theme::asCaption());
    QRectF line(7, 4, width() - 14, caption.height());
    painter.setFont(Theme::asCaption());
    painter.setPen(theme.primary);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, qs(chip_.keyword));
    if (chip_.rank) {
        painter.setFont(Theme::asMicro());
        painter.setPen(theme.secondary);
        painter.drawText(line.adjusted(caption.horizontalAdvance(qs(chip_.keyword)) + 4, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, rankBadge(chip_));
    }
    QRectF barBox(7, line.bottom() + 2, 40, 7);
    if (chip_.pop100) {
        // Drawn at half height; the chip still keeps the full 7 points.
        QRectF half(barBox.left(), barBox.center().y() - 1.75, 40, 3.5);
        paintBar(painter, half, Bar{double(*chip_.pop100) / 100, color, 40, 3.5}, theme);
    } else {
        // A chip without pop100 gets a dashed line where the bar would be, so a missing value does
        // not look like a low one.
        QPen dashed(faded(color, 0.5), 1);
        dashed.setDashPattern({2, 2});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(barBox.left(), barBox.center().y() - 0.5, 40, 1));
    }
}

// The maximum is kept at 1 or more because paintEvent divides by it.
RepeatChipView::RepeatChipView(Repeat repeat, int maxCount, QWidget* parent)
    : QWidget(parent), repeat_(std::move(repeat)), max_(std::max(1, maxCount)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(qs(repeat_.item) + " ×" + QString::number(repeat_.count));
}

QSize RepeatChipView::sizeHint() const {
    QFontMetricsF caption(Theme::asCaption()), micro(Theme::asMicro());
    // In order: the word, 4, the bar of 24, 4 and the count, with 7 at each end. A word of 30 and
    // a count of 12 need 88.
    double width = caption.horizontalAdvance(qs(repeat_.item)) + 4 + 24 + 4 +
                   micro.horizontalAdvance("×" + QString::number(repeat_.count)) + 14;
    return {int(std::ceil(width)), int(std::ceil(caption.height() + 4))};
}

void RepeatChipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(theme.secondary, 0.10));
    // Half the height as the radius makes the ends full half circles at any font size.
    const double radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    QFontMetricsF caption(Theme::asCaption());
    double x = 7;
    painter.setFont(Theme::asCaption());
    painter.setPen(theme.primary);
    const double word = caption.horizontalAdvance(qs(repeat_.item));
    painter.drawText(QRectF(x, 0, word + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, qs(repeat_.item));
    x += word + 4;
    const double barHeight = 7 * 0.7;
    paintBar(painter, QRectF(x, (height() - barHeight) / 2, 24, barHeight),
             Bar{double(repeat_.count) / max_, theme.secondary, 24, barHeight}, theme);
    x += 24 + 4;
    painter.setFont(Theme::asMicro());
    painter.setPen(theme.secondary);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     "×" + QString::number(repeat_.count));
}
