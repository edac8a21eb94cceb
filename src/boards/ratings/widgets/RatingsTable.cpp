/*
 * Lays out and paints the ratings table as a header strip and one line per app. Header and line
 * each compute their cells with ratingsCells from their own columns and size, whenever they paint
 * or answer a tooltip, so they align only when given equal columns and equal widths. A column that
 * is not shown comes back as an empty rectangle, and titles, painting and help skip it on that
 * sign. The figures, bar lengths and growth come from RatingsRules, and a dash is painted where a
 * value is missing.
 */
#include "boards/ratings/widgets/RatingsTable.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "boards/ratings/RatingsRules.h"
#include "boards/ratings/widgets/RatingsCharts.h"
#include "boards/watch/widgets/WatchPieces.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/PointHelp.h"
#include "ui/kit/RatingViews.h"

namespace {

// Shared by the header's gains title and by the gains cell of a line that has no 30-day count.
constexpr const char* kGainsHelp =
    "Rivals added this week have no change yet. The 30-day column fills in as history builds.";

// The half pixel of slack keeps a text that was measured to fit its cell exactly from being elided
// through rounding.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width() + 0.5));
}

QColor growthColor(double value, const Theme& theme) {
    if (value > 0) return theme.goodText;
    if (value < 0) return theme.badText;
    return theme.secondary;
}

QColor gainColor(std::int64_t gain, const Theme& theme) {
    if (gain > 0) return theme.goodText;
    if (gain < 0) return theme.badText;
    return theme.secondary;
}

}  // namespace

// Has to stay in step with paintSignedGrowth: an arrow of 14 and a gap of 4 precede the text
// unless the value is zero. A text 30 wide therefore needs 48, or 30 at zero.
double signedGrowthWidth(double value, const QFont& font) {
    const double text = QFontMetricsF(font).horizontalAdvance(RatingsRules::growthText(value));
    return value == 0 ? text : 14 + 4 + text;
}

double paintSignedGrowth(QPainter& painter, const QPointF& baseline, double value, const QFont& font,
                         const Theme& theme) {
    const QColor color = growthColor(value, theme);
    const QFontMetricsF metrics(font);
    double x = baseline.x();
    if (value != 0) {
        // The middle of the text's box, found from its baseline. With an ascent of 10, a descent
        // of 2 and a baseline at 20, the box runs from 10 to 22 and the arrow is centred on 16.
        const double mid = baseline.y() - metrics.ascent() / 2 + metrics.descent() / 2;
        paintBrandIcon(painter, QRectF(x, mid - 7, 14, 14), value > 0 ? BrandIcon::rankUp : BrandIcon::rankDown,
                       BrandIconStyle::templateStyle, theme, color);
        x += 14 + 4;
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, baseline.y()), RatingsRules::growthText(value));
    return signedGrowthWidth(value, font);
}

