#pragma once
// Whether the user wants keyword popularity from their own Apple Ads account.
// The first answer is the answer: it goes to the model and the flow moves on.

#include <functional>
#include <optional>

#include <QWidget>

class OnboardingModel;
class PrimaryButton;
class QAbstractButton;

class AdsStep : public QWidget {
public:
    AdsStep(OnboardingModel& model, std::function<void()> next, QWidget* parent = nullptr);

    const std::optional<bool>& picked() const { return picked_; }
    PrimaryButton* addButton() const { return add_; }
    QAbstractButton* skipButton() const { return skip_; }

private:
    void answer(bool yes);

    OnboardingModel& model_;
    std::function<void()> next_;
    std::optional<bool> picked_;
    PrimaryButton* add_ = nullptr;
    QAbstractButton* skip_ = nullptr;
};
