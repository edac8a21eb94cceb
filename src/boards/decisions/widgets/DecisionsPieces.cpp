/*
 * Paints the parts of the decisions board (chips and marks, table header and rows, tiles,
 * navigation column, decided list) and works out what lies under a point. Nothing is kept between
 * calls: the callers pass the painter, the rectangle, the data and the theme. Drawing and lookup
 * share their geometry, so they have to change together: `columns` places the header, the rows and
 * the row tooltips, and the navigation constants place the painted rows, the hit test and the
 * keyboard row rectangle. Chip widths are measured by separate functions, so that a caller can
 * reserve the space before painting.
 */
#include "boards/decisions/widgets/DecisionsPieces.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "boards/listing/widgets/ListingPieces.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/Symbol.h"

namespace DecisionsPieces {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// Cuts the value with "…" when it is wider than the rectangle, which is why callers that size a
// rectangle from `textWidth` add a pixel or two. The font and the pen stay set on the painter
// afterwards, so code that draws a shape next has to set its own pen.
void text(QPainter& painter, const QRectF& rect, const QString& value, const QFont& font, const QColor& colour,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    painter.setFont(font);
    painter.setPen(colour);
    QString shown = QFontMetricsF(font).elidedText(value, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(align) | Qt::TextSingleLine, shown);
}

// Replaces the colour's alpha rather than multiplying it.
QColor alpha(QColor colour, double a) {
    colour.setAlphaF(float(a));
    return colour;
}

void dashedCircle(QPainter& painter, const QRectF& box, const Theme& theme) {
    QPen pen(alpha(theme.secondary, 0.6), 1.2);
    // Dash lengths count in pen widths. Dividing by 1.2 turns them into pixels: 2 drawn, 1.5 left
    // out. The inset of 0.6 below is half the pen, so the stroke stays inside the box.
    pen.setDashPattern({2 / 1.2, 1.5 / 1.2});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(0.6, 0.6, -0.6, -0.6));
}

// `height` is the nominal height; a caller's 7 gives a bar of 3.5 whose top is at `topLeft`.
void halfBar(QPainter& painter, QPointF topLeft, double fraction, const QColor& colour, double width, double height,
             const Theme& theme) {
    // Drawn at half its height about the leading edge.
    paintBar(painter, QRectF(topLeft.x(), topLeft.y(), width, height * 0.5), {fraction, colour, width, height * 0.5},
             theme);
}

}  // namespace

// The detail panel also measures its line limits with these fonts, so a new size changes the text
// and the limits together.
QFont caption() { return Theme::font(12, QFont::Normal); }
QFont caption2() { return Theme::font(11, QFont::Normal); }
QFont callout() { return Theme::font(13, QFont::Normal); }

// A kind not tested here takes the warn colours of the last line, so an unknown kind still gets a
// readable chip.
KindStyle kindStyle(const std::string& kind, const Theme& theme) {
    QString name = q(DecisionRules::kindName(kind));
    if (kind == "money") return {name, theme.tint(theme.bad), theme.badText};
    if (kind == "dead") return {name, theme.tint(theme.accent), theme.accentText};
    if (kind == "fix") return {name, theme.tint(QColor(Theme::Chart::violet)), QColor(Theme::Chart::violet)};
    if (kind == "keep") return {name, alpha(theme.secondary, 0.14), theme.secondary};
    return {name, theme.tint(theme.warn), theme.warnText};
}

// The palette's size goes along so that the index can be chosen within it; a slug without an index
// gets the secondary colour.
QColor appTint(const std::string& slug, const Theme& theme) {
    auto index = DecisionRules::appTintIndex(slug, Theme::Chart::all.size());
    return index ? QColor(Theme::Chart::all[*index]) : theme.secondary;
}

// There is no default case, so a compiler can warn when a filter is added without a colour. The
// last return covers a value outside the enumerators. The colours are not those of the kind chips
// throughout: `dead` is blue here and accent there.
QColor filterColour(DecisionsFilter filter, const Theme& theme) {
    switch (filter) {
        case DecisionsFilter::forYou: return theme.accent;
        case DecisionsFilter::money: return theme.bad;
        case DecisionsFilter::dead: return QColor(Theme::Chart::blue);
        case DecisionsFilter::opp: return theme.warn;
        case DecisionsFilter::fix: return QColor(Theme::Chart::violet);
        case DecisionsFilter::keep:
        case DecisionsFilter::stale: return theme.secondary;
        case DecisionsFilter::decided: return theme.good;
    }
    return theme.secondary;
}

