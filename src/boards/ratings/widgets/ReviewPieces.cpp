/*
 * Measures and paints the rows of the review list and of its navigation, and finds the tooltip for
 * a point in a review row. Painting and tooltips take the header's positions from one shared
 * function, so a tip matches the piece under the pointer. The measured height and the painted row
 * step through the same paddings, gaps and optional parts, so a change to one has to be made in
 * the other. The functions keep no row state; what they need comes in with the call.
 */
#include "boards/ratings/widgets/ReviewPieces.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/Symbol.h"

namespace {

// Shared by measuring, painting and hit testing: side and top padding, header height, and the gap
// before the title and the body.
constexpr double kPadX = 14, kPadY = 9, kHeader = 18, kGap = 3;

QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

// One line when the text fits the width, else the two the row shows: a
// single advance, far cheaper than wrapping, which a list of thousands of
// rows asks for every row.
double bodyHeight(const QString& body, double width) {
    // Built on the first call in each thread and then reused. At namespace scope it would be built
    // before the application object that fonts depend on.
    static thread_local QFontMetricsF metrics(Theme::asBody());
    // A line break needs the second line however short the text is. Without one, a text 500 wide
    // in a width of 300 gets two lines, and so does one 5,000 wide.
    const bool oneLine = !body.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(body) <= width;
    return (oneLine ? 1 : 2) * metrics.lineSpacing();
}

// A title of a single dot is treated like an empty one, both in the height and in the painting.
bool showsTitle(const Review& review) { return !review.title.empty() && review.title != "."; }

// Where the header's pieces stand; the tooltips ask the same geometry.
struct HeaderPlaces {
    QRectF stars, icon, flag, day, dot, mark;
};

// Places the pieces from left to right, 8 apart, with the mark tied to the right edge. For a row
// starting at 0 and stars 64 wide, the icon starts at 86 and the flag at 110; in a row 400 wide
// the mark spans 356 to 386.
HeaderPlaces headerPlaces(const QRectF& rect, const Review& review) {
    HeaderPlaces at;
    const double top = rect.top() + kPadY;
    double x = rect.left() + kPadX;
    const QSizeF stars = ratingStarsSize(12);
    at.stars = QRectF(x, top + (kHeader - stars.height()) / 2, stars.width(), stars.height());
    x = at.stars.right() + 8;
    at.icon = QRectF(x, top + 1, 16, 16);
    x = at.icon.right() + 8;
    const double flagWidth = QFontMetricsF(Theme::asBody()).horizontalAdvance(QString::fromStdString(flag(review.cc)));
    at.flag = QRectF(x, top, flagWidth, kHeader);
    x = at.flag.right() + 8;
    const double dayWidth =
        QFontMetricsF(Theme::asCaption()).horizontalAdvance(ReviewsRules::shortDate(review.date));
    at.day = QRectF(x, top, dayWidth, kHeader);
    // The dot is 8 high in a header of 18, so an offset of 5 centres it.
    at.dot = QRectF(at.day.right() + 8, top + 5, 8, 8);
    at.mark = QRectF(rect.right() - kPadX - 30, top, 30, kHeader);
    return at;
}

}  // namespace

QColor topicColor(ReviewTopic topic, const Theme& theme) {
    switch (topic) {
        case ReviewTopic::price: return theme.bad;
        case ReviewTopic::content: return QColor::fromRgba(Theme::Chart::violet);
        case ReviewTopic::bug: return theme.warn;
        case ReviewTopic::praise: return theme.good;
        case ReviewTopic::other: break;
    }
    // The other topic ends here, as would a value outside the listed ones.
    return faded(theme.secondary, 0.6);
}

QColor appGroupColor(int paletteIndex) {
    // Indexes past the end of the palette wrap around, so groups beyond its length repeat colours
    // from the start.
    return QColor::fromRgba(Theme::Chart::all[std::size_t(paletteIndex) % Theme::Chart::all.size()]);
}

