#include "onboarding/widgets/OnboardingSnapshot.h"

#include <QVBoxLayout>

#include "onboarding/widgets/OnboardingFlow.h"
#include "snapshot/SnapshotBuilders.h"

namespace OnboardingSnapshot {
namespace {

std::unique_ptr<QWidget> build(const Snapshot::BuildRequest& request) {
    // An unknown or differently spelled name draws the welcome screen.
    const OnboardingStep step = OnboardingFlowModel::named(request.job.slug).value_or(OnboardingStep::welcome);
    std::unique_ptr<OnboardingModel> model;
    // The steps from popularity on show a filled run.
    if (step >= OnboardingStep::ads) model = OnboardingModel::sample();
    // The context is in place before the steps are made: they read it as they start.
    auto holder = std::make_unique<QWidget>();
    UiContext::set(holder.get(), request.context);
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new OnboardingFlow(step, std::move(model), [] {}, holder.get()));
    return holder;
}

}  // namespace

void install() { Snapshot::registerBuilder("Onboarding", build); }

}  // namespace OnboardingSnapshot
