#pragma once
// Makes the screen of one step of the first run, wired to the flow.

#include <QWidget>

#include "onboarding/OnboardingFlowModel.h"

class OnboardingConsole;

QWidget* makeOnboardingStep(OnboardingStep step, OnboardingFlowModel& flow, OnboardingConsole& console, QWidget* parent);
