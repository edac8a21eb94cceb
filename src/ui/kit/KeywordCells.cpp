/*
 * Measures, paints and words the cells of a keyword table: popularity, rank, change, history,
 * difficulty and tags. For each kind, free functions give the size, the drawing and the spoken
 * label, and the functions in Cell bundle them into a CellContent whose paint closure holds its
 * own copy of the values. KeywordCellView shows one such content as a widget and feeds the closure
 * the phase of its shimmer animation, which runs only while the content shimmers, the widget is
 * visible and motion is allowed. Sizes and drawings are worked out separately from the same
 * constants and fonts, so a change to one layout has to be made in both.
 */
#include "ui/kit/KeywordCells.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QShowEvent>
#include <QVariantAnimation>

#include "ui/kit/DeltaLabel.h"
#include "ui/kit/PaintCache.h"

namespace {

constexpr double kPopGap = 8;         // between the popularity number and its bar
constexpr double kPopNumberWidth = 22;
constexpr double kRankGap = 6;        // between rank and change, number and gauge
constexpr double kDeltaWidth = 28;
constexpr double kDifficultyWidth = 20;
constexpr double kGaugeWidth = 26;
constexpr double kGaugeHeight = 4;
constexpr double kChipPadX = 6;
constexpr double kChipPadY = 1;

// Half the shorter side as radius makes the ends half circles: 26 by 4 gets a radius of 2, and a 4
// by 4 box becomes a dot.
QPainterPath capsulePath(const QRectF& rect) {
    double r = std::min(rect.width(), rect.height()) / 2;
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

// The name keeps shapes of one colour apart. The colour goes in as raw bytes with an explicit
// length, because a channel of 0 puts zero bytes in the key.
QByteArray colourKey(const char* what, const QColor& colour) {
    QByteArray key(what);
    const QRgba64 rgba = colour.rgba64();
    key.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);
    return key;
}

// Kept as an image: bars, gauges and chips repeat down a table.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& fill) {
    PaintCache::drawShape(painter, rect, 0, colourKey("capsule", fill),
                          [&fill](QPainter& p, const QRectF& r) { p.fillPath(capsulePath(r), fill); });
}

// The cells' fonts with their metrics, made once: a table repaints hundreds of cells.
struct CellFont {
    QFont font;
    QFontMetricsF metrics;
    explicit CellFont(const QFont& f) : font(f), metrics(f) {}
};
// This font and the two below are built on first use rather than at load, since fonts and their
// metrics need the running application.
const CellFont& body() {
    static const CellFont font(Theme::asBody());
    return font;
}
const CellFont& micro() {
    static const CellFont font(Theme::asMicro());
    return font;
}
const CellFont& caption() {
    static const CellFont font(Theme::asCaption());
    return font;
}
double advance(const CellFont& font, const QString& text) { return PaintCache::advance(font.font, text); }
double lineHeight(const CellFont& font) { return font.metrics.height(); }

// A `width` × `height` box ending at `right`, centred on `centreY`.
QRectF boxBefore(double right, double centreY, double width, double height) {
    return {right - width, centreY - height / 2, width, height};
}

QString plainNumber(long long n) { return QString::number(n); }

std::optional<long long> widen(std::optional<int> value) {
    if (!value) return std::nullopt;
    return *value;
}

// The width is a floor, not a fixed size: shorter numbers share one column, while a number that
// measures more than 22 gets the room it needs. Measuring and painting both ask here, so they
// agree.
double popNumberWidth(int n) {
    return std::max(kPopNumberWidth, advance(body(), plainNumber(n)));
}

}  // namespace

// Replaces the alpha of the primary colour instead of scaling it, so the result is always at 10
// percent.
QColor quaternaryStyle(const Theme& theme) {
    QColor color = theme.primary;
    color.setAlphaF(0.1);
    return color;
}

// Starts fast and slows towards the end. The view's animation and shimmerPhaseAt() share it, so
// both sweeps move alike.
QEasingCurve pulseEasing() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// The heights 4 and 5 are those of the bars paintPopCell() draws. While waiting there is no number
// to measure, so the minimum width holds its place: a bar of 60 gives 22 + 8 + 60 = 90.
QSizeF popCellSize(PopState state, double barWidth) {
    switch (state.kind) {
    case PopState::Kind::value:
        return {popNumberWidth(state.n) + kPopGap + barWidth, std::max(lineHeight(body()), 4.0)};
    case PopState::Kind::noData:
        return {advance(micro(), QStringLiteral("no data")) + kPopGap + barWidth,
                std::max(lineHeight(micro()), 4.0)};
    case PopState::Kind::waiting:
        return {kPopNumberWidth + kPopGap + barWidth, 5};
    }
    return {};
}

