#pragma once
// The drawn pieces of the Today board: event cards, app cards, the four
// pulse tiles and the legend. Each is one painted widget; the parts of a
// card or tile that carry their own help or click are found by position.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "shell/Section.h"
#include "boards/today/TodayPulse.h"
#include "feeds/TodayRecords.h"
#include "ui/kit/Theme.h"

using OpenApp = std::function<void(const std::string&)>;
using OpenSection = std::function<void(Section)>;

// A painted widget whose areas carry hover help and clicks.
class TodayTile : public QWidget {
    Q_OBJECT
public:
    explicit TodayTile(QWidget* parent = nullptr);

    struct Area {
        QRectF rect;
        QString help;
        std::function<void()> click;
    };
    // The areas as laid out at the widget's current size, innermost last.
    virtual std::vector<Area> areas() const { return {}; }
    // The help shown outside every area.
    QString help;
    std::function<void()> click;

    // The help and the click at a point (tests and the events below).
    QString helpAt(const QPointF& point) const;
    bool clickAt(const QPointF& point);

protected:
    // Sets `click`: the tile opens something, from the keyboard too.
    void opens(std::function<void()> action);
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    virtual void paint(QPainter& painter, const Theme& theme) const = 0;
};

class EventCardView : public TodayTile {
    Q_OBJECT
public:
    EventCardView(TodayEvent e, OpenApp open, QWidget* parent = nullptr);
    static constexpr int kHeight = 112;
    const TodayEvent& event() const { return e_; }
    QSize sizeHint() const override { return {200, kHeight}; }
    QSize minimumSizeHint() const override { return {10, kHeight}; }

protected:
    void paint(QPainter& painter, const Theme& theme) const override;

private:
    TodayEvent e_;
};

class AppCardView : public TodayTile {
    Q_OBJECT
public:
    AppCardView(TodayApp a, OpenApp open, QWidget* parent = nullptr);
    const TodayApp& app() const { return a_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {10, sizeHint().height()}; }
    std::vector<Area> areas() const override;

protected:
    void paint(QPainter& painter, const Theme& theme) const override;

private:
    QRectF inOutRect() const;
    QRectF adsRect() const;
    TodayApp a_;
};

// The height every pulse tile takes, so one row is equally tall.
int pulseTileHeight();

class MoneyTileView : public TodayTile {
    Q_OBJECT
public:
    MoneyTileView(PulseTotals totals, bool unknown, OpenApp open, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {300, pulseTileHeight()}; }
    QSize minimumSizeHint() const override { return {120, pulseTileHeight()}; }
    std::vector<Area> areas() const override;

protected:
    void paint(QPainter& painter, const Theme& theme) const override;

private:
    QRectF barRect(int row) const;  // 0: the stack, 1: the revenue bar
    PulseTotals totals_;
    bool unknown_;
    OpenApp open_;
};

class BestTileView : public TodayTile {
    Q_OBJECT
public:
    BestTileView(PulseTotals totals, bool unknown, OpenApp open, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {250, pulseTileHeight()}; }
    QSize minimumSizeHint() const override { return {120, pulseTileHeight()}; }
    std::vector<Area> areas() const override;

protected:
    void paint(QPainter& painter, const Theme& theme) const override;

private:
    PulseTotals totals_;
    bool unknown_;
    OpenApp open_;
};

class CounterTileView : public TodayTile {
    Q_OBJECT
public:
    enum class Kind { decisions, reviews };
    CounterTileView(Kind kind, std::optional<std::int64_t> count, OpenSection openSection, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {160, pulseTileHeight()}; }
    QSize minimumSizeHint() const override { return {100, pulseTileHeight()}; }

protected:
    void paint(QPainter& painter, const Theme& theme) const override;

private:
    Kind kind_;
    std::optional<std::int64_t> count_;
};

// The strip of four tiles: one row, or a grid of 260-wide columns in compact.
QWidget* makePulse(const std::vector<TodayApp>& apps, bool unknown, std::optional<std::int64_t> waiting,
                   std::optional<std::int64_t> needReply, const OpenApp& open, const OpenSection& openSection,
                   bool compact, QWidget* parent);

class TodayLegend : public QWidget {
    Q_OBJECT
public:
    explicit TodayLegend(QWidget* parent = nullptr);
    static QStringList items();
    // Side by side when the items and their gaps fit.
    bool fits(double width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(0)}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<double> itemWidths() const;
};
