#include "onboarding/widgets/AdsStep.h"

#include <array>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "onboarding/OnboardingModel.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "onboarding/widgets/StepParts.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"

namespace {

// The facts under the title, on a card.
class FactsTile : public QWidget {
public:
    explicit FactsTile(QWidget* parent) : QWidget(parent) {
        setFixedWidth(420 + 2 * 12);
        auto* rows = new QVBoxLayout(this);
        rows->setContentsMargins(12, 12, 12, 12);
        rows->setSpacing(12);
        icons_[0] = new BrandIconView(BrandIcon::stepPopularity, 18, BrandIconStyle::templateStyle, this);
        icons_[1] = new BrandIconView(BrandIcon::adsSignal, 18, BrandIconStyle::templateStyle, this);
        rows->addLayout(row(icons_[0], "Apple's own score, 5 to 100, for every keyword you track"));
        // The brand set has no key; the symbol set's key stands in for it.
        rows->addLayout(row(new SymbolView("key.fill", 16, &Theme::accent, this),
                            "Read-only: Ostralyn never touches campaigns, bids or billing"));
        rows->addLayout(row(icons_[1], "No ads needed: an account without campaigns works"));
        restyle();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        paintTileBackground(painter, QRectF(rect()), 12, theme.card, theme);
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (UiContext::mayChangeAppearance(*event)) restyle();
    }

private:
    void restyle() {
        for (BrandIconView* icon : icons_) icon->setTemplateInk(Theme::of(this).accent);
    }

    QHBoxLayout* row(QWidget* icon, const QString& text) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        auto* frame = new QWidget(this);
        frame->setFixedWidth(24);
        auto* centre = new QHBoxLayout(frame);
        centre->setContentsMargins(0, 0, 0, 0);
        icon->setParent(frame);
        centre->addWidget(icon, 0, Qt::AlignCenter);
        line->addWidget(frame, 0, Qt::AlignVCenter);
        auto* label = new ThemedLabel(text, Theme::asBody(), StepInk::primary, this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->addWidget(label, 1, Qt::AlignVCenter);
        return line;
    }

    std::array<BrandIconView*, 2> icons_{};
};

}  // namespace

AdsStep::AdsStep(OnboardingModel& model, std::function<void()> next, QWidget* parent)
    : QWidget(parent), model_(model), next_(std::move(next)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 30);
    outer->setSpacing(24);
    outer->addStretch(1);
    auto* signal = new BrandMotion(96, BrandIcon::adsSignal, "ads.signal", false, this);
    signal->setFixedSize(96, 96);
    outer->addWidget(signal, 0, Qt::AlignHCenter);
    outer->addWidget(new StepTitle("Add keyword popularity",
                                   QString("Popularity comes from your own Apple Ads account.\nFree to create, read-only, about 2 min."),
                                   this));
    outer->addWidget(new FactsTile(this), 0, Qt::AlignHCenter);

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
    if (picked_) return;
    picked_ = yes;
    model_.setAds(yes);
    if (next_) next_();
}
