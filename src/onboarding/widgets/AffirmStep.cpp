/*
 * Lays out one fact with its source and a button that passes control to the given callback; it
 * records no answer.
 */
#include "onboarding/widgets/AffirmStep.h"

#include <QVBoxLayout>

#include "onboarding/widgets/OnboardingPieces.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PrimaryButton.h"

AffirmStep::AffirmStep(std::function<void()> next, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 40);
    outer->setSpacing(22);
    outer->addStretch(1);
    auto* charts = new MotionView("tool-charts", true, this);
    charts->setFixedSize(150, 150);
    outer->addWidget(charts, 0, Qt::AlignHCenter);
    outer->addWidget(new StepTitle("65% of App Store downloads\nstart with a search",
                                   QString("Source: Apple. Ostralyn shows you which searches."), this));
    outer->addSpacing(6);
    continue_ = new PrimaryButton("Continue", this);
    // The callback is moved into the connection and lives as long as that does. It is tested
    // before the call because invoking an empty std::function throws.
    connect(continue_, &QPushButton::clicked, this, [next = std::move(next)] {
        if (next) next();
    });
    outer->addWidget(continue_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}
