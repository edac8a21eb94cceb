/*
 * Hosts the first run's screens and moves between them. The flow model decides the current step;
 * its stepChanged signal leads to showStep(), which updates the bar, builds the new screen on the
 * stage and fades the old one out. Both screens exist during a transition, so the stage sizes its
 * children by hand instead of using a layout. A new step first completes a running transition.
 */
#include "onboarding/widgets/OnboardingFlow.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "onboarding/widgets/OnboardingPieces.h"
#include "onboarding/widgets/OnboardingSteps.h"
#include "onboarding/widgets/SharedAdsConsole.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// Where the screens live: each one fills it, the leaving one included.
class Stage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Covers every direct child, so a resize during a transition keeps both screens at full size.
    void resizeEvent(QResizeEvent*) override {
        for (QWidget* screen : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) screen->resize(size());
    }
};

// The effect belongs to the screen and replaces the one set before, while the animation belongs to
// the given parent. The starting opacity is set at once, so the screen does not show at the wrong
// one before the animation runs.
QPropertyAnimation* fade(QWidget* screen, double from, double to, int millis, QObject* parent) {
    auto* effect = new QGraphicsOpacityEffect(screen);
    effect->setOpacity(from);
    screen->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", parent);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(millis);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    return animation;
}

}  // namespace

OnboardingFlow::OnboardingFlow(std::optional<Step> start, std::unique_ptr<OnboardingModel> model,
                               std::function<void()> finish, QWidget* parent, std::function<void()> openSignIn,
                               OnboardingConsole* console, FeedRunner* feeds)
    : OnboardingCanvas(parent), console_(console), feeds_(feeds) {
    // A console made here is a child of the flow; one passed in stays with its owner. It has to
    // exist before the model below, whose callback reads it.
    if (!console_) console_ = new SharedAdsConsole(std::move(openSignIn), this);
    flow_ = std::make_unique<OnboardingFlowModel>(start, std::move(model), std::move(finish),
                                                  [this] { return console_->connected(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    barRow_ = new QWidget(this);
    auto* barLayout = new QVBoxLayout(barRow_);
    barLayout->setContentsMargins(60, 22, 60, 0);
    bar_ = new StepBar(7, OnboardingFlowModel::rawValue(flow_->step()), barRow_);
    barLayout->addWidget(bar_);
    column->addWidget(barRow_);
    stage_ = new Stage(this);
    column->addWidget(stage_, 1);

    connect(flow_.get(), &OnboardingFlowModel::stepChanged, this, [this] { showStep(); });
    // The signal reports later changes only, so the first screen is built by hand. It has no
    // predecessor and appears without a transition.
    showStep();
}

void OnboardingFlow::showStep() {
    // A step change during a transition first finishes it.
    if (transition_) transition_->setCurrentTime(transition_->totalDuration());

    // Any earlier transition has ended by now, and its finished handler has removed the fade
    // effect from the screen that is about to leave.
    const Step step = flow_->step();
    barRow_->setVisible(step != Step::welcome);
    bar_->setAt(OnboardingFlowModel::rawValue(step));

    QPointer<QWidget> old = screen_;
    screen_ = makeOnboardingStep(step, *flow_, *console_, feeds_, stage_);
    screen_->setGeometry(stage_->rect());
    screen_->show();
    if (!old) return;
    // The leaving screen takes no more clicks; it goes once it has faded.
    old->setAttribute(Qt::WA_TransparentForMouseEvents);
    old->setEnabled(false);
    const UiContext context = UiContext::of(this);
    // Later, not now: the leaving screen may be inside its own click.
    if (context.snapshot || !isVisible()) {
        old->hide();
        old->deleteLater();
        return;
    }
    // The theme gives seconds, the animations take milliseconds.
    const int millis = static_cast<int>(Theme::motion.gentle.response * 1000);
    auto* group = new QParallelAnimationGroup(this);
    group->addAnimation(fade(old, 1, 0, millis, group));
    group->addAnimation(fade(screen_, 0, 1, millis, group));
    // Reduced motion drops the slide but keeps the cross-fade.
    if (!context.reduceMotion) {
        // In from the trailing edge.
        auto* move = new QPropertyAnimation(screen_.data(), "pos", group);
        move->setStartValue(QPoint(stage_->width(), 0));
        move->setEndValue(QPoint(0, 0));
        move->setDuration(millis);
        move->setEasingCurve(QEasingCurve::OutCubic);
        group->addAnimation(move);
        screen_->move(stage_->width(), 0);
    }
    // Guarded pointers, because either screen may be deleted before the group finishes.
    QPointer<QWidget> arriving = screen_;
    connect(group, &QAbstractAnimation::finished, this, [old, arriving, group] {
        if (old) old->deleteLater();
        if (arriving) {
            // Removes the effect once the fade is over, so the screen paints directly again.
            arriving->setGraphicsEffect(nullptr);
            arriving->move(0, 0);
        }
        // Deferred, since this runs inside the group's own signal.
        group->deleteLater();
    });
    transition_ = group;
    group->start();
}