// Must measure with the font `paintKindChip` draws with, or the name would be cut. The 14 is 7
// pixels on either side of the centred text.
double kindChipWidth(const std::string& kind) {
    return textWidth(Theme::font(11, QFont::DemiBold), q(DecisionRules::kindName(kind))) + 14;
}

// `leftCentre` is the middle of the chip's left edge, so the chip reaches 8 pixels above and below
// it. A radius of half the height makes the ends round.
void paintKindChip(QPainter& painter, QPointF leftCentre, const std::string& kind, const Theme& theme) {
    KindStyle style = kindStyle(kind, theme);
    QFont font = Theme::font(11, QFont::DemiBold);
    QRectF chip(leftCentre.x(), leftCentre.y() - 8, kindChipWidth(kind), 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.bg);
    painter.drawRoundedRect(chip, 8, 8);
    text(painter, chip, style.name, font, style.fg, Qt::AlignCenter);
}

// An app with an icon fills the square. The other two marks are smaller and centred: in a 16 pixel
// square the portfolio symbol is 12 wide and the coloured tile 10.4.
void paintAppMark(QPainter& painter, const QRectF& square, const std::string& slug, const Theme& theme) {
    if (AppIcons::row(slug)) {
        paintAppIcon(painter, square, appIconFace(slug), theme);
    } else if (slug == "portfolio") {
        double side = square.width() * 0.75;
        paintSymbol(painter, QRectF(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                    "square.grid.2x2", theme.secondary);
    } else {
        double side = square.width() * 0.65;
        QRectF tile(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.setPen(Qt::NoPen);
        painter.setBrush(appTint(slug, theme));
        painter.drawRoundedRect(tile, 0.225 * side, 0.225 * side);
    }
}

// Only the exact value "rule" draws the gear. An absent `from` takes the other path, where
// `DecisionRules::who` supplies the letter for it.
void paintWhoMark(QPainter& painter, const QRectF& square, const std::optional<std::string>& from, const Theme& theme) {
    bool rule = from && *from == "rule";
    painter.setPen(Qt::NoPen);
    painter.setBrush(alpha(rule ? theme.secondary : theme.accent, 0.2));
    painter.drawEllipse(square);
    if (rule) {
        paintSymbol(painter, square.adjusted(3, 3, -3, -3), "gearshape.fill", theme.primary);
        return;
    }
    text(painter, square, q(DecisionRules::who(from).glyph), Theme::font(11, QFont::Bold), theme.primary,
         Qt::AlignCenter);
}

QString predChipText(const std::optional<Prediction>& prediction) {
    if (!prediction) return QStringLiteral("no precedent");
    return q(DecisionRules::choiceLabel(prediction->choice)) + QStringLiteral(" ⇥");
}

// The two cases use different fonts and padding, and they have to match those in `paintPredChip`,
// which takes the chip's width from here.
double predChipWidth(const std::optional<Prediction>& prediction) {
    if (!prediction) return textWidth(caption2(), predChipText(prediction)) + 12;
    return textWidth(Theme::font(12, QFont::Medium), predChipText(prediction)) + 14;
}

void paintPredChip(QPainter& painter, QPointF leftCentre, const std::optional<Prediction>& prediction,
                   const Theme& theme) {
    // The chip is 18 high about the given point. Its dashed border is drawn half a pixel inside,
    // so the one pixel line stays within that width.
    QRectF chip(leftCentre.x(), leftCentre.y() - 9, predChipWidth(prediction), 18);
    QPen pen(prediction ? alpha(theme.good, 0.6) : alpha(theme.secondary, 0.4), 1);
    pen.setDashPattern({3, 2});
    painter.setPen(pen);
    painter.setBrush(prediction ? theme.tint(theme.good) : QColor(Qt::transparent));
    painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (prediction)
        text(painter, chip, predChipText(prediction), Theme::font(12, QFont::Medium), theme.goodText, Qt::AlignCenter);
    else
        text(painter, chip, predChipText(prediction), caption2(), theme.secondary, Qt::AlignCenter);
}

// Draws whichever small visuals the item has, from left to right, and returns the x where the
// following text may start; with none it is the starting x. The width is not limited here, so the
// caller has to clip.
double paintVisual(QPainter& painter, QPointF leftCentre, const DecisionItem& item, const Theme& theme) {
    double x = leftCentre.x(), y = leftCentre.y();
    auto gap = [&] { x += 6; };
    if (item.fromRank) {
        // The slope is 36 wide and 2 pixels follow it before the text. A missing target is drawn
        // as rank 100 and written as a dash.
        paintRankSlope(painter, QRectF(x, y - 7, 36, 14), item.fromRank, item.toRank.value_or(100), theme);
        x += 38;
        QString move = "#" + QString::number(*item.fromRank) + " → " +
                       (item.toRank ? "#" + QString::number(*item.toRank) : QStringLiteral("—"));
        double w = textWidth(caption2(), move);
        text(painter, QRectF(x, y - 8, w + 1, 16), move, caption2(), theme.badText);
        x += w;
        gap();
    }
    if (item.pop) {
        // The bar is 4.2 high and 16 wide, and `pop` is taken as a percentage: 45 fills 0.45 of
        // it.
        double h = 7 * 0.6;
        paintBar(painter, QRectF(x, y - h / 2, 16, h), {double(*item.pop) / 100, theme.secondary, 16, h}, theme);
        x += 18;
        QString pop = "pop " + QString::number(*item.pop);
        double w = textWidth(caption2(), pop);
        text(painter, QRectF(x, y - 8, w + 1, 16), pop, caption2(), theme.secondary);
        x += w;
        gap();
    }
    if (item.stars) {
        QSizeF size = ratingStarsSize(9);
        paintRatingStars(painter, QPointF(x, y - size.height() / 2), double(*item.stars), 9, theme);
        x += size.width();
        gap();
    }
    if (item.cc) {
        QString f = q(flag(*item.cc));
        double w = textWidth(caption2(), f) + 2;
        text(painter, QRectF(x, y - 8, w, 16), f, caption2(), theme.primary);
        x += w;
        gap();
    }
    if (item.cols && !item.cols->empty()) {
        double bottom = y + 7, start = x;
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.warn);
        for (std::int64_t value : *item.cols) {
            // A value of 90 gives a column 13 high and 45 gives 6.5. The floor of 2 keeps zero
            // visible.
            double h = std::max(2.0, double(value) * 13 / 90);
            painter.drawRect(QRectF(x, bottom - h, 4, h));
            x += 6;
        }
        // Takes back the space after the last column: three columns of 4 at a step of 6 move x by
        // 18, but their right edge is at 16.
        x -= 2;
        // The dashed line lies 14 above the base, one pixel over a column of value 90.
        QPen pen(alpha(theme.secondary, 0.5), 1);
        pen.setDashPattern({2, 2});
        painter.setPen(pen);
        painter.drawLine(QPointF(start, bottom - 14), QPointF(x, bottom - 14));
        gap();
    }
    return x;
}

// Works out the column positions relative to the row's left edge, with 14 pixels of padding on
// both sides and 12 between columns. With the prediction the title gets the width less 440. At 900
// that is 460, and the columns start at 14, 110, 582, 714 and 830; the last one ends at 886, which
// is 900 less the padding.
Columns columns(double width, WidthClass wc) {
    Columns c;
    double inner = width - 28;
    // The prediction is in the detail panel too; the title has nowhere else.
    c.predicted = wc != WidthClass::compact && inner - (84 + 120 + 56 + 104 + 12 * 4) >= kTitleRoom;
    // Without the prediction there is one column and one space less, 296 instead of 412, and the
    // title takes the difference.
    double fixed = 84 + 120 + 56 + (c.predicted ? 104 : 0) + 12 * (c.predicted ? 4 : 3);
    c.kind = 14;
    c.decision = c.kind + 84 + 12;
    // The floor keeps the width positive. In a very narrow row the later columns then run past the
    // right edge instead of overlapping the title.
    c.decisionWidth = std::max(40.0, inner - fixed);
    c.stake = c.decision + c.decisionWidth + 12;
    c.prediction = c.stake + 120 + 12;
    // The waiting column moves into the place of a hidden prediction. `prediction` holds an offset
    // even then, so test `predicted` before using it.
    c.age = c.predicted ? c.prediction + 104 + 12 : c.prediction;
    return c;
}

// The titles line up with the rows only if this rectangle has the same width and width class as
// theirs. The widths 84, 120, 104 and 56 are repeated in `columns`, `paintRow` and `rowHelp`.
void paintTableHeader(QPainter& painter, const QRectF& rect, WidthClass wc, const Theme& theme) {
    painter.fillRect(rect, alpha(theme.secondary, 0.06));
    Columns c = columns(rect.width(), wc);
    auto title = [&](double x, double w, const char* label) {
        text(painter, QRectF(rect.left() + x, rect.top(), w, rect.height()), label, caption2(), theme.secondary);
    };
    title(c.kind, 84, "Kind");
    title(c.decision, c.decisionWidth, "Decision");
    title(c.stake, 120, "At stake");
    if (c.predicted) title(c.prediction, 104, "You'll likely");
    title(c.age, 56, "Waiting");
}

// Paints one row over two text lines; `maxAge` is the age that fills the waiting bar, so it should
// be the same for the rows of one table.
void paintRow(QPainter& painter, const QRectF& rect, const DecisionItem& item, std::int64_t maxAge, bool current,
              WidthClass wc, const Theme& theme) {
    // Painted first so that the text lies on top. The strip of 3 pixels fits into the left
    // padding.
    if (current) {
        painter.fillRect(rect, alpha(theme.accent, 0.16));
        painter.fillRect(QRectF(rect.left(), rect.top(), 3, rect.height()), theme.accent);
    }
    Columns c = columns(rect.width(), wc);
    double mid = rect.center().y(), left = rect.left();
    paintKindChip(painter, QPointF(left + c.kind, mid), item.kind, theme);

    double dx = left + c.decision;
    // The title occupies mid - 19 to mid - 1, and the second line is centred at mid + 9, so the
    // two do not touch.
    text(painter, QRectF(dx, mid - 19, c.decisionWidth, 18), q(item.title), callout(), theme.primary);
    double line = mid + 9;
    // The visuals take whatever width they need. The clip keeps them out of the next column, and
    // the restore lifts it again before the stake is drawn.
    painter.save();
    painter.setClipRect(QRectF(dx, rect.top(), c.decisionWidth, rect.height()));
    paintAppMark(painter, QRectF(dx, line - 7, 14, 14), item.app, theme);
    paintWhoMark(painter, QRectF(dx + 20, line - 7, 14, 14), item.from, theme);
    // The two marks of 14 pixels start at 0 and 20, so the visuals begin at 40 and the text
    // follows where they end.
    double x = paintVisual(painter, QPointF(dx + 40, line), item, theme);
    QString second = item.found && !item.found->empty() ? q(item.found->front()) : q(item.app);
    // The visuals may already have passed the column's end; the width is then held at zero instead
    // of going negative.
    text(painter, QRectF(x, line - 8, std::max(0.0, dx + c.decisionWidth - x), 16), second, caption2(),
         theme.secondary);
    painter.restore();

    text(painter, QRectF(left + c.stake, rect.top(), 120, rect.height()), q(DecisionRules::stake(item.cost)), caption(),
         item.kind == "money" ? theme.badText : theme.primary);
    // The chip is as wide as its text, so a long choice is clipped here before it reaches the
    // waiting column.
    if (c.predicted) {
        painter.save();
        painter.setClipRect(QRectF(left + c.prediction, rect.top(), 104, rect.height()));
        paintPredChip(painter, QPointF(left + c.prediction, mid), item.prediction, theme);
        painter.restore();
    }
    bool stale = DecisionRules::stale(item);
    QColor ageColour = stale ? theme.badText : theme.secondary;
    text(painter, QRectF(left + c.age, mid - 13, 56, 16), q(DecisionRules::ageShort(item.age)), caption(), ageColour);
    // An age of 7 with a `maxAge` of 14 gives 0.5. The lower limit of 1 avoids a division by zero
    // when the longest wait is zero days, and an absent age leaves the bar empty.
    double fraction = item.age ? double(*item.age) / double(std::max<std::int64_t>(maxAge, 1)) : 0;
    halfBar(painter, QPointF(left + c.age, mid + 5), fraction, stale ? alpha(theme.bad, 0.7) : theme.secondary, 44, 7,
            theme);
    // The product is 0.16, the same strength as the lines of the decided list.
    painter.setPen(QPen(alpha(theme.secondary, 0.2 * 0.4 * 2), 1));
    painter.drawLine(QPointF(rect.left(), rect.bottom() - 0.5), QPointF(rect.right(), rect.bottom() - 0.5));
}

// Finds the tooltip for a point, using the same rectangle and width class the row was painted
// with. Only the lower half of the decision cell answers, where the marks and the evidence are.
// Points between the columns give an empty string.
QString rowHelp(const QRectF& rect, QPointF at, const DecisionItem& item, WidthClass wc) {
    Columns c = columns(rect.width(), wc);
    double x = at.x() - rect.left();
    if (x >= c.decision && x < c.decision + c.decisionWidth && at.y() > rect.center().y()) {
        std::string help = item.app + " · " + DecisionRules::who(item.from).name + " · ";
        if (item.found && !item.found->empty()) help += item.found->front();
        return q(help);
    }
    if (x >= c.stake && x < c.stake + 120) return q(item.cost.value_or(""));
    // The column is tested first, because its offset overlaps the waiting column when the
    // prediction is hidden.
    if (c.predicted && x >= c.prediction && x < c.prediction + 104) {
        if (!item.prediction) return QStringLiteral("No similar past call, so no guess");
        const Prediction& p = *item.prediction;
        return q("From your past calls (" + std::to_string(p.n) + " of " + std::to_string(p.of) + ") · " + p.because +
                 " · Tab accepts, Esc skips");
    }
    if (x >= c.age && x < c.age + 56 && item.age)
        return q(std::to_string(*item.age) + " days, since " + item.date);
    return {};
}

QString tileTip(Tile tile) {
    switch (tile) {
        case Tile::waiting: return QStringLiteral("Waiting for you: team inbox and rule checks");
        case Tile::older: return QStringLiteral("Older than 14 days: decide or let them go");
        case Tile::predicted:
            return QStringLiteral("Predicted from your own past calls · Tab accepts · no precedent, no guess");
        case Tile::measured: return QStringLiteral("Approved calls are read 7 days later");
    }
    return {};
}

void paintTile(QPainter& painter, const QRectF& rect, Tile tile, const DecisionsInbox& inbox, const Theme& theme) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.card);
    painter.drawRoundedRect(rect, 12, 12);
    QRectF in = rect.adjusted(12, 9, -12, -9);
    int total = inbox.total(), stale = inbox.staleCount();
    // At least 1, so an empty inbox gives shares of zero, and a double, so 3 of 12 gives 0.25
    // instead of an integer zero.
    double denominator = std::max(total, 1);
    QFont numbers = Theme::font(15, QFont::DemiBold);
    switch (tile) {
        case Tile::waiting: {
            text(painter, QRectF(in.left(), in.top(), in.width(), 28), "Waiting for you", caption(), theme.secondary);
            text(painter, QRectF(in.left(), in.top(), in.width(), 28), QString::number(total),
                 Theme::font(22, QFont::Bold), theme.primary, Qt::AlignRight | Qt::AlignVCenter);
            QRectF bar(in.left(), in.top() + 34, in.width(), 7);
            // Two pixels are the space between the parts. In a bar of 202 with 10 items, 3 of them
            // stale, the first part is 200 * 7 / 10 = 140 and the second 60. The minimum of 3
            // keeps the first part visible when everything is stale.
            double blue = std::max(3.0, (bar.width() - 2) * (total - stale) / denominator);
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.accent);
            painter.drawRoundedRect(QRectF(bar.left(), bar.top(), blue, 7), 3.5, 3.5);
            painter.setBrush(alpha(theme.secondary, 0.4));
            double rest = bar.width() - blue - 2;
            // With no stale items the first part takes all but the space, and nothing is left to
            // draw.
            if (rest > 0) painter.drawRoundedRect(QRectF(bar.left() + blue + 2, bar.top(), rest, 7), 3.5, 3.5);
            break;
        }
        case Tile::older: {
            QRectF ring(in.left(), in.center().y() - 23, 46, 46);
            paintRing(painter, ring, stale / denominator, theme.warn, theme);
            text(painter, ring, QString::number(stale), Theme::font(15, QFont::Bold), theme.primary, Qt::AlignCenter);
            double x = ring.right() + 10;
            text(painter, QRectF(x, in.center().y() - 16, in.right() - x, 16), "Older than 14 days", caption(),
                 theme.primary);
            // Rounded to the nearest whole percentage: 1 of 3 reads 33%.
            long share = std::lround(stale / denominator * 100);
            text(painter, QRectF(x, in.center().y(), in.right() - x, 16), QString::number(share) + "%", caption2(),
                 theme.secondary);
            break;
        }
        case Tile::predicted: {
            text(painter, QRectF(in.left(), in.top(), in.width(), 22), "Predicted", caption(), theme.secondary);
            text(painter, QRectF(in.left(), in.top(), in.width(), 22),
                 QString::number(inbox.predictedCount()) + " of " + QString::number(total), numbers, theme.primary,
                 Qt::AlignRight | Qt::AlignVCenter);
            double x = in.left(), y = in.top() + 28;
            // Keeps 14 pixels free for the "⇥" that follows the dots.
            double limit = in.right() - 14;
            const auto& items = inbox.items();
            // A dot is 8 wide at a step of 11 and the last one needs no space after it, hence the
            // + 3: 96 pixels hold nine. The floor at zero matters because converting a negative
            // double to an unsigned type is undefined.
            std::size_t fit = std::size_t(std::max(0.0, (limit - x + 3) / 11));
            std::size_t cap = std::min<std::size_t>(24, items.size());
            std::size_t count = std::min(cap, fit);
            // Leave room for "+N" when some are cut.
            if (count < items.size() && count > 0) count = std::min(count, std::size_t(std::max(0.0, (limit - x - 24) / 11)));
            // With 96 pixels and 20 items, nine dots would fit, the room for the number cuts them
            // to six, and "+14" follows.
            for (std::size_t i = 0; i < count; ++i) {
                QRectF dot(x, y, 8, 8);
                // A filled dot has a prediction, a dashed one has none; the dots keep the order of
                // the inbox.
                if (items[i]->prediction) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(theme.good);
                    painter.drawEllipse(dot);
                } else {
                    dashedCircle(painter, dot, theme);
                }
                x += 11;
            }
            if (count < items.size()) {
                QString more = "+" + QString::number(items.size() - count);
                double w = textWidth(caption2(), more) + 2;
                text(painter, QRectF(x, y - 4, w, 16), more, caption2(), theme.secondary);
                x += w + 3;
            }
            text(painter, QRectF(x, y - 4, 14, 16), "⇥", caption(), theme.secondary);
            break;
        }
        case Tile::measured: {
            const auto& decided = inbox.decided();
            text(painter, QRectF(in.left(), in.top(), in.width(), 22), "Measured", caption(), theme.secondary);
            text(painter, QRectF(in.left(), in.top(), in.width(), 22), "0 of " + QString::number(decided.size()),
                 numbers, theme.primary, Qt::AlignRight | Qt::AlignVCenter);
            double x = in.left(), y = in.top() + 28;
            // At most twenty circles are drawn, and the caption after them gets the width that
            // remains.
            for (std::size_t i = 0; i < std::min<std::size_t>(20, decided.size()); ++i) {
                dashedCircle(painter, QRectF(x, y, 8, 8), theme);
                x += 11;
            }
            auto earliest = inbox.earliestReadOn();
            QString caption = earliest ? "◷ " + q(DecisionRules::shortDay(*earliest)) : "nothing decided yet";
            text(painter, QRectF(x, y - 4, std::max(0.0, in.right() - x), 16), caption, caption2(), theme.secondary);
            break;
        }
    }
}

