/*
 * Draws phrases as dots on a plot inside a tile and finds the help text for a point. DiscoverChart
 * supplies the filtering, the scales and the label layout; the widget turns them into strokes and
 * text. The paint handler moves the painter to the plot area's corner before it calls the static
 * plot routine, and the help lookup subtracts the same corner, so drawn dots and hit tests share
 * one coordinate system. Rows, filter and picks are read from the model at each paint, but the
 * widget's height and accessible name change only through setPlotHeight.
 */
#include "boards/discover/widgets/DiscoverChartView.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "boards/discover/DiscoverModel.h"
#include "ui/kit/PointHelp.h"
#include "ui/kit/Theme.h"

namespace {

constexpr double kInset = 12;
constexpr double kHeaderHeight = 16;

QFont labelFont(bool semibold) {
    QFont font = Theme::asMicro();
    font.setPixelSize(11);
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    return font;
}

DiscoverChart::Measure measure() {
    // Labels are measured in semibold, the weight of a picked phrase, so the room set aside also
    // holds the lighter weight of the others.
    return [](const std::string& phrase) { return DiscoverChartView::labelWidth(phrase); };
}

}  // namespace

DiscoverChartView::DiscoverChartView(DiscoverModel& model, double plotHeight, QWidget* parent)
    : QWidget(parent), model_(model), plotHeight_(plotHeight) {
    setMouseTracking(true);
    setPlotHeight(plotHeight);
}

void DiscoverChartView::setPlotHeight(double height) {
    plotHeight_ = height;
    // Call this again when the model's rows change, even at the same height: the phrase count read
    // out and the height of an empty tile are settled here.
    const std::size_t plotted = DiscoverChart::plotted(model_.rows()).size();
    const bool empty = plotted == 0;
    setAccessibleName(QStringLiteral("Popularity versus difficulty chart, %1 phrases").arg(plotted));
    // Two insets, the header and a gap of 8 add 48, so a plot of 240 gives a tile of 288, and an
    // empty chart is 168 high whatever height was asked for.
    setFixedHeight(static_cast<int>(2 * kInset + kHeaderHeight + 8 + (empty ? 120 : height)));
    update();
}

double DiscoverChartView::labelWidth(const std::string& phrase) {
    return QFontMetricsF(labelFont(true)).horizontalAdvance(QString::fromStdString(phrase));
}

QRectF DiscoverChartView::plotArea() const {
    // The top lies at 12 + 16 + 8 = 36, which leaves one inset free below the plot in a tile sized
    // by setPlotHeight.
    return QRectF(kInset, kInset + kHeaderHeight + 8, width() - 2 * kInset, plotHeight_);
}

