#pragma once
// Makes the screen of one step of the first run, wired to the flow.

#include <QWidget>

#include "onboarding/OnboardingFlowModel.h"

class FeedRunner;
class OnboardingConsole;

// `feeds` null: the shared feed runner.
QWidget* makeOnboardingStep(OnboardingStep step, OnboardingFlowModel& flow, OnboardingConsole& console,
                            FeedRunner* feeds, QWidget* parent);
