#pragma once
// The first-run wizard: one step at a time over the onboarding backdrop, the
// step bar above every step but the welcome, and a transition between steps.
// The step machine is OnboardingFlowModel; this view draws it.

#include <functional>
#include <memory>
#include <optional>

#include <QAbstractAnimation>
#include <QPointer>

#include "onboarding/OnboardingFlowModel.h"
#include "ui/kit/PrimaryButton.h"

class OnboardingConsole;
class FeedRunner;
class StepBar;

class OnboardingFlow : public OnboardingCanvas {
public:
    using Step = OnboardingStep;

    // `start`, `model` and `finish` as OnboardingFlowModel takes them.
    // `openSignIn` opens the "ads-login" window; `console` (kept by the
    // caller) replaces the process's ads console; `feeds` (kept by the
    // caller) replaces the shared feed runner for the building step.
    OnboardingFlow(std::optional<Step> start, std::unique_ptr<OnboardingModel> model, std::function<void()> finish,
                   QWidget* parent = nullptr, std::function<void()> openSignIn = {}, OnboardingConsole* console = nullptr,
                   FeedRunner* feeds = nullptr);

    OnboardingFlowModel& flow() const { return *flow_; }
    Step step() const { return flow_->step(); }
    // Hidden on the welcome screen.
    StepBar* stepBar() const { return bar_; }
    QWidget* screen() const { return screen_; }
    // Whether a step change is still moving on screen.
    bool transitioning() const { return transition_ != nullptr; }

private:
    void showStep();

    OnboardingConsole* console_ = nullptr;
    FeedRunner* feeds_ = nullptr;
    std::unique_ptr<OnboardingFlowModel> flow_;
    QWidget* barRow_ = nullptr;
    StepBar* bar_ = nullptr;
    QWidget* stage_ = nullptr;
    QPointer<QWidget> screen_;
    QPointer<QAbstractAnimation> transition_;
};
