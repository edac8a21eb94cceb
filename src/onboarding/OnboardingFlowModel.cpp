/*
 * Walks the first run from step to step and remembers the place between launches. advance() picks
 * the successor, go() stores the step's number and the model before it announces the change, and
 * done() ends the flow once. On the next launch resumeStep() turns the stored number back into a
 * step that the restored model can support.
 */
#include "onboarding/OnboardingFlowModel.h"

#include <charconv>

#include "settings/UserSettings.h"

namespace {

const char* const kStep = "onboarding.step";

int storedStep() {
    std::optional<std::string> text = UserSettings::text(kStep);
    if (!text) return 0;
    int value = 0;
    const char* end = text->data() + text->size();
    auto [at, error] = std::from_chars(text->data(), end, value);
    // The whole text must be a number: "5" gives 5, while "5x" stops before the end and counts as
    // 0, which resumes at welcome.
    return error == std::errc() && at == end ? value : 0;
}

}  // namespace

const char* OnboardingFlowModel::name(Step step) {
    switch (step) {
    case Step::welcome: return "welcome";
    case Step::goal: return "goal";
    case Step::affirm: return "affirm";
    case Step::app: return "app";
    case Step::ads: return "ads";
    case Step::building: return "building";
    case Step::plan: return "plan";
    case Step::connect: return "connect";
    }
    return "welcome";
}

std::optional<OnboardingStep> OnboardingFlowModel::named(const std::string& text) {
    for (Step step : allSteps)
        if (text == name(step)) return step;
    return std::nullopt;
}

OnboardingFlowModel::OnboardingFlowModel(std::optional<Step> start, std::unique_ptr<OnboardingModel> model,
                                         std::function<void()> finish,
                                         std::function<std::optional<bool>()> connected, QObject* parent)
    : QObject(parent), finish_(std::move(finish)), connected_(std::move(connected)), persist_(!start) {
    if (model) model_ = std::move(model);
    else model_ = start ? std::make_unique<OnboardingModel>() : OnboardingModel::restored();
    // Set after model_, because resumeStep() needs to know whether an app was picked.
    step_ = start ? *start : resumeStep(*model_);
}

OnboardingStep OnboardingFlowModel::resumeStep(const OnboardingModel& model) {
    const bool picked = model.app().has_value();
    // These numbers must match rawValue(), which go() stores. Steps from 4 on need a picked app,
    // so without one they fall back to the app step.
    switch (storedStep()) {
    case 1: return Step::goal;
    case 2: return Step::affirm;
    case 3: return Step::app;
    case 4: return picked ? Step::ads : Step::app;
    // The plan's figures are not stored: a run stopped on the plan builds them again.
    case 5:
    case 6: return picked ? Step::building : Step::app;
    case 7: return picked ? Step::connect : Step::app;
    default: return Step::welcome;
    }
}

void OnboardingFlowModel::advance() {
    switch (step_) {
    case Step::welcome: return go(Step::goal);
    case Step::goal: return go(Step::affirm);
    case Step::affirm: return go(Step::app);
    case Step::app: return go(Step::ads);
    case Step::ads: return go(Step::building);
    case Step::building: return go(Step::plan);
    case Step::plan: {
        const std::optional<bool> connected = connected_ ? connected_() : std::nullopt;
        // An unknown connection counts as not connected: with ads wanted and no answer yet, the
        // connect step is shown.
        if (model_->ads() && connected != true) return go(Step::connect);
        return done();
    }
    case Step::connect: return done();
    }
}

void OnboardingFlowModel::go(Step step) {
    if (finished_) return;
    if (persist_) {
        UserSettings::setText(kStep, std::to_string(rawValue(step)));
        model_->save();
    }
    // Tested after saving, so going to the current step still stores the model but emits no
    // signal.
    if (step == step_) return;
    step_ = step;
    emit stepChanged();
}

void OnboardingFlowModel::done() {
    if (finished_) return;
    // Set before finish_ runs, so a call back into go() or done() from there does nothing.
    finished_ = true;
    UserSettings::setText("onboarding.cc", model_->cc());
    if (const auto& app = model_->app()) UserSettings::setText("onboarding.app", app->id);
    if (persist_) {
        UserSettings::setText(kStep, "");
        OnboardingModel::forget();
    }
    if (finish_) finish_();
}
