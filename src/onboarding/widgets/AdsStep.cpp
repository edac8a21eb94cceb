/*
 * Builds a centred column with a mark, a title, a card of three facts and two ways to answer. Both
 * buttons lead to answer, which records the choice in this step and in the model and then calls
 * the next callback. That order matters: the model holds the choice before the flow leaves the
 * step.
 */
#include "onboarding/widgets/AdsStep.h"

#include <utility>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "onboarding/OnboardingModel.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "onboarding/widgets/StepParts.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"

namespace {

// A mark of a fact in the accent ink, centred in its column.
PaintedWidget::Paint pictogram(BrandIcon icon) {
    // The icon is captured by value because the painter is kept and runs long after this function
    // has returned.
    return [icon](QPainter& painter, const QRectF& r, const Theme& theme) {
        const QRectF square(r.center().x() - 9, r.center().y() - 9, 18, 18);
        paintBrandIcon(painter, square, icon, BrandIconStyle::templateStyle, theme, theme.accent);
    };
}

// The facts under the title, on the kit's card.
QWidget* factsTile(QWidget* parent) {
    auto* tile = PaintedWidget::backdrop(
        [](QPainter& painter, const QRectF& r, const Theme& theme) { paintTileBackground(painter, r, 12, theme.card, theme); },
        parent);
    // The content is 420 wide and the margins add 12 on each side, 444 in all.
    tile->setFixedWidth(420 + 2 * 12);
    auto* rows = new QVBoxLayout(tile);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(12);
    // The brand set has no key; the symbol set's key stands in for it.
    const PaintedWidget::Paint key = [](QPainter& painter, const QRectF& r, const Theme& theme) {
        paintSymbol(painter, QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16), "key.fill", theme.accent);
    };
    const std::pair<PaintedWidget::Paint, QString> facts[] = {
        {pictogram(BrandIcon::stepPopularity), "Apple's own score, 5 to 100, for every keyword you track"},
        {key, "Read-only: Ostralyn never touches campaigns, bids or billing"},
        {pictogram(BrandIcon::adsSignal), "No ads needed: an account without campaigns works"}};
    for (const auto& [mark, text] : facts) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(new PaintedWidget(QSize(24, 18), mark, tile), 0, Qt::AlignVCenter);
        auto* label = new ThemedLabel(text, Theme::asBody(), StepInk::primary, tile);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The text takes the stretch: 420 less the 24 mark and the 12 gap leaves 384 for it.
        line->addWidget(label, 1, Qt::AlignVCenter);
        rows->addLayout(line);
    }
    return tile;
}

}  // namespace

AdsStep::AdsStep(OnboardingModel& model, std::function<void()> next, QWidget* parent)
    : QWidget(parent), model_(model), next_(std::move(next)) {
    auto* outer = new QVBoxLayout(this);
    // The two stretches share the spare height equally, so the bottom margin of 30 lifts the
    // content 15 above the true centre.
    outer->setContentsMargins(0, 0, 0, 30);
    outer->setSpacing(24);
    outer->addStretch(1);
    auto* signal = new BrandMotion(96, BrandIcon::adsSignal, "ads.signal", false, this);
    signal->setFixedSize(96, 96);
    outer->addWidget(signal, 0, Qt::AlignHCenter);
    outer->addWidget(new StepTitle("Add keyword popularity",
                                   QString("Popularity comes from your own Apple Ads account.\nFree to create, read-only, about 2 min."),
                                   this));
    outer->addWidget(factsTile(this), 0, Qt::AlignHCenter);

    auto* actions = new QVBoxLayout;
    actions->setSpacing(12);
    add_ = new PrimaryButton("Add popularity", this);
    connect(add_, &QPushButton::clicked, this, [this] { answer(true); });
    actions->addWidget(add_, 0, Qt::AlignHCenter);
    skip_ = new LinkButton("Skip, I'll do it later", [this] { answer(false); }, this);
    actions->addWidget(skip_, 0, Qt::AlignHCenter);
    actions->addWidget(new ThemedLabel("You'll sign in after your plan is built.", Theme::font(13, QFont::Normal), StepInk::tertiary, this),
                       0, Qt::AlignHCenter);
    outer->addLayout(actions);
    outer->addStretch(1);
}

void AdsStep::answer(bool yes) {
    // This tests whether there is an answer, not which one, so a "no" blocks later clicks just as
    // a "yes" does.
    if (picked_) return;
    // Set before the model signals and the callback runs, so a second call made from either of
    // them returns at the guard.
    picked_ = yes;
    model_.setAds(yes);
    if (next_) next_();
}