// Turns the column widths into rectangles for one row. The app column gets what the others leave;
// if that is too little, the others shrink towards their snug widths, and then the cells are
// placed from left to right.
RatingsCells ratingsCells(const RatingsRules::Columns& c, double width, double height) {
    const RatingsRules::Columns snug = RatingsRules::snug(c.wc);
    double widths[] = {c.rating, c.ratings, c.gains, c.growth, c.history};
    const double least[] = {snug.rating, snug.ratings, snug.gains, snug.growth, snug.history};
    double fixed = 0;
    // Starts at one for the app column, which is counted whatever the other widths are.
    int shown = 1;
    for (double w : widths)
        if (w > 0) {
            fixed += w;
            ++shown;
        }
    // The row has margins of 14 at both ends and a gap of 14 between neighbours. At a width of 500
    // with five other columns totalling 300, the app column gets 500 - 28 - 300 - 70 = 102.
    double app = width - 28 - fixed - 14 * (shown - 1);
    // An app column below its least width, or a name that does not fit,
    // takes what the other columns hold beyond their content, the column
    // with the most to spare first; the row never runs past its end for it.
    const double want = std::max(c.appMin, c.appWant);
    // Indices into widths. The stable sort keeps this order among columns with equal spare width,
    // so growth gives way before rating, and history last. Sorting ends before any width changes,
    // so the comparison sees steady values.
    std::size_t order[] = {3, 0, 1, 2, 4};
    std::stable_sort(std::begin(order), std::end(order),
                     [&](std::size_t a, std::size_t b) { return widths[a] - least[a] > widths[b] - least[b]; });
    for (std::size_t i : order) {
        if (app >= want || widths[i] <= 0) continue;
        // Takes only what is still needed. With the app column at 80 and 120 wanted, a column with
        // 30 to spare gives 30 and the next, with 20 to spare, gives 10. The inner max leaves a
        // column already under its snug width alone and keeps the clamp's upper bound from falling
        // below its lower one.
        const double taken = std::clamp(want - app, 0.0, std::max(0.0, widths[i] - least[i]));
        widths[i] -= taken;
        app += taken;
    }
    app = std::max(app, c.appMin);
    RatingsCells cells;
    double x = 14;
    // The calls below must follow the order on screen, since each shown cell moves x on. A hidden
    // column moves nothing and so leaves no double gap: an app cell of 120 spans 14 to 134, and
    // the next shown cell starts at 148.
    auto next = [&](double w) {
        if (w <= 0) return QRectF();
        const QRectF r(x, 0, w, height);
        x += w + 14;
        return r;
    };
    cells.app = next(app);
    cells.rating = next(widths[0]);
    cells.ratings = next(widths[1]);
    cells.gains = next(widths[2]);
    cells.growth = next(widths[3]);
    cells.history = next(widths[4]);
    return cells;
}

RatingsHeader::RatingsHeader(RatingsRules::Columns columns, QWidget* parent) : QWidget(parent), columns_(columns) {
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The words and the conditions are repeated in paintEvent, so a title changed here must be changed
// there too.
QStringList RatingsHeader::titles() const {
    const RatingsCells cells = ratingsCells(columns_, width(), height());
    QStringList out{"App"};
    if (!cells.rating.isEmpty()) out << "Rating";
    if (!cells.ratings.isEmpty()) out << "Ratings";
    if (!cells.gains.isEmpty()) out << "+7 d · 30 d";
    if (!cells.growth.isEmpty()) out << "% / wk";
    if (!cells.history.isEmpty()) out << "8 days";
    return out;
}

void RatingsHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Theme& theme = Theme::of(this);
    painter.fillRect(rect(), theme.card);
    const RatingsCells cells = ratingsCells(columns_, width(), height());
    const QFont font = Theme::asMicro();
    drawText(painter, cells.app, "App", font, theme.secondary);
    if (!cells.rating.isEmpty()) drawText(painter, cells.rating, "Rating", font, theme.secondary);
    if (!cells.ratings.isEmpty()) drawText(painter, cells.ratings, "Ratings", font, theme.secondary);
    if (!cells.gains.isEmpty()) drawText(painter, cells.gains, "+7 d · 30 d", font, theme.secondary);
    if (!cells.growth.isEmpty()) drawText(painter, cells.growth, "% / wk", font, theme.secondary);
    if (!cells.history.isEmpty()) drawText(painter, cells.history, "8 days", font, theme.secondary);
}

bool RatingsHeader::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const RatingsCells cells = ratingsCells(columns_, width(), height());
    QString text;
    // Only these two columns have help; over the rest of the header a tooltip still showing is
    // hidden. An empty cell contains no point, so a hidden column cannot answer.
    if (cells.gains.contains(help->pos())) text = kGainsHelp;
    else if (cells.growth.contains(help->pos())) text = "Ratings gained this week as % of last week's total";
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text.toHtmlEscaped(), this);
    return true;
}