// With a line spacing of 16 for both fonts, a titled review with a one-line body takes 27 for
// padding and header, 19 for the title, 19 for the body and 9 below: 74. With neither title nor
// body it is 36.
double reviewLineHeight(const Review& review, double width) {
    double height = kPadY + kHeader;
    if (showsTitle(review)) height += kGap + QFontMetricsF(semibold(Theme::asBody())).lineSpacing();
    const QString body = QString::fromStdString(review.body);
    if (!body.isEmpty()) height += kGap + bodyHeight(body, width - 2 * kPadX);
    // Rounded up because the delegate cuts the height to an integer, which would otherwise take a
    // fraction off the last line.
    return std::ceil(height + kPadY);
}

// The painter is shared between rows, so its state is saved here and restored at the end. The wash
// goes first because the rest is drawn over it.
void paintReviewLine(QPainter& painter, const QRectF& rect, const ReviewLineInputs& line, const Theme& theme) {
    const Review& review = *line.review;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (line.selected) {
        QColor wash = theme.accent;
        wash.setAlphaF(0.14);
        painter.fillRect(rect, wash);
        painter.fillRect(QRectF(rect.left(), rect.top(), 3, rect.height()), theme.accent);
    }
    const HeaderPlaces at = headerPlaces(rect, review);
    paintRatingStars(painter, at.stars.topLeft(), double(review.stars.value_or(0)), 12, theme);
    paintAppIcon(painter, at.icon, appIconFace(review.appId), theme);
    painter.setFont(Theme::asBody());
    painter.setPen(theme.primary);
    painter.drawText(at.flag, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(flag(review.cc)));
    painter.setFont(Theme::asCaption());
    painter.setPen(theme.secondary);
    painter.drawText(at.day, Qt::AlignLeft | Qt::AlignVCenter, ReviewsRules::shortDate(review.date));
    painter.setPen(Qt::NoPen);
    painter.setBrush(topicColor(ReviewsRules::shownTopic(review.topic), theme));
    painter.drawEllipse(at.dot);

    // The reply mark: a skipped review shows the same check as a replied one.
    const QColor markColor = line.needs ? theme.warnText : theme.goodText;
    painter.setBrush(theme.tint(line.needs ? theme.warn : theme.good));
    painter.drawRoundedRect(at.mark.adjusted(0, 1, 0, -1), 8, 8);
    paintSymbol(painter, QRectF(at.mark.center() - QPointF(6.5, 6.5), QSizeF(13, 13)),
                line.needs ? "arrowshape.turn.up.left.fill" : "checkmark", markColor);

    // From here y advances by the same steps as reviewLineHeight().
    double y = rect.top() + kPadY + kHeader;
    const double textWidth = rect.width() - 2 * kPadX;
    if (showsTitle(review)) {
        const QFont font = semibold(Theme::asBody());
        const QFontMetricsF metrics(font);
        y += kGap;
        painter.setFont(font);
        painter.setPen(theme.primary);
        // A long title is shortened with an ellipsis, so it keeps to the single line counted in
        // the height.
        painter.drawText(QRectF(rect.left() + kPadX, y, textWidth, metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(QString::fromStdString(review.title), Qt::ElideRight, textWidth));
        y += metrics.lineSpacing();
    }
    const QString body = QString::fromStdString(review.body);
    if (!body.isEmpty()) {
        y += kGap;
        painter.setFont(Theme::asBody());
        painter.setPen(theme.secondary);
        // The rectangle is one or two lines high, and the text wraps inside it; lines beyond that
        // are clipped.
        painter.drawText(QRectF(rect.left() + kPadX, y, textWidth, bodyHeight(body, textWidth)),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, body);
    }
    QColor divider = theme.cardStroke;
    divider.setAlphaF(divider.alphaF() * 0.5);
    // The last pixel row belongs to the line between reviews, inside the row's own height.
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), divider);
    painter.restore();
}

