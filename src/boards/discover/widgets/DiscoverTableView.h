#pragma once
// The Discover table: a header and one line per phrase in display order,
// with a tick box, the phrase, popularity and difficulty (number and bar)
// and the app's rank. Ticks go straight into the model. Each tick box is a
// kit check box, so the phrases can be ticked from the keyboard and are read
// out by a screen reader with the line's figures. The boxes are one Tab stop:
// only the last one focused is in the Tab chain, the arrows move between
// them and Space ticks. A tracked phrase shows its box ticked and dimmed.

#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "feeds/CommandRecords.h"

class DiscoverModel;
class TickBox;

class DiscoverTableView : public QWidget {
    Q_OBJECT
public:
    explicit DiscoverTableView(DiscoverModel& model, QWidget* parent = nullptr);

    static constexpr double kHeader = 26;
    static constexpr double kLine = 30;

    // The lines as drawn, in display order.
    const std::vector<DiscoverRow>& lines() const { return lines_; }
    // Geometry of a line's cells, for drawing and hit tests.
    QRectF lineRect(std::size_t index) const;
    QRectF tickRect(std::size_t index) const;
    // The help text under a point, empty for none.
    QString helpAt(QPointF point) const;
    // The tick box of each line, in display order.
    const std::vector<TickBox*>& tickBoxes() const { return boxes_; }
    // The term whose tick box has the keyboard focus, if any; and focus for it.
    std::optional<std::string> focusedTerm() const;
    void focusTerm(const std::string& term);
    // Moves the keyboard focus into the lines, on the box last focused (the
    // first one that can be ticked at first); false when none can be.
    bool focusLines();

    void refresh();
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Columns {
        QRectF tick, phrase, pop, difficulty, rank;
    };
    Columns columns(const QRectF& line) const;
    std::optional<std::size_t> lineAt(QPointF point) const;

    DiscoverModel& model_;
    std::vector<DiscoverRow> lines_;
    void syncBoxes();
    // The first line from `from` on in `step` (±1) whose box can take the focus.
    std::optional<std::size_t> tickable(std::size_t from, int step) const;
    void setRover(std::size_t index);

    std::optional<std::size_t> hover_;
    std::vector<TickBox*> boxes_;
    // The line whose box is the table's Tab stop.
    std::size_t rover_ = 0;
};
