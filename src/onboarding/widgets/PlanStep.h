#pragma once
// The first run's seventh screen: the built plan's three counts and its
// best-ranked keywords under a sub-line worded after the chosen goal. It
// sends nothing; "Open my plan" hands back to the flow.

#include <functional>
#include <vector>

#include <QColor>
#include <QWidget>

class OnboardingModel;
class PrimaryButton;
class QLabel;
class QVBoxLayout;
class StepTitle;

// A count over its label on an onboarding card, 140 x 76.
class PlanTile : public QWidget {
public:
    PlanTile(const QString& label, QWidget* parent = nullptr);

    int value() const { return value_; }
    void setValue(int value);
    const QString& label() const { return label_; }

    QSize sizeHint() const override { return {140, 76}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int value_ = 0;
    QString label_;
};

class PlanStep : public QWidget {
public:
    PlanStep(OnboardingModel& model, std::function<void()> next, QWidget* parent = nullptr);

    // The colour of the rank labels.
    static QColor rankColor(bool dark);

    // One shown line of the keyword list: the rank label, the keyword and
    // the words on the right; a hint line has only `term`.
    struct Line {
        QString rank, term, text;
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines() const;

    StepTitle* title() const { return title_; }
    const std::vector<PlanTile*>& tiles() const { return tiles_; }
    PrimaryButton* openButton() const { return open_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    void recolour();

    OnboardingModel& model_;
    StepTitle* title_;
    std::vector<PlanTile*> tiles_;
    QWidget* list_;
    QVBoxLayout* listRows_;
    PrimaryButton* open_;
};
