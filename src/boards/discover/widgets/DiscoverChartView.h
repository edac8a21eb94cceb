#pragma once
// The Discover chart: phrases with both values as dots, difficulty left to
// right and popularity bottom to top, the worth-it zone, the popularity
// filter's dashed line, halos for ticked phrases and placed labels.

#include <QWidget>

#include "boards/discover/DiscoverChartLayout.h"
#include "ui/kit/Theme.h"

class DiscoverModel;

class DiscoverChartView : public QWidget {
    Q_OBJECT
public:
    DiscoverChartView(DiscoverModel& model, double plotHeight, QWidget* parent = nullptr);

    void setPlotHeight(double height);
    double plotHeight() const { return plotHeight_; }
    // The plotting area inside the tile.
    QRectF plotArea() const;
    // The help text under a point of the widget, empty for none.
    QString helpAt(QPointF point) const;

    // Draws the plot into an area of `size` at the painter's origin.
    static void paintPlot(QPainter& painter, QSizeF size, const std::vector<DiscoverRow>& rows, std::int64_t minPop,
                          const std::set<std::string>& picked, const Theme& theme);
    // The width of a phrase as the labels measure it.
    static double labelWidth(const std::string& phrase);

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    DiscoverModel& model_;
    double plotHeight_;
};