// Laid out from the right edge, so bars line up down a column however wide the cell is. In a cell
// from 0 to 90 with a bar of 60, the bar takes 30 to 90, the text ends at 22, and the number's box
// is 0 to 22.
void paintPopCell(QPainter& painter, const QRectF& rect, PopState state, bool resolving, double barWidth,
                  double shimmerPhase, const Theme& theme, const UiContext& context) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    double cy = rect.center().y();
    QRectF bar = boxBefore(rect.right(), cy, barWidth, state.kind == PopState::Kind::waiting ? 5 : 4);
    double textRight = bar.left() - kPopGap;
    switch (state.kind) {
    case PopState::Kind::value: {
        painter.setFont(body().font);
        painter.setPen(theme.primary);
        QRectF number(textRight - popNumberWidth(state.n), rect.top(), popNumberWidth(state.n), rect.height());
        PaintCache::drawText(painter, number, Qt::AlignRight | Qt::AlignVCenter, plainNumber(state.n));
        paintPopBar(painter, bar, state.n, theme);
        break;
    }
    case PopState::Kind::noData: {
        QString text = QStringLiteral("no data");
        painter.setFont(micro().font);
        painter.setPen(theme.secondary);
        double width = advance(micro(), text);
        PaintCache::drawText(painter, QRectF(textRight - width, rect.top(), width, rect.height()),
                             Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
        fillCapsule(painter, bar, quaternaryStyle(theme));
        break;
    }
    // Draws no text: the number's place stays empty until there is a value.
    case PopState::Kind::waiting:
        if (resolving)
            paintShimmerBar(painter, bar, shimmerPhase, theme, context);
        else
            paintPendingBar(painter, bar, theme);
        break;
    }
    painter.restore();
}

QString popCellLabel(PopState state, bool resolving) {
    switch (state.kind) {
    case PopState::Kind::value:
        return popBarLabel(state.n);
    case PopState::Kind::noData:
        return QStringLiteral("Popularity: no data from Apple");
    case PopState::Kind::waiting:
        return resolving ? shimmerBarLabel() : QStringLiteral("Popularity waiting for the Apple Ads sync");
    }
    return {};
}

void paintPopBar(QPainter& painter, const QRectF& rect, int value, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillCapsule(painter, rect, quaternaryStyle(theme));
    // Only the bar is limited; the number and the label keep the value as given. On a bar 60 wide
    // and 4 high, 50 fills 30, 130 fills all 60, and 5 would fill 3 but is raised to 4.
    double c = std::clamp(value, 0, 100);
    // Never narrower than high, so a popularity of 0 still shows a dot.
    double width = std::max(rect.width() * c / 100, rect.height());
    fillCapsule(painter, QRectF(rect.left(), rect.top(), width, rect.height()), theme.accent);
    painter.restore();
}

QString popBarLabel(int value) { return "Popularity " + plainNumber(value) + " of 100"; }

// In seconds; the view turns it into milliseconds for its animation.
double shimmerPeriod() { return Theme::motion.pulse.duration / 0.55; }

// Depends on the given time alone, so cells painted with the same clock sweep in step. A negative
// time counts as 0. With a period of 2, second 5 is half way through a sweep (t = 0.5), which is
// then eased and spread from 0..1 to -1..1.
double shimmerPhaseAt(double seconds) {
    double period = shimmerPeriod();
    double t = std::fmod(std::max(seconds, 0.0), period) / period;
    return -1 + 2 * pulseEasing().valueForProgress(t);
}

// The phase is the highlight's left edge, counted in bar widths from the bar's own left. For a bar
// from 0 to 100 the highlight is 60 wide: at -1 it covers -100 to -40, at 0 it covers 0 to 60, at
// 1 it covers 100 to 160. Both ends of a sweep are thus out of sight, and the jump back to the
// start does not show.
void paintShimmerBar(QPainter& painter, const QRectF& rect, double phase, const Theme& theme,
                     const UiContext& context) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule = capsulePath(rect);
    painter.fillPath(capsule, quaternaryStyle(theme));
    // With motion off the given phase is ignored and the highlight stands at a fixed place.
    double at = context.animates() ? phase : kShimmerStillPhase;
    double left = rect.left() + rect.width() * at;
    double width = rect.width() * 0.6;
    QColor clear = theme.accent;
    clear.setAlphaF(0);
    QColor bright = theme.accent;
    bright.setAlphaF(0.75);
    QLinearGradient gradient(left, 0, left + width, 0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.5, bright);
    gradient.setColorAt(1, clear);
    // Intersects with the clip already set, so the highlight keeps to the capsule without drawing
    // outside what the caller allowed.
    painter.setClipPath(capsule, Qt::IntersectClip);
    painter.fillRect(QRectF(left, rect.top(), width, rect.height()), gradient);
    painter.restore();
}

