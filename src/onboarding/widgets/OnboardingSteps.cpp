#include "onboarding/widgets/OnboardingSteps.h"

#include <QLabel>

#include "onboarding/widgets/AdsStep.h"
#include "onboarding/widgets/AffirmStep.h"
#include "onboarding/widgets/BuildingStep.h"
#include "onboarding/widgets/ConnectStep.h"
#include "onboarding/widgets/GoalStep.h"
#include "onboarding/widgets/PlanStep.h"
#include "onboarding/widgets/WelcomeStep.h"

namespace {

// Holds the place of a step whose screen is not in this build.
QWidget* temporaryStep(OnboardingStep step, QWidget* parent) {
    auto* label = new QLabel(QString("Temporary step: ") + OnboardingFlowModel::name(step), parent);
    label->setObjectName("temporaryStep");
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

QWidget* makeOnboardingStep(OnboardingStep step, OnboardingFlowModel& flow, OnboardingConsole& console,
                            FeedRunner* feeds, QWidget* parent) {
    auto advance = [&flow] { flow.advance(); };
    switch (step) {
    case OnboardingStep::welcome: return new WelcomeStep(advance, [&flow] { flow.done(); }, parent);
    case OnboardingStep::goal: return new GoalStep(advance, parent);
    case OnboardingStep::affirm: return new AffirmStep(advance, parent);
    case OnboardingStep::app: return temporaryStep(step, parent);  // lead: replaced at merge
    case OnboardingStep::ads: return new AdsStep(flow.model(), advance, parent);
    case OnboardingStep::building:
        return new BuildingStep(flow.model(), advance, [&flow] { flow.go(OnboardingStep::app); }, parent,
                                feeds);
    case OnboardingStep::plan: return new PlanStep(flow.model(), advance, parent);
    case OnboardingStep::connect: return new ConnectStep(advance, console, parent);
    }
    return temporaryStep(step, parent);
}
