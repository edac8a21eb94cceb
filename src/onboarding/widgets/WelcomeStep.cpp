/*
 * Builds the welcome screen with its title and actions transparent, then fades them in. The first
 * showEvent starts a one-second timer, the timer starts animation_, and each animation value goes
 * through reveal, which sets opacity and the title's offset together. When the context does not
 * animate, the constructor reveals everything at once and showEvent has nothing left to do. The
 * context is read only during construction, so a later change of it does not affect an existing
 * screen.
 */
#include "onboarding/widgets/WelcomeStep.h"

#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QVBoxLayout>

#include "boards/apps/widgets/AstroImportLink.h"
#include "onboarding/widgets/StepParts.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// How far, in pixels, the title travels upwards while it fades in.
constexpr double kSlide = 14;

// The logo's place: 210 px high. Its glow, wider than the block, is drawn by the screen.
class LogoBlock : public QWidget {
public:
    explicit LogoBlock(QWidget* parent) : QWidget(parent) {
        setFixedSize(320, 210);
        logo_ = new MotionView("logo-reveal", false, this);
        logo_->setFixedSize(156, 156);
    }

protected:
    // Centres the 156 px logo in the block: at 320 by 210 it lands at 82, 27.
    void resizeEvent(QResizeEvent*) override { logo_->move((width() - 156) / 2, (height() - 156) / 2); }

private:
    MotionView* logo_;
};

}  // namespace

WelcomeStep::WelcomeStep(std::function<void()> next, std::function<void()> skip, QWidget* parent,
                         std::function<void()> openImporter)
    : QWidget(parent) {
    const UiContext context = UiContext::of(parent ? parent : this);
    // Reduced motion removes only the slide here; whether there is a fade at all is decided by
    // animates() below.
    slides_ = !context.reduceMotion;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 30);
    outer->addStretch(1);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(22);
    outer->addLayout(stack);
    outer->addStretch(1);

    logo_ = new LogoBlock(this);
    stack->addWidget(logo_, 0, Qt::AlignHCenter);

    auto* title = new QWidget(this);
    // The margins of this layout are left to reveal, which uses them to move the title.
    titleBlock_ = new QVBoxLayout(title);
    titleBlock_->setSpacing(10);
    auto* heading = new ThemedLabel("Grow your app on the App Store", Theme::font(32, QFont::Bold), StepInk::primary, title);
    auto* line = new ThemedLabel("See what people search, where you rank,\nand which rivals win.", Theme::font(20, QFont::Normal),
                                 StepInk::secondary, title);
    titleBlock_->addWidget(heading);
    titleBlock_->addWidget(line);
    titleFade_ = new QGraphicsOpacityEffect(title);
    title->setGraphicsEffect(titleFade_);
    stack->addWidget(title, 0, Qt::AlignHCenter);

    auto* actions = new QWidget(this);
    auto* actionStack = new QVBoxLayout(actions);
    actionStack->setContentsMargins(0, 0, 0, 0);
    actionStack->setSpacing(12);
    start_ = new PrimaryButton("Get started", actions);
    connect(start_, &QPushButton::clicked, this, [next = std::move(next)] {
        if (next) next();
    });
    actionStack->addWidget(start_, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch(1);
    // In a snapshot import_ stays null, so callers of importLink must be ready for that.
    if (!context.snapshot) {
        import_ = new AstroImportLink("Import from Astro", {}, std::move(openImporter), actions);
        import_->setFont(Theme::asBody());
        row->addWidget(import_);
    }
    skip_ = new LinkButton("Skip setup", std::move(skip), actions);
    skip_->setToolTip("Go straight to the studio and add an app there");
    row->addWidget(skip_);
    row->addStretch(1);
    actionStack->addLayout(row);
    actionStack->addWidget(new ThemedLabel("Free to download. Your data stays on this computer.", Theme::font(13, QFont::Normal),
                                           StepInk::tertiary, actions),
                           0, Qt::AlignHCenter);
    actionFade_ = new QGraphicsOpacityEffect(actions);
    actions->setGraphicsEffect(actionFade_);
    stack->addWidget(actions, 0, Qt::AlignHCenter);

    // The response is taken as seconds and the duration is in milliseconds: 0.5 would give 500.
    animation_.setDuration(static_cast<int>(Theme::motion.gentle.response * 1000));
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { reveal(value.toDouble()); });
    // Hides both blocks before the first paint, so they do not flash up ahead of the fade.
    reveal(0);
    if (!context.animates()) {
        shown_ = true;
        reveal(1);
    }
}

void WelcomeStep::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The entrance plays once: started_ covers a screen hidden and shown again, even during the
    // wait, and shown_ covers one that was revealed in the constructor.
    if (started_ || shown_) return;
    started_ = true;
    // A second after the logo starts; bound to this screen, so it never fires after it is gone.
    QTimer::singleShot(1000, this, [this] {
        // Turns true as the fade begins, not when it ends; revealed() tells how far it has come.
        shown_ = true;
        animation_.start();
    });
}

void WelcomeStep::paintEvent(QPaintEvent*) {
    // A 320 px circle behind the logo, fading from the glow colour to clear.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Following the logo's geometry keeps the glow behind it wherever the stretches place the
    // block. The circle reaches 160 from the centre and the block only 105 up and down, so drawn
    // inside the block it would be cut off.
    const QPointF centre = QRectF(logo_->geometry()).center();
    QColor inner = QColor::fromRgba(Theme::glow);
    inner.setAlphaF(0.22);
    // The outer stop keeps the same colour and only loses its alpha, so the fade brings in no
    // other tint.
    QColor outer = inner;
    outer.setAlphaF(0);
    QRadialGradient glow(centre, 160);
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 160, 160);
}

// Sets the whole appearance for a progress t from 0 to 1, and may be called with any value in that
// range in any order.
void WelcomeStep::reveal(double t) {
    revealed_ = t;
    titleFade_->setOpacity(t);
    actionFade_->setOpacity(t);
    // The title sits lower while hidden; the block keeps its height so nothing else moves.
    const int down = slides_ ? static_cast<int>(std::lround(kSlide * (1 - t))) : 0;
    // Top and bottom margins add up to 14 while sliding: 14 and 0 at t = 0, 7 and 7 at 0.5, 0 and
    // 14 at 1. Without sliding both are 0.
    titleBlock_->setContentsMargins(0, down, 0, (slides_ ? static_cast<int>(kSlide) : 0) - down);
    // A fully revealed block is drawn directly, without the effect's off-screen pass.
    titleFade_->setEnabled(t < 1);
    actionFade_->setEnabled(t < 1);
}
