#pragma once
// The Watch board when no rival gained ratings in the period: the turning
// radar, what watching does, and either "Find rivals" (nobody watched yet)
// or when the first comparison comes and what it will show.

#include <functional>
#include <optional>
#include <string>

#include <QDate>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

class QLabel;

// The radar: a sweep line turning once every 2.4 seconds over two rings and
// two blips; it stands still at 38 degrees under reduced motion and in
// snapshots.
class RadarSweep : public QWidget {
public:
    explicit RadarSweep(QWidget* parent = nullptr);
    // The angle drawn now, in degrees from straight up, clockwise.
    double angle() const;
    bool turning() const { return timer_.isActive(); }
    QSize sizeHint() const override { return {170, 170}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer timer_;
};

// One still frame of the radar for an angle, filling `rect` at its shorter side.
void paintRadar(QPainter& painter, const QRectF& rect, double angle, const QWidget* context);

// The accent button with the rival pictogram; while a search runs, a small
// progress ring and "Finding rivals…", and no presses.
class FindRivalsButton : public QPushButton {
public:
    explicit FindRivalsButton(QWidget* parent = nullptr);
    void setAdding(bool adding);
    bool adding() const { return adding_; }
    QString label() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool adding_ = false;
};

class WatchEmpty : public QWidget {
public:
    WatchEmpty(std::int64_t rivals, std::optional<std::string> since, bool adding, std::optional<std::string> failed,
               std::function<void()> addRivals, QDate today, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* explanation() const { return explanation_; }
    // Null where the state shows no button, failure or comparison.
    FindRivalsButton* button() const { return button_; }
    QLabel* failure() const { return failure_; }
    QWidget* comparison() const { return comparison_; }
    RadarSweep* radar() const { return radar_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* title_ = nullptr;
    QLabel* explanation_ = nullptr;
    FindRivalsButton* button_ = nullptr;
    QLabel* failure_ = nullptr;
    QWidget* comparison_ = nullptr;
    RadarSweep* radar_ = nullptr;
};
