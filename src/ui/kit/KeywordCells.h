#pragma once
// The cells of a keyword table: popularity (number, bar, shimmer), rank, rank
// with its weekly change, rank history sparkline, difficulty gauge, tag chip
// and the row flash. Each is a pure paint function of its inputs, shared by
// widgets and item delegates, with its spoken label and ideal size.

#include <functional>
#include <optional>
#include <vector>

#include <QEasingCurve>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

class QPainter;
class QVariantAnimation;

// The popularity of one keyword as a cell sees it.
struct PopState {
    enum class Kind { value, noData, waiting };
    Kind kind = Kind::waiting;
    int n = 0;  // the score 0 to 100, only for `value`

    static PopState value(int score) { return {Kind::value, score}; }
    static PopState noData() { return {Kind::noData, 0}; }
    static PopState waiting() { return {Kind::waiting, 0}; }
    bool operator==(const PopState&) const = default;
};

// The faintest level of the foreground: empty tracks and star bases.
QColor quaternaryStyle(const Theme& theme);
// The pulse motion's ease-out timing curve.
QEasingCurve pulseEasing();

// Cells that fill their column draw their content at the rectangle's trailing
// edge, centred vertically; fixed-size pieces fill their rectangle.

void paintPopCell(QPainter& painter, const QRectF& rect, PopState state, bool resolving, double barWidth,
                  double shimmerPhase, const Theme& theme, const UiContext& context);
QString popCellLabel(PopState state, bool resolving);
QSizeF popCellSize(PopState state, double barWidth);

// The track and the accent fill, never narrower than the bar is high.
void paintPopBar(QPainter& painter, const QRectF& rect, int value, const Theme& theme);
QString popBarLabel(int value);

// A highlight sweeping over an empty track. `phase` runs from -1 (one width
// before the bar) to 1 (one width past it); it stands at 0.2 when the context
// does not animate.
void paintShimmerBar(QPainter& painter, const QRectF& rect, double phase, const Theme& theme,
                     const UiContext& context);
inline QString shimmerBarLabel() { return QStringLiteral("Popularity syncing"); }
constexpr double kShimmerStillPhase = 0.2;
// One sweep lasts the pulse played at 0.55 speed.
double shimmerPeriod();
// The phase `seconds` after the sweep began, repeating without reversing.
double shimmerPhaseAt(double seconds);

QString rankText(std::optional<int> rank);
QString rankLabel(std::optional<int> rank);
QSizeF rankTextSize(std::optional<int> rank);
void paintRankText(QPainter& painter, const QRectF& rect, std::optional<int> rank, const Theme& theme,
                   Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter);

// The rank and its change over a week (positive = moved up).
void paintRankDeltaCell(QPainter& painter, const QRectF& rect, std::optional<int> rank,
                        std::optional<int> delta, const Theme& theme);
QString rankDeltaLabel(std::optional<int> rank, std::optional<int> delta);
QSizeF rankDeltaCellSize(std::optional<int> rank, std::optional<int> delta);

// The sparkline of rank history: values 0 (best, top) to 1 (bottom), absent
// values break the line.
using Spark = std::vector<std::optional<double>>;
struct RankHistoryShape {
    QPainterPath line;             // one subpath per unbroken run
    std::optional<QPointF> dot;    // the last present point
};
RankHistoryShape rankHistoryShape(const Spark& spark, const QRectF& rect);
void paintRankHistory(QPainter& painter, const QRectF& rect, const Spark& spark, std::optional<int> delta,
                      const Theme& theme);
QString rankHistoryLabel(const QString& label);
constexpr double kRankHistoryHeight = 18;

// The difficulty number and its coloured 26 × 4 gauge.
void paintDifficultyCell(QPainter& painter, const QRectF& rect, std::optional<double> value, const Theme& theme);
void paintDifficultyGauge(QPainter& painter, const QRectF& rect, std::optional<double> value, const Theme& theme);
QColor difficultyColor(double value, const Theme& theme);
QString difficultyLabel(std::optional<double> value);
QString difficultyHelp(std::optional<double> value, std::optional<double> model);
QSizeF difficultyCellSize(std::optional<double> value);

void paintTagChip(QPainter& painter, const QRectF& rect, const QString& text, const Theme& theme);
QString tagChipLabel(const QString& text);
QSizeF tagChipSize(const QString& text);

// The tint behind a flashed row's cell: good when it got better, bad when it
// got worse, nothing when absent. Reaches 10 beyond the cell left and right
// and 6 above and below; the caller's clip decides how much of that shows.
void paintRowFlash(QPainter& painter, const QRectF& cellRect, std::optional<bool> flash, const Theme& theme);

// What a cell widget draws: its paint function, ideal size, spoken label and
// pointer help. A cell that `shimmers` is given a moving phase while shown.
struct CellContent {
    std::function<void(QPainter&, const QRectF&, double phase, const Theme&, const UiContext&)> paint;
    QSizeF size;
    QString label;
    QString help;
    bool fillsWidth = false;
    bool shimmers = false;
};

namespace Cell {
CellContent pop(PopState state, bool resolving, double barWidth);
CellContent popBar(int value, double width, double height);
CellContent shimmer(double width, double height);
CellContent rank(std::optional<int> rank);
CellContent rankDelta(std::optional<int> rank, std::optional<int> delta);
CellContent history(Spark spark, std::optional<int> delta, const QString& label);
CellContent difficulty(std::optional<double> value, std::optional<double> model);
CellContent tag(const QString& text);
}  // namespace Cell

// One keyword cell as a widget, for boards that lay cells out as widgets.
// It owns the shimmer's sweep, which runs only while the widget is shown and
// the context animates.
class KeywordCellView : public QWidget {
public:
    explicit KeywordCellView(CellContent content, QWidget* parent = nullptr);

    void setContent(CellContent content);
    // The row flash behind the whole widget.
    void setFlash(std::optional<bool> flash);
    double phase() const { return phase_; }
    bool sweeping() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void syncSweep();

    CellContent content_;
    std::optional<bool> flash_;
    double phase_ = -1;
    QVariantAnimation* sweep_;
};
