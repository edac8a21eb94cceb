/*
 * Offers the Apple Ads sign-in and follows the console's connection state. The button only asks
 * the console to open the sign-in; the outcome comes back through the console's changed signal to
 * consoleChanged(), which updates the button and calls next after a turn to connected. Skipping
 * calls next directly.
 */
#include "onboarding/widgets/ConnectStep.h"

#include <QTimer>
#include <QVBoxLayout>

#include "onboarding/OnboardingConsole.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "onboarding/widgets/StepParts.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/UiContext.h"

namespace {

// An empty optional does not equal true, so an unknown state reads the same as not connected.
QString connectTitle(std::optional<bool> connected) { return connected == true ? "Connected" : "Connect Apple Ads"; }

}  // namespace

// seen_ starts from the console's present state, which is what later changes are measured against.
ConnectStep::ConnectStep(std::function<void()> next, OnboardingConsole& console, QWidget* parent)
    : QWidget(parent), next_(std::move(next)), console_(console), seen_(console.connected()) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 40);
    outer->setSpacing(22);
    outer->addStretch(1);
    auto* lock = new MotionView("lock-shield", false, this);
    lock->setFixedSize(130, 130);
    outer->addWidget(lock, 0, Qt::AlignHCenter);
    outer->addWidget(new StepTitle("Connect Apple Ads",
                                   QString("Sign in to your own Apple Ads account.\n"
                                           "Ostralyn only reads popularity. Your session stays on this computer."),
                                   this));
    outer->addSpacing(6);
    auto* actions = new QVBoxLayout;
    actions->setSpacing(12);
    connect_ = new PrimaryButton(connectTitle(seen_), this);
    // Clicking again while the sign-in window is open only raises it.
    connect(connect_, &QPushButton::clicked, this, [this] { console_.openSignIn(); });
    actions->addWidget(connect_, 0, Qt::AlignHCenter);
    skip_ = new LinkButton("Skip, I'll do it later", [this] {
        if (next_) next_();
    }, this);
    actions->addWidget(skip_, 0, Qt::AlignHCenter);
    outer->addLayout(actions);
    outer->addStretch(1);
    connect(&console_, &OnboardingConsole::changed, this, [this] { consoleChanged(); });
}

void ConnectStep::consoleChanged() {
    const std::optional<bool> now = console_.connected();
    connect_->setText(connectTitle(now));
    // Only a change counts: a session already connected when the step
    // appeared leaves the user to move on.
    if (now == seen_) return;
    seen_ = now;
    // A turn from false or unknown to true advances; one from true to false only updates seen_.
    // advancing_ is not reset, so a second reconnect cannot schedule another advance.
    if (now != true || advancing_) return;
    advancing_ = true;
    if (!UiContext::of(this).animates()) {
        if (next_) next_();
        return;
    }
    // The pause leaves the "Connected" label readable for a moment. With this as its context, the
    // timer does not fire once the step is destroyed.
    QTimer::singleShot(800, this, [this] {
        if (next_) next_();
    });
}