void DiscoverChartView::paintPlot(QPainter& painter, QSizeF size, const std::vector<DiscoverRow>& rows,
                                  std::int64_t minPop, const std::set<std::string>& picked, const Theme& theme) {
    painter.setRenderHint(QPainter::Antialiasing);
    DiscoverChart::Scales scales = DiscoverChart::scales(size);
    const QRectF& plot = scales.plot;

    // The zone is filled first so that grid lines, dots and labels lie on top of it.
    QRectF zone = DiscoverChart::zone(scales, minPop);
    painter.fillRect(zone, theme.tint(theme.good));
    painter.setFont(Theme::asMicro());
    painter.setPen(theme.goodText);
    painter.drawText(zone.adjusted(6, 6, 0, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Worth it: searched, beatable"));

    for (double value : {0.0, 50.0, 100.0}) {
        painter.setPen(QPen(faded(theme.secondary, 0.18), 0.5));
        painter.drawLine(QPointF(plot.left(), scales.y(value)), QPointF(plot.right(), scales.y(value)));
    }
    painter.setPen(QPen(faded(theme.secondary, 0.30), 0.5));
    painter.drawLine(plot.topLeft(), plot.bottomLeft());
    if (minPop > 0) {
        QPen dashed(faded(theme.accent, 0.7), 1, Qt::CustomDashLine, Qt::FlatCap);
        // Dash lengths count in pen widths: at width 1 this is 4 on and 3 off. The flat cap keeps
        // the dashes from growing into the gaps.
        dashed.setDashPattern({4, 3});
        painter.setPen(dashed);
        double y = scales.y(static_cast<double>(minPop));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    painter.setFont(Theme::asMicro());
    painter.setPen(theme.secondary);
    QFontMetricsF micro(Theme::asMicro());
    for (double value : {0.0, 50.0, 100.0}) {
        QString text = QString::number(static_cast<int>(value));
        painter.drawText(QRectF(0, scales.y(value) - 8, 22, 16), Qt::AlignRight | Qt::AlignVCenter, text);
        double w = micro.horizontalAdvance(text);
        // The number at the right edge is pulled in by 8, so that it does not stick out by half
        // its width.
        double cx = std::min(scales.x(value), plot.right() - 8);
        painter.drawText(QRectF(cx - w / 2, plot.bottom() + 2, w, 16), Qt::AlignCenter, text);
    }

    std::vector<DiscoverRow> shown = DiscoverChart::plotted(rows);
    std::vector<DiscoverChart::Placed> placed = DiscoverChart::layout(shown, scales, picked, measure());
    // Leader lines come before the dots, so a dot covers any part that runs under it.
    painter.setPen(QPen(faded(theme.secondary, 0.55), 0.75));
    for (const auto& item : placed) {
        if (item.label && item.leader) painter.drawLine(DiscoverChart::leaderLine(item.dot, *item.label));
    }
    // Phrases with the same values share one dot: drawn twice, its soft edge
    // would darken and the second ring would cut into the first.
    // Halos first, so a picked phrase's halo never covers a shared dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(theme.accent, 0.25));
    for (const auto& item : placed)
        if (picked.count(item.row.term) > 0) painter.drawEllipse(item.dot, 9, 9);
    std::vector<QPointF> drawn;
    for (const auto& item : placed) {
        bool isPicked = picked.count(item.row.term) > 0;
        // A phrase exactly at the filter value still passes, in line with the dashed line marking
        // the lowest popularity let through.
        bool isBelow = item.row.pop && *item.row.pop < minPop;
        // The first phrase placed at a spot paints the dot and settles its colour; a later one
        // within half a pixel adds only its label, if it was given one.
        const bool shared = std::any_of(drawn.begin(), drawn.end(),
                                        [&](const QPointF& dot) { return QLineF(dot, item.dot).length() < 0.5; });
        painter.setPen(Qt::NoPen);
        if (!shared) {
            drawn.push_back(item.dot);
            painter.setBrush(isBelow ? faded(theme.secondary, 0.5) : theme.accent);
            painter.drawEllipse(item.dot, 4.5, 4.5);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(theme.windowBackground, 1.5));
            // A ring 1.5 wide around radius 3.75 covers 3 to 4.5, so it ends on the dot's edge and
            // leaves a coloured core of radius 3.
            painter.drawEllipse(item.dot, 3.75, 3.75);
        }
        if (item.label) {
            painter.setFont(labelFont(isPicked));
            painter.setPen(isBelow ? theme.secondary : theme.primary);
            painter.drawText(*item.label, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(item.row.term));
        }
    }
}

void DiscoverChartView::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintTileBackground(painter, QRectF(rect()), 12, theme.card, theme);

    QRectF header(kInset, kInset, width() - 2 * kInset, kHeaderHeight);
    QFont title = Theme::asCaption();
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(theme.primary);
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Popularity ↑ vs difficulty →"));
    std::vector<DiscoverRow> rows = model_.rows();
    painter.setFont(Theme::asMicro());
    painter.setPen(theme.secondary);
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(DiscoverChart::note(rows)));

    if (DiscoverChart::plotted(rows).empty()) {
        painter.setFont(Theme::asCaption());
        painter.drawText(QRectF(kInset, header.bottom() + 8, width() - 2 * kInset, 120), Qt::AlignCenter,
                         QStringLiteral("No phrase has both popularity and difficulty yet."));
        return;
    }
    QRectF area = plotArea();
    painter.translate(area.topLeft());
    paintPlot(painter, area.size(), rows, model_.minPop(), model_.picked(), theme);
}

QString DiscoverChartView::helpAt(QPointF point) const {
    QRectF area = plotArea();
    QPointF local = point - area.topLeft();
    DiscoverChart::Scales scales = DiscoverChart::scales(area.size());
    std::vector<DiscoverRow> shown = DiscoverChart::plotted(model_.rows());
    for (const auto& row : shown) {
        // Both values are read without a check, which relies on plotted() keeping only phrases
        // that have both.
        QPointF dot(scales.x(*row.difficulty), scales.y(static_cast<double>(*row.pop)));
        // The reach equals the dot's drawn radius. Where dots overlap, the first in plotted order
        // answers, and a dot wins over the zone beneath it.
        if (QLineF(dot, local).length() <= 4.5) return QString::fromStdString(DiscoverChart::dotHelp(row));
    }
    // With nothing plotted the zone is not painted either, so it must not answer.
    if (!shown.empty() && DiscoverChart::zone(scales, model_.minPop()).contains(local))
        return QString::fromStdString(DiscoverChart::zoneHelp(model_.minPop()));
    return {};
}

bool DiscoverChartView::event(QEvent* event) {
    if (showPointHelp(this, event, [this](QPointF point) { return helpAt(point); })) return true;
    return QWidget::event(event);
}