QString rankText(std::optional<int> rank) { return rank ? "#" + plainNumber(*rank) : QStringLiteral("–"); }

QString rankLabel(std::optional<int> rank) {
    return rank ? "Rank " + plainNumber(*rank) : QStringLiteral("Not ranked");
}

QSizeF rankTextSize(std::optional<int> rank) {
    return {advance(body(), rankText(rank)), lineHeight(body())};
}

void paintRankText(QPainter& painter, const QRectF& rect, std::optional<int> rank, const Theme& theme,
                   Qt::Alignment alignment) {
    painter.save();
    painter.setFont(body().font);
    painter.setPen(rank ? theme.primary : theme.secondary);
    PaintCache::drawText(painter, rect, int(alignment | Qt::TextSingleLine), rankText(rank));
    painter.restore();
}

// The change has a minimum width of 28, so ranks in neighbouring rows end at the same place
// whether or not a change is shown; only a wider change pushes its rank to the left.
QSizeF rankDeltaCellSize(std::optional<int> rank, std::optional<int> delta) {
    QSizeF rankSize = rankTextSize(rank);
    QSizeF deltaSize = deltaLabelSize(widen(delta), true, caption().font);
    return {rankSize.width() + kRankGap + std::max(kDeltaWidth, deltaSize.width()),
            std::max(rankSize.height(), deltaSize.height())};
}

// The change takes the right end and the rank is set against it, so spare width falls to the left
// of both. In a cell from 0 to 100 with a change that fits in 28, the change starts at 72 and the
// rank ends at 66.
void paintRankDeltaCell(QPainter& painter, const QRectF& rect, std::optional<int> rank,
                        std::optional<int> delta, const Theme& theme) {
    double deltaWidth = std::max(kDeltaWidth, deltaLabelSize(widen(delta), true, caption().font).width());
    QRectF deltaRect(rect.right() - deltaWidth, rect.top(), deltaWidth, rect.height());
    paintDeltaLabel(painter, deltaRect, widen(delta), true, caption().font, theme,
                    Qt::AlignLeft | Qt::AlignVCenter);
    QRectF rankRect(rect.left(), rect.top(), deltaRect.left() - kRankGap - rect.left(), rect.height());
    paintRankText(painter, rankRect, rank, theme, Qt::AlignRight | Qt::AlignVCenter);
}

QString rankDeltaLabel(std::optional<int> rank, std::optional<int> delta) {
    return rankLabel(rank) + ", " + deltaAccessibilityText(widen(delta), true);
}

namespace {

// Where the sparkline's i-th value (present) lies within `rect`.
QPointF sparkPoint(const Spark& spark, std::size_t i, const QRectF& rect) {
    // The caller must make sure that the i-th value is present, as it is read without a check. The
    // inset of 2.5 on each side is the radius of the end dot, which so stays inside the cell for
    // values from 0 to 1; 0 lies at the top and 1 at the bottom. In a cell 64 wide, the third of
    // five values lies at 2.5 + 2 * 59 / 4 = 32.
    const double w = rect.width() - 5, h = rect.height() - 5;
    // A lone point has no run to end, so it stands in the middle of the cell.
    return {rect.left() + 2.5 + (spark.size() == 1 ? w / 2 : double(i) * w / double(spark.size() - 1)),
            rect.top() + 2.5 + *spark[i] * h};
}

}  // namespace

// Each run of present values becomes a stroke of its own, and the dot ends on the last present
// value. For 0.2, 0.4, a gap and 0.6, the line joins the first two; the fourth only moves the pen,
// so it shows as the dot alone.
RankHistoryShape rankHistoryShape(const Spark& spark, const QRectF& rect) {
    RankHistoryShape shape;
    bool penDown = false;
    for (size_t i = 0; i < spark.size(); ++i) {
        if (!spark[i]) {
            penDown = false;  // a gap breaks the line
            continue;
        }
        QPointF point = sparkPoint(spark, i, rect);
        if (penDown)
            shape.line.lineTo(point);
        else
            shape.line.moveTo(point);
        penDown = true;
        shape.dot = point;
    }
    return shape;
}