// Only the header's pieces have tips; elsewhere the result is empty and the caller falls back to
// its default.
QString reviewLineTip(const QRectF& rect, const ReviewLineInputs& line, const QPointF& at) {
    const Review& review = *line.review;
    const HeaderPlaces places = headerPlaces(rect, review);
    if (places.stars.contains(at)) return ratingStarsLabel(double(review.stars.value_or(0)));
    if (places.icon.contains(at)) return QString::fromStdString(review.app);
    if (places.flag.contains(at)) return QString::fromStdString(review.cc).toUpper();
    // The dot is small, so its target grows by 3 on each side, from 8 by 8 to 14 by 14.
    if (places.dot.adjusted(-3, -3, 3, 3).contains(at))
        return ReviewsRules::label(ReviewsRules::shownTopic(review.topic));
    if (places.mark.contains(at)) return line.needs ? QStringLiteral("Needs reply") : QStringLiteral("Replied");
    return {};
}

// Fills the row from both ends: x moves right past the icon or swatch, right moves left past the
// badge and count, and the title and bar share what remains between them.
void paintReviewNavRow(QPainter& painter, const QRectF& rect, const ReviewNavRow& row, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (row.on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(theme.secondary, 0.18));
        painter.drawRoundedRect(rect, 6, 6);
    }
    const QRectF inner = rect.adjusted(8, 5, -8, -5);
    double x = inner.left();
    // An icon takes precedence over a swatch. It uses 20 and a gap of 8, a swatch 10 and 8; with
    // neither, the title starts at the left edge.
    if (row.icon) {
        paintAppIcon(painter, QRectF(x, inner.center().y() - 10, 20, 20), appIconFace(*row.icon), theme);
        x += 28;
    } else if (row.swatch) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*row.swatch);
        painter.drawRoundedRect(QRectF(x, inner.center().y() - 5, 10, 10), 5, 5);
        x += 18;
    }
    double right = inner.right();
    // No badge is drawn for zero, and the count then moves to the right edge.
    if (row.needs > 0) {
        QFont font = Theme::asMicro();
        const QString text = QString::number(row.needs);
        const double width = QFontMetricsF(font).horizontalAdvance(text) + 12;
        const QRectF badge(right - width, inner.center().y() - 8, width, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(Theme::badgeAmber));
        painter.drawRoundedRect(badge, 8, 8);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, text);
        right = badge.left() - 8;
    }
    const QString count = QString::number(row.count);
    painter.setFont(Theme::asBody());
    const double countWidth = QFontMetricsF(Theme::asBody()).horizontalAdvance(count);
    painter.setPen(theme.secondary);
    painter.drawText(QRectF(right - countWidth, inner.top(), countWidth, inner.height()), Qt::AlignVCenter, count);
    // With an inner right edge of 200, a badge 20 wide and a count 16 wide, the badge starts at
    // 180, the count spans 156 to 172, and the title must end by 148.
    right -= countWidth + 8;

    const QFontMetricsF metrics(Theme::asBody());
    painter.setPen(theme.primary);
    // In a very narrow row the remaining width can fall below zero, so the width for shortening
    // the title is held at 0.
    painter.drawText(QRectF(x, inner.top(), right - x, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(row.title, Qt::ElideRight, std::max(0.0, right - x)));
    // The bar drawn at 60 % of its height about its centre.
    const double barWidth = std::min(110.0, std::max(0.0, right - x));
    // The slot is 7 high and the bar 4.2. Starting 1.4 down puts its centre at 1.4 + 2.1 = 3.5,
    // the middle of the slot.
    const double barTop = inner.top() + metrics.height() + 3 + 7 * 0.2;
    paintBar(painter, QRectF(x, barTop, barWidth, 7 * 0.6), Bar{row.share, row.bar, barWidth, 7 * 0.6}, theme);
    painter.restore();
}
