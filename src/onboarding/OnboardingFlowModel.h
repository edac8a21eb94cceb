#pragma once
// The first run's step machine: which step shows, which follows it, when the
// run ends, and what it keeps in the preferences so that an interrupted run
// resumes where it stopped.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "onboarding/OnboardingModel.h"

// The raw values are what "onboarding.step" holds.
enum class OnboardingStep { welcome = 0, goal = 1, affirm = 2, app = 3, ads = 4, building = 5, plan = 6, connect = 7 };

class OnboardingFlowModel : public QObject {
    Q_OBJECT
public:
    using Step = OnboardingStep;
    static constexpr std::array<Step, 8> allSteps{Step::welcome, Step::goal, Step::affirm, Step::app,
                                                  Step::ads,     Step::building, Step::plan, Step::connect};
    static int rawValue(Step step) { return static_cast<int>(step); }
    static const char* name(Step step);
    // The step whose name is exactly `text`.
    static std::optional<Step> named(const std::string& text);

    // Without `start`: the given model or the restored one, the resumed step,
    // and every step change stored. With `start`: the given model or a fresh
    // one, that step, and nothing stored but what `done` hands over.
    // `connected` tells whether the ads session is connected (none: unknown).
    OnboardingFlowModel(std::optional<Step> start, std::unique_ptr<OnboardingModel> model, std::function<void()> finish,
                        std::function<std::optional<bool>()> connected = {}, QObject* parent = nullptr);

    Step step() const { return step_; }
    OnboardingModel& model() const { return *model_; }
    bool persist() const { return persist_; }
    bool finished() const { return finished_; }

    // The step after the current one, or the end of the run.
    void advance();
    // Stores the step (when persisting) and shows it.
    void go(Step step);
    // Hands the country and the pick over, clears the stored run (when
    // persisting) and calls finish, once.
    void done();

    // The step to show for a model, from "onboarding.step".
    static Step resumeStep(const OnboardingModel& model);

signals:
    void stepChanged();

private:
    std::unique_ptr<OnboardingModel> model_;
    std::function<void()> finish_;
    std::function<std::optional<bool>()> connected_;
    bool persist_;
    Step step_;
    bool finished_ = false;
};