// maxAbs scales the gain bars and cMaxLog the count bar, so bars can be compared between lines
// only if all the lines get the same two values.
RatingsLine::RatingsLine(RivalRow row, std::int64_t maxAbs, double cMaxLog, std::optional<QImage> icon, WidthClass wc,
                         RatingsRules::Columns columns, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), maxAbs_(maxAbs), cMaxLog_(cMaxLog), icon_(std::move(icon)), wc_(wc),
      columns_(columns) {
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(appName(row_.appId, row_.name)));
}

// Cells are separated by gaps, so at most one holds the point; a point in a gap or margin gives an
// empty string.
QString RatingsLine::helpAt(const QPointF& point) const {
    const RatingsCells cells = ratingsCells(columns_, width(), height());
    const bool rated = RatingsRules::hasRatings(row_);
    if (cells.app.contains(point)) return QString::fromStdString(appName(row_.appId, row_.name));
    if (cells.rating.contains(point))
        return rated && row_.avg ? QString::asprintf("%.2f of 5 stars", *row_.avg) : QString("No ratings yet");
    if (cells.ratings.contains(point)) return RatingsRules::grouped(row_.count.value_or(0)) + " ratings";
    if (cells.gains.contains(point)) return row_.count30d ? QString("30 days") : QString(kGainsHelp);
    if (cells.growth.contains(point))
        return RatingsRules::weeklyGrowth(row_) ? RatingsRules::growthAccessible(*RatingsRules::weeklyGrowth(row_))
                                                : QString("Needs a week of history");
    return {};
}

bool RatingsLine::event(QEvent* event) {
    if (showPointHelp(this, event, [this](QPointF point) { return helpAt(point); })) return true;
    return QWidget::event(event);
}

void RatingsLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QColor ours = Tint::ours(theme);
    // Filled first, because everything else in the line is painted over the tint.
    if (row_.ours) painter.fillRect(rect(), theme.tint(ours));
    const RatingsCells cells = ratingsCells(columns_, width(), height());
    const QFont body = weighted(Theme::asBody(), row_.ours ? QFont::DemiBold : QFont::Normal);
    const QFont micro = weighted(Theme::asMicro(), row_.ours ? QFont::DemiBold : QFont::Normal);
    const QFontMetricsF microMetrics(micro);
    const double mid = height() / 2.0;
    const bool rated = RatingsRules::hasRatings(row_);
    const std::string name = appName(row_.appId, row_.name);

    // App: icon and name.
    paintRivalIcon(painter, QRectF(cells.app.left(), mid - 9, 18, 18), {row_.appId, name, row_.ours, icon_}, theme);
    // The name starts 26 in: the icon's 18 and a gap of 8.
    drawText(painter, cells.app.adjusted(26, 0, 0, 0), QString::fromStdString(name), body, theme.primary);

    // Rating: stars and the average. A column that no line fills is left out.
    const bool ratingShown = !cells.rating.isEmpty(), growthShown = !cells.growth.isEmpty();
    if (ratingShown && rated && row_.avg) {
        const QSizeF stars = ratingStarsSize(10);
        paintRatingStars(painter, QPointF(cells.rating.left(), mid - stars.height() / 2), *row_.avg, 10, theme);
        drawText(painter, cells.rating.adjusted(stars.width() + 6, 0, 0, 0), QString::asprintf("%.2f", *row_.avg), micro,
                 theme.primary);
    } else if (ratingShown) {
        drawText(painter, cells.rating, "–", body, theme.secondary);
    }

    // Ratings: the log-scale bar and the count.
    if (!cells.ratings.isEmpty()) {
        const double barWidth = RatingsRules::ratingsBarWidth(wc_);
        QColor rival = theme.secondary;
        rival.setAlphaF(rival.alphaF() * 0.45);
        const Bar bar{RatingsRules::countFraction(row_, cMaxLog_), row_.ours ? ours : rival, barWidth, 7};
        paintBar(painter, QRectF(cells.ratings.left(), mid - 3.5, barWidth, 7), bar, theme);
        // The count is dereferenced without a check of its own, so hasRatings must be true only
        // for a row that has a count.
        drawText(painter, cells.ratings.adjusted(barWidth + 8, 0, 0, 0),
                 rated ? RatingsRules::grouped(*row_.count) : QString("–"), micro, theme.primary);
    }

    // Gains: the 30-day and 7-day bars over one track, then both numbers.
    if (!cells.gains.isEmpty()) {
        const double track = RatingsRules::gainBarWidth(wc_);
        const QRectF frame(cells.gains.left(), mid - 3, track, 6);
        QColor faint = theme.secondary;
        faint.setAlphaF(faint.alphaF() * 0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faint);
        painter.drawRoundedRect(frame, 3, 3);
        // Both bars start at the track's left edge. The month goes first so that the week lies
        // over it, and a weekly loss is told by its colour, not by its direction.
        const RatingsRules::GainBars bars = RatingsRules::gainBars(row_, maxAbs_, track);
        if (bars.month > 0) {
            painter.setBrush(theme.tint(theme.good));
            painter.drawRoundedRect(QRectF(frame.left(), frame.top(), bars.month, 6), 3, 3);
        }
        if (bars.week > 0) {
            painter.setBrush(bars.weekLoss ? theme.bad : theme.good);
            painter.drawRoundedRect(QRectF(frame.left(), frame.top(), bars.week, 6), 3, 3);
        }
        // The zero only picks the colour: a missing week is drawn as a dash in the same secondary
        // colour as no change.
        const std::int64_t week = row_.count7d.value_or(0);
        const QString weekText = row_.count7d ? RatingsRules::signedCount(*row_.count7d) : QString("–");
        const QFont semibold = weighted(Theme::asMicro(), QFont::DemiBold);
        double x = frame.right() + 8;
        const double weekWidth = QFontMetricsF(semibold).horizontalAdvance(weekText);
        drawText(painter, QRectF(x, 0, weekWidth + 1, height()), weekText, semibold, gainColor(week, theme));
        x += weekWidth + 8;
        // The 30-day number follows the measured week text and is elided at the cell's right edge.
        // With a track of 60 and a week text 30 wide, it starts 60 + 8 + 30 + 8 = 106 into the
        // cell.
        drawText(painter, QRectF(x, 0, cells.gains.right() - x, height()),
                 row_.count30d ? RatingsRules::signedCount(*row_.count30d) : QString("–"), micro, theme.secondary);
    }

    // Growth.
    const auto growth = RatingsRules::weeklyGrowth(row_);
    if (growthShown && growth) {
        // Centres the text's box on the line. With a middle of 20, an ascent of 10 and a descent
        // of 2, the baseline is 20 - 6 + 10 = 24, from which paintSignedGrowth puts its arrow back
        // at 20.
        const double baseline = mid - (microMetrics.ascent() + microMetrics.descent()) / 2 + microMetrics.ascent();
        painter.save();
        // paintSignedGrowth does not elide, so the clip holds it inside its cell; the restore
        // lifts the clip before the history is drawn.
        painter.setClipRect(cells.growth);
        paintSignedGrowth(painter, QPointF(cells.growth.left(), baseline), *growth, micro, theme);
        painter.restore();
    } else if (growthShown) {
        drawText(painter, cells.growth, "–", micro, theme.secondary);
    }

    // History: the last 8 counts.
    if (!cells.history.isEmpty()) {
        const auto points = RatingsRules::recentCounts(row_);
        // A trend needs two counts to have a line between them.
        if (points.size() < 2) {
            drawText(painter, cells.history, "–", micro, theme.secondary);
        } else {
            paintTrendLine(painter, QRectF(cells.history.left(), mid - 12, 110, 24), points,
                           row_.ours ? ours : theme.secondary, 1.5);
        }
    }

    // The separator is painted last so that it stays visible on our tinted line as well.
    QColor rule = theme.cardStroke;
    rule.setAlphaF(rule.alphaF() * 0.5);
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), rule);
}
