/*
 * Turns a step into a new screen under `parent` and hands it the callbacks that drive the flow,
 * along with the model, console or feeds where the step needs them.
 */
#include "onboarding/widgets/OnboardingSteps.h"

#include "onboarding/widgets/AdsStep.h"
#include "onboarding/widgets/AffirmStep.h"
#include "onboarding/widgets/AppPickStep.h"
#include "onboarding/widgets/BuildingStep.h"
#include "onboarding/widgets/ConnectStep.h"
#include "onboarding/widgets/GoalStep.h"
#include "onboarding/widgets/PlanStep.h"
#include "onboarding/widgets/WelcomeStep.h"

QWidget* makeOnboardingStep(OnboardingStep step, OnboardingFlowModel& flow, OnboardingConsole& console,
                            FeedRunner* feeds, QWidget* parent) {
    // Holds the flow by reference, so the flow must outlive any screen that can still call back.
    auto advance = [&flow] { flow.advance(); };
    switch (step) {
    case OnboardingStep::welcome: break;
    case OnboardingStep::goal: return new GoalStep(advance, parent);
    case OnboardingStep::affirm: return new AffirmStep(advance, parent);
    case OnboardingStep::app: return new AppPickStep(flow.model(), advance, parent);
    case OnboardingStep::ads: return new AdsStep(flow.model(), advance, parent);
    case OnboardingStep::building:
        // The second callback leads back to the app step.
        return new BuildingStep(flow.model(), advance, [&flow] { flow.go(OnboardingStep::app); }, parent,
                                feeds);
    case OnboardingStep::plan: return new PlanStep(flow.model(), advance, parent);
    case OnboardingStep::connect: return new ConnectStep(advance, console, parent);
    }
    // Welcome breaks out of the switch to here, as would a value outside the enum.
    return new WelcomeStep(advance, [&flow] { flow.done(); }, parent);
}
