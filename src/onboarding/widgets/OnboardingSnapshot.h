#pragma once
// The snapshot builder of the first run: section "Onboarding", the slug
// naming the step to draw.

namespace OnboardingSnapshot {

void install();

}  // namespace OnboardingSnapshot