namespace {

// Shared by the painting, the height, the hit test and the row rectangle of the navigation, so a
// change here moves them together. A row advances by 36: its own 34 and 2 of space.
constexpr double kNavRow = 34, kNavHeading = 30, kLegend = 36;

// Leaves a slot of 16 pixels free at the left of the row; `paintNav` paints the dot or the mark
// into it afterwards, over the highlight.
void navRow(QPainter& painter, const QRectF& row, bool on, const QString& name, int n, int of, const Theme& theme) {
    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(alpha(theme.secondary, 0.18));
        painter.drawRoundedRect(row, 6, 6);
    }
    QRectF in = row.adjusted(8, 4, -8, -4);
    double x = in.left() + 16 + 8;
    QString count = QString::number(n);
    double countWidth = textWidth(caption(), count) + 2;
    text(painter, QRectF(x, in.top(), in.right() - countWidth - 8 - x, 17), name, callout(), theme.primary);
    // The bar shows the share of the total: 3 of 12 is 0.25. With a total below 2 the count itself
    // is used, which also avoids dividing by zero. A count above the total is held at a full bar
    // when it is drawn.
    double fraction = of < 2 ? double(n) : double(n) / of;
    halfBar(painter, QPointF(x, in.top() + 20), std::min(1.0, fraction), alpha(theme.secondary, 0.6), 96, 7, theme);
    text(painter, QRectF(in.right() - countWidth, in.top(), countWidth, in.height()), count, caption(),
         theme.secondary, Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace

// With three proposers this is 288 + 30 + 108 + 10 + 36 = 472. The 8 has to equal the number of
// entries in `kDecisionsFilters`, here and in `navHit`.
double navHeight(const DecisionsInbox& inbox) {
    return 8 * (kNavRow + 2) + kNavHeading + double(inbox.proposers().size()) * (kNavRow + 2) + 10 + kLegend;
}

// Draws the filters, the proposers and the key legend from top to bottom. A filter is highlighted
// only while no proposer is chosen, so the two groups are not lit together.
void paintNav(QPainter& painter, const QRectF& rect, const DecisionsInbox& inbox, const Theme& theme) {
    double y = rect.top();
    int of = inbox.total();
    for (DecisionsFilter filter : kDecisionsFilters) {
        QRectF row(rect.left(), y, rect.width(), kNavRow);
        navRow(painter, row, inbox.view() == filter && !inbox.source(), q(DecisionRules::filterLabel(filter)),
               inbox.filterCount(filter), of, theme);
        painter.setPen(Qt::NoPen);
        painter.setBrush(filterColour(filter, theme));
        // A dot of 8 pixels centred in the 16 pixel slot, in line with the marks of the proposers
        // below.
        painter.drawEllipse(QRectF(row.left() + 8 + 4, row.center().y() - 4, 8, 8));
        y += kNavRow + 2;
    }
    text(painter, QRectF(rect.left() + 8, y + 10, rect.width() - 8, kNavHeading - 10), "Proposed by", caption2(),
         theme.secondary);
    y += kNavHeading;
    for (const auto& [from, n] : inbox.proposers()) {
        QRectF row(rect.left(), y, rect.width(), kNavRow);
        navRow(painter, row, inbox.source() == from, q(DecisionRules::who(from).name), n, of, theme);
        paintWhoMark(painter, QRectF(row.left() + 8, row.center().y() - 8, 16, 16), from, theme);
        y += kNavRow + 2;
    }
    // The legend sits at the bottom of a tall column but keeps at least 10 pixels from the last
    // row. At exactly `navHeight` both values are the same.
    y = std::max(y + 10, rect.bottom() - kLegend);
    double x = rect.left() + 8, mid = y + kLegend / 2;
    for (const char* cap : {"⇥ Tab", "Esc"}) {
        double w = textWidth(caption2(), cap) + 10;
        QRectF box(x, mid - 8, w, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(alpha(theme.secondary, 0.15));
        painter.drawRoundedRect(box, 6, 6);
        text(painter, box, cap, caption2(), theme.primary, Qt::AlignCenter);
        x += w + 6;
    }
    text(painter, QRectF(x, mid - 8, rect.right() - x, 16), "⊘ no writes", caption2(), theme.secondary);
}

// `y` counts from the top of the navigation, not of the window. A y of 80 falls 8 pixels into the
// third row and gives filter index 2, while 70 lies in the space under the second row and gives an
// empty hit.
NavHit navHit(const DecisionsInbox& inbox, double y) {
    double rowStep = kNavRow + 2;
    if (y < 0) return {};
    if (y < 8 * rowStep) {
        if (std::fmod(y, rowStep) >= kNavRow) return {};
        return {kDecisionsFilters[std::size_t(y / rowStep)], std::nullopt};
    }
    // A point on the heading becomes negative here and is turned away below. With y at 330, 12
    // remain, which is the first proposer.
    y -= 8 * rowStep + kNavHeading;
    auto groups = inbox.proposers();
    if (y < 0 || y >= double(groups.size()) * rowStep || std::fmod(y, rowStep) >= kNavRow) return {};
    return {std::nullopt, groups[std::size_t(y / rowStep)].first};
}

// The keyboard counts the filters first and the proposers after them; `navChosen`, `navEntry` and
// `navRowRect` use the same numbering.
std::size_t navCount(const DecisionsInbox& inbox) { return std::size(kDecisionsFilters) + inbox.proposers().size(); }

// A chosen proposer goes before the view. If it is no longer in the list, the current filter
// counts instead, and the first row when that is not found either.
std::size_t navChosen(const DecisionsInbox& inbox) {
    const auto groups = inbox.proposers();
    if (inbox.source())
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i].first == *inbox.source()) return std::size(kDecisionsFilters) + i;
    const auto at = std::find(std::begin(kDecisionsFilters), std::end(kDecisionsFilters), inbox.view());
    return at == std::end(kDecisionsFilters) ? 0 : std::size_t(at - std::begin(kDecisionsFilters));
}

// The reverse of `navChosen`. An index past the last proposer, possible when the list has shrunk,
// gives an empty hit. The subtraction comes after the filter test, so the unsigned index cannot
// wrap around.
NavHit navEntry(const DecisionsInbox& inbox, std::size_t index) {
    if (index < std::size(kDecisionsFilters)) return {kDecisionsFilters[index], std::nullopt};
    const auto groups = inbox.proposers();
    index -= std::size(kDecisionsFilters);
    if (index >= groups.size()) return {};
    return {std::nullopt, groups[index].first};
}

// With eight filters, index 9 is the second proposer and lies 8 * 36 + 30 + 36 = 354 below the
// top. The index is not checked against the number of proposers.
QRectF navRowRect(const QRectF& rect, std::size_t index) {
    const std::size_t filters = std::size(kDecisionsFilters);
    double y = rect.top() + double(std::min(index, filters)) * (kNavRow + 2);
    if (index >= filters) y += kNavHeading + double(index - filters) * (kNavRow + 2);
    return {rect.left(), y, rect.width(), kNavRow};
}

// Three rows need 26 + 102 = 128. An empty list needs 26 + 58, which is its line of 18 with 20
// above and below. `paintDecidedList` uses the same numbers.
double decidedListHeight(std::size_t rows) { return 26 + (rows == 0 ? 58 : double(rows) * 34); }

void paintDecidedList(QPainter& painter, const QRectF& rect, const std::vector<DecidedRow>& rows,
                      const Theme& theme) {
    QRectF head(rect.left(), rect.top(), rect.width(), 26);
    painter.fillRect(head, alpha(theme.secondary, 0.06));
    QRectF headIn = head.adjusted(14, 0, -14, 0);
    text(painter, headIn, "Decided, being measured", Theme::font(12, QFont::DemiBold), theme.primary);
    text(painter, headIn, "read after 7 days", caption2(), theme.secondary, Qt::AlignRight | Qt::AlignVCenter);
    if (rows.empty()) {
        text(painter, QRectF(rect.left() + 20, head.bottom() + 20, rect.width() - 40, 18), "Nothing approved yet",
             callout(), theme.secondary);
        return;
    }
    double y = head.bottom();
    for (const DecidedRow& row : rows) {
        QRectF line(rect.left() + 14, y, rect.width() - 28, 34);
        paintSymbol(painter, QRectF(line.left(), line.center().y() - 6, 12, 12), "checkmark", theme.good);
        // The row is filled from the right: the read day, then the day of the decision, and the
        // title gets what is left. A row without a read day shows a dash.
        QString read = "◷ " + (row.readOn ? q(DecisionRules::shortDay(*row.readOn)) : QStringLiteral("—"));
        double readWidth = textWidth(caption(), read) + 2;
        // Only the first ten characters are passed on, the length of a date written as YYYY-MM-DD,
        // so a time after it is dropped.
        QString at = q(DecisionRules::shortDay(QString::fromStdString(row.at).left(10).toStdString()));
        double atWidth = textWidth(caption2(), at) + 2;
        double right = line.right();
        text(painter, QRectF(right - readWidth, line.top(), readWidth, 34), read, caption(), theme.secondary);
        right -= readWidth + 8;
        text(painter, QRectF(right - atWidth, line.top(), atWidth, 34), at, caption2(), theme.secondary);
        right -= atWidth + 8;
        // Starts after the tick and is held at zero width when the two days leave no room.
        text(painter, QRectF(line.left() + 20, line.top(), std::max(0.0, right - line.left() - 20), 34), q(row.title),
             callout(), theme.primary);
        y += 34;
        // y has already moved on, so the line lies in the last pixel of the row just drawn.
        painter.setPen(QPen(alpha(theme.secondary, 0.16), 1));
        painter.drawLine(QPointF(rect.left(), y - 0.5), QPointF(rect.right(), y - 0.5));
    }
}

}  // namespace DecisionsPieces