void paintRankHistory(QPainter& painter, const QRectF& rect, const Spark& spark, std::optional<int> delta,
                      const Theme& theme) {
    // Both the line and the dot are kept as images, and the line's path is
    // only built when its image is made: a scrolled table repaints every row.
    auto last = std::find_if(spark.rbegin(), spark.rend(), [](const std::optional<double>& v) { return v.has_value(); });
    // A history without a single value paints nothing, not even a dot.
    if (last == spark.rend()) return;
    // Turns the reverse iterator into an index. With five entries of which the last is a gap,
    // rend() - last is 4, so the index is 3.
    const QPointF end = sparkPoint(spark, std::size_t(spark.rend() - last - 1), rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = theme.secondary;
    // Scales the theme's own alpha, so a colour that is already translucent stays in proportion:
    // 0.6 becomes 0.45.
    line.setAlphaF(line.alphaF() * 0.75);
    QByteArray key = colourKey("spark", line);
    for (const std::optional<double>& value : spark) {
        // A gap enters the key as -1, which has to stay outside the range of real values. Leaving
        // gaps out would give histories with the same values in different places one key, and so
        // one image.
        const double at = value.value_or(-1);
        key.append(reinterpret_cast<const char*>(&at), sizeof at);
    }
    PaintCache::drawShape(painter, rect, 1, key, [&](QPainter& p, const QRectF&) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(line, 1.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.drawPath(rankHistoryShape(spark, rect).line);
    });
    // Only the dot carries the trend, and anything but up or down leaves it in the secondary
    // colour. The line's key therefore needs no delta: a new delta recolours the dot and the
    // line's image still serves.
    QColor dot = theme.secondary;
    Trend trend = trendOf(widen(delta), true);
    if (trend == Trend::up) dot = theme.good;
    if (trend == Trend::down) dot = theme.bad;
    PaintCache::drawShape(painter, QRectF(end - QPointF(2.5, 2.5), QSizeF(5, 5)), 1, colourKey("sparkDot", dot),
                          [&dot](QPainter& p, const QRectF& r) {
                              p.setPen(Qt::NoPen);
                              p.setBrush(dot);
                              p.drawEllipse(r.center(), 2.5, 2.5);
                          });
    painter.restore();
}

QString rankHistoryLabel(const QString& label) {
    return label.isEmpty() ? QStringLiteral("Rank history") : label;
}

// Each bound belongs to the band above it: 29.9 is good, 30 is warn, 60 is bad. The value is
// compared unrounded.
QColor difficultyColor(double value, const Theme& theme) {
    if (value < 30) return theme.good;
    if (value < 60) return theme.warn;
    return theme.bad;
}

void paintDifficultyGauge(QPainter& painter, const QRectF& rect, std::optional<double> value, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillCapsule(painter, rect, quaternaryStyle(theme));
    if (value) {
        // On a gauge 26 wide and 4 high, 50 fills 13; 10 would fill 2.6 and is raised to 4, so
        // that the capsule keeps its round ends. Values over 100 fill the gauge, and a missing
        // value leaves only the track.
        double width = std::max(std::min(*value, 100.0) * rect.width() / 100, rect.height());
        fillCapsule(painter, QRectF(rect.left(), rect.top(), width, rect.height()), difficultyColor(*value, theme));
    }
    painter.restore();
}

QSizeF difficultyCellSize(std::optional<double> value) {
    double number = std::max(kDifficultyWidth, advance(body(), Theme::display(value, 0)));
    return {number + kRankGap + kGaugeWidth, std::max(lineHeight(body()), kGaugeHeight)};
}

// Laid out from the right like the popularity cell, with the widths difficultyCellSize() adds up.
// In a cell from 0 to 60 the gauge takes 34 to 60 and a number of minimum width 8 to 28.
void paintDifficultyCell(QPainter& painter, const QRectF& rect, std::optional<double> value, const Theme& theme) {
    QRectF gauge = boxBefore(rect.right(), rect.center().y(), kGaugeWidth, kGaugeHeight);
    paintDifficultyGauge(painter, gauge, value, theme);
    QString text = Theme::display(value, 0);
    double width = std::max(kDifficultyWidth, advance(body(), text));
    painter.save();
    painter.setFont(body().font);
    painter.setPen(value ? theme.primary : theme.secondary);
    PaintCache::drawText(painter, QRectF(gauge.left() - kRankGap - width, rect.top(), width, rect.height()),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

// The shown text is read back as a number in the default locale, so Theme::display() has to write
// it in a form that locale can parse; text that does not parse would be heard as 0.
QString difficultyLabel(std::optional<double> value) {
    if (!value) return QStringLiteral("Difficulty unknown");
    // The number the cell shows, rounded as it is drawn: 18.9 is heard as 19.
    return "Difficulty " + plainNumber(QLocale().toLongLong(Theme::display(value, 0))) + " of 100";
}

QString difficultyHelp(std::optional<double> value, std::optional<double> model) {
    QString help = "Difficulty " + Theme::display(value, 0);
    if (model) help += " · our model " + Theme::display(model, 0);
    return help;
}

QSizeF tagChipSize(const QString& text) {
    return {advance(micro(), text) + 2 * kChipPadX, lineHeight(micro()) + 2 * kChipPadY};
}

// Takes off the padding that tagChipSize() added, which leaves the text exactly its measured
// width: a text of 30 makes a chip of 42.
void paintTagChip(QPainter& painter, const QRectF& rect, const QString& text, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillCapsule(painter, rect, theme.tint(theme.accent));
    painter.setFont(micro().font);
    painter.setPen(theme.accentText);
    PaintCache::drawText(painter, rect.adjusted(kChipPadX, kChipPadY, -kChipPadX, -kChipPadY),
                         Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QString tagChipLabel(const QString& text) { return "Tag " + text; }

// No value means no flash; true and false choose the colour. The fill reaches 10 and 6 points
// beyond the cell to cover the gaps between cells. KeywordCellView first shrinks its rectangle by
// the same amounts, so the two pairs of numbers have to change together.
void paintRowFlash(QPainter& painter, const QRectF& cellRect, std::optional<bool> flash, const Theme& theme) {
    if (!flash) return;
    QColor color = *flash ? theme.good : theme.bad;
    color.setAlphaF(Theme::motion.flashOpacity);
    painter.fillRect(cellRect.adjusted(-10, -6, 10, 6), color);
}

namespace Cell {

// The closure copies its arguments because it is run long after this call returns. Size and label
// are fixed here as well, so a changed state needs a new content, not just a repaint.
CellContent pop(PopState state, bool resolving, double barWidth) {
    CellContent content;
    content.paint = [=](QPainter& p, const QRectF& r, double phase, const Theme& t, const UiContext& c) {
        paintPopCell(p, r, state, resolving, barWidth, phase, t, c);
    };
    content.size = popCellSize(state, barWidth);
    content.label = popCellLabel(state, resolving);
    content.fillsWidth = true;
    // Asks the view for its animation. A cell that waits without resolving draws a still bar, and
    // running the sweep for it would only cause repaints.
    content.shimmers = state.kind == PopState::Kind::waiting && resolving;
    return content;
}

CellContent popBar(int value, double width, double height) {
    CellContent content;
    content.paint = [=](QPainter& p, const QRectF& r, double, const Theme& t, const UiContext&) {
        paintPopBar(p, r, value, t);
    };
    content.size = {width, height};
    content.label = popBarLabel(value);
    return content;
}

CellContent shimmer(double width, double height) {
    CellContent content;
    content.paint = [](QPainter& p, const QRectF& r, double phase, const Theme& t, const UiContext& c) {
        paintShimmerBar(p, r, phase, t, c);
    };
    content.size = {width, height};
    content.label = shimmerBarLabel();
    content.shimmers = true;
    return content;
}

CellContent rank(std::optional<int> rank) {
    CellContent content;
    content.paint = [=](QPainter& p, const QRectF& r, double, const Theme& t, const UiContext&) {
        paintRankText(p, r, rank, t, Qt::AlignLeft | Qt::AlignVCenter);
    };
    content.size = rankTextSize(rank);
    content.label = rankLabel(rank);
    return content;
}

CellContent rankDelta(std::optional<int> rank, std::optional<int> delta) {
    CellContent content;
    content.paint = [=](QPainter& p, const QRectF& r, double, const Theme& t, const UiContext&) {
        paintRankDeltaCell(p, r, rank, delta, t);
    };
    content.size = rankDeltaCellSize(rank, delta);
    content.label = rankDeltaLabel(rank, delta);
    content.fillsWidth = true;
    return content;
}

CellContent history(Spark spark, std::optional<int> delta, const QString& label) {
    CellContent content;
    // The values are moved into the closure, so nothing after this line may read the parameter.
    content.paint = [spark = std::move(spark), delta](QPainter& p, const QRectF& r, double, const Theme& t,
                                                      const UiContext&) { paintRankHistory(p, r, spark, delta, t); };
    // The 64 is only the preferred width: the content fills its cell, and the line is spread over
    // whatever width it is painted in.
    content.size = {64, kRankHistoryHeight};
    content.label = rankHistoryLabel(label);
    content.fillsWidth = true;
    return content;
}

CellContent difficulty(std::optional<double> value, std::optional<double> model) {
    CellContent content;
    content.paint = [=](QPainter& p, const QRectF& r, double, const Theme& t, const UiContext&) {
        paintDifficultyCell(p, r, value, t);
    };
    content.size = difficultyCellSize(value);
    content.label = difficultyLabel(value);
    content.help = difficultyHelp(value, model);
    content.fillsWidth = true;
    return content;
}

CellContent tag(const QString& text) {
    CellContent content;
    content.paint = [=](QPainter& p, const QRectF& r, double, const Theme& t, const UiContext&) {
        paintTagChip(p, r, text, t);
    };
    content.size = tagChipSize(text);
    content.label = tagChipLabel(text);
    return content;
}

}  // namespace Cell

KeywordCellView::KeywordCellView(CellContent content, QWidget* parent)
    : QWidget(parent), sweep_(new QVariantAnimation(this)) {
    // The range is the phase as paintShimmerBar() reads it, from one bar width before the bar to
    // one after.
    sweep_->setStartValue(-1.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(int(std::lround(shimmerPeriod() * 1000)));
    sweep_->setEasingCurve(pulseEasing());
    // Loops until it is stopped, so whatever ends the need for a sweep must stop it.
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Motion switched off mid-sweep: the bar stands still from now on.
        if (!UiContext::of(this).animates()) return syncSweep();
        phase_ = value.toDouble();
        update();
    });
    // Comes last because it may start the sweep, which has to be fully set up by then.
    setContent(std::move(content));
}

// The content is stored first, since every step below reads it. When old and new content both
// shimmer, the running sweep goes on without a jump.
void KeywordCellView::setContent(CellContent content) {
    content_ = std::move(content);
    setAccessibleName(content_.label);
    setToolTip(content_.help.toHtmlEscaped());
    setSizePolicy(content_.fillsWidth ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    syncSweep();
    update();
}

void KeywordCellView::setFlash(std::optional<bool> flash) {
    flash_ = flash;
    update();
}

bool KeywordCellView::sweeping() const { return sweep_->state() == QAbstractAnimation::Running; }

QSize KeywordCellView::sizeHint() const {
    // Rounded up, so that a fraction of a point is not cut off: a width of 41.2 asks for 42.
    return {int(std::ceil(content_.size.width())), int(std::ceil(content_.size.height()))};
}

void KeywordCellView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Theme& theme = Theme::of(this);
    // A widget cannot draw beyond itself: the flash covers the widget, and
    // neighbouring cells of the row close the gaps.
    if (flash_) paintRowFlash(painter, QRectF(rect()).adjusted(10, 6, -10, -6), flash_, theme);
    // The content keeps its own height and is centred: 17 high in a widget of 30, it starts at
    // 6.5. Content that does not fill the width stays at the left edge.
    QRectF area(0, (height() - content_.size.height()) / 2, content_.fillsWidth ? width() : content_.size.width(),
                content_.size.height());
    content_.paint(painter, area, phase_, theme, UiContext::of(this));
}

void KeywordCellView::showEvent(QShowEvent*) { syncSweep(); }

// A hidden cell must not keep the animation ticking. The phase goes back to the start, and
// showEvent() begins a new sweep if one is still wanted.
void KeywordCellView::hideEvent(QHideEvent*) {
    sweep_->stop();
    phase_ = -1;
}

// The one place that decides whether the sweep runs; called on new content, on showing, and from a
// tick that finds motion switched off. A sweep already in the wanted state is left alone, so
// repeated calls do not restart it.
void KeywordCellView::syncSweep() {
    bool wanted = content_.shimmers && isVisible() && UiContext::of(this).animates();
    if (wanted && !sweeping()) {
        phase_ = -1;  // every sweep starts one width before the bar
        sweep_->start();
    } else if (!wanted && sweeping()) {
        sweep_->stop();
        phase_ = -1;
    }
}
