#pragma once
// What the user wants most: four cards, one click picks a goal, stores it
// under "onboarding.goal" and moves on a moment later. The screen always
// opens with nothing picked.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QVariantAnimation>
#include <QWidget>

#include "ui/kit/BrandIcon.h"

class GoalCard;

class GoalStep : public QWidget {
public:
    enum class Goal { downloads, rank, rival, ideas };
    static constexpr std::array<Goal, 4> allGoals{Goal::downloads, Goal::rank, Goal::rival, Goal::ideas};
    static const char* rawValue(Goal goal);
    // A goal only from exactly one of the four raw values.
    static std::optional<Goal> goalFrom(const std::string& text);
    // The goal stored under "onboarding.goal", if any.
    static std::optional<Goal> stored();

    explicit GoalStep(std::function<void()> next, QWidget* parent = nullptr);

    const std::optional<Goal>& picked() const { return picked_; }
    GoalCard* card(Goal goal) const { return cards_[static_cast<size_t>(goal)]; }

private:
    void pick(Goal goal);

    std::function<void()> next_;
    std::optional<Goal> picked_;
    std::array<GoalCard*, 4> cards_{};
};

// One goal's card: pictogram tile, title, subtitle and a chevron, or a check
// mark once picked.
class GoalCard : public QAbstractButton {
public:
    GoalCard(GoalStep::Goal goal, QWidget* parent = nullptr);

    GoalStep::Goal goal() const { return goal_; }
    bool on() const { return on_; }
    void setOn(bool on);
    bool hovered() const { return hover_; }
    // 1.03 picked, 1.015 under the pointer, else 1; always 1 under reduced motion.
    double scale() const;

    QSize sizeHint() const override { return {270, 136}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void lift(double to, double seconds);
    QRectF cardRect() const;

    GoalStep::Goal goal_;
    bool on_ = false;
    bool hover_ = false;
    double scale_ = 1;
    QWidget* motion_ = nullptr;
    QVariantAnimation animation_;
};
