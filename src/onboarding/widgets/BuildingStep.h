#pragma once
// The first run's sixth screen: it builds the picked app's first plan (the
// five add-app steps, then its keyword list) and shows the steps as a
// checklist over a progress bar; a failed step offers to try again from
// there, to pick another app, or to copy the error.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "onboarding/BuildingRun.h"
#include "onboarding/widgets/OnboardingPieces.h"

class AppleBackoff;
class BrandIconView;
class FeedRunner;
class OnboardingModel;
class QLabel;
class QPushButton;
class QScrollArea;
class Spinner;
class StepTitle;
class SymbolView;

// One checklist row: a mark, the step's name and a short text on the right.
class BuildingRow : public QWidget {
public:
    enum class State { pending, active, done, failed };

    BuildingRow(const std::string& key, QWidget* parent = nullptr);

    State state() const { return state_; }
    QString name() const;
    QString text() const;
    void setLook(State state, const QString& name, const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    State state_ = State::pending;
    SymbolView* symbol_;
    Spinner* spinner_;
    BrandIconView* pictogram_;
    QLabel* name_;
    QLabel* text_;
};

// The 400 x 6 track with the brand-gradient fill of the finished steps.
class BuildingProgress : public QWidget {
public:
    explicit BuildingProgress(QWidget* parent = nullptr);

    // Eases to the new count unless nothing may move.
    void setAt(int at);
    // The fill's width as drawn now.
    double fill() const { return shown_.shown() * 80; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int at_ = 0;
    EasedNumber shown_;
};

class BuildingStep : public QWidget {
public:
    BuildingStep(OnboardingModel& model, std::function<void()> next, std::function<void()> back,
                 QWidget* parent = nullptr, FeedRunner* feeds = nullptr, AppleBackoff* backoff = nullptr);

    BuildingRun& run() { return *run_; }
    BuildingRow* row(int index) const { return rows_.at(index); }
    BuildingProgress* progress() const { return progress_; }
    StepTitle* title() const { return title_; }
    QLabel* rateLimitLine() const { return waiting_; }
    // The failure box and its text; hidden while no failure is shown.
    QWidget* failureBox() const { return failure_; }
    QLabel* failureText() const { return failureText_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    QPushButton* pickAnotherButton() const { return pickAnother_; }
    QPushButton* copyErrorButton() const { return copyError_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void recolour();
    // Starts the run, or shows the finished look when drawn for a picture.
    void begin();

    OnboardingModel& model_;
    AppleBackoff& backoff_;
    BuildingRun* run_;
    StepTitle* title_;
    std::vector<BuildingRow*> rows_;
    BuildingProgress* progress_;
    QLabel* waiting_;
    QWidget* failure_;
    QScrollArea* failureScroll_;
    QLabel* failureText_;
    QPushButton* tryAgain_;
    QPushButton* pickAnother_;
    QPushButton* copyError_;
};
