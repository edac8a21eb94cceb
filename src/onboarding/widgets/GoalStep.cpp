/*
 * Lets the user choose one of four goals by clicking a card. A click goes through
 * GoalStep::pick(), which stores the goal, marks the card and calls next, after a short pause if
 * animation is allowed. The cards draw themselves, and their hover and picked states share one
 * animated scale, where picked outranks hover. The stored strings come from rawValue() and are
 * read back by goalFrom(), so the two have to agree.
 */
#include "onboarding/widgets/GoalStep.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "onboarding/widgets/OnboardingPieces.h"
#include "onboarding/widgets/StepParts.h"
#include "settings/UserSettings.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/Motion.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// The fields point at string literals, so copies of this struct can be passed around freely.
struct GoalText {
    const char* title;
    const char* subtitle;
    BrandIcon icon;
    const char* animation;
};

GoalText textOf(GoalStep::Goal goal) {
    switch (goal) {
    case GoalStep::Goal::downloads: return {"More downloads", "Get found by more people", BrandIcon::goalDownloads, "goal.downloads"};
    case GoalStep::Goal::rank: return {"Rank higher", "Climb for the words that matter", BrandIcon::goalRank, "goal.rank"};
    case GoalStep::Goal::rival: return {"Beat a rival", "See what they win, and where", BrandIcon::goalRival, "goal.rival"};
    case GoalStep::Goal::ideas: return {"Find new keywords", "Words you're missing today", BrandIcon::goalIdeas, "goal.ideas"};
    }
    // Reached only by a value outside the enum; it gives the function a result on every path.
    return {"", "", BrandIcon::goalIdeas, ""};
}

// The card leaves room around itself for its larger scale.
constexpr int kGrow = 5;
// The constructor places the animated pictogram with these two values and paintEvent() draws the
// tile behind it with the same ones, so both stay aligned.
constexpr double kInset = 18;
constexpr double kTile = 44;

}  // namespace

// These strings are what gets written to the settings. Changing one would make goals that were
// stored earlier unreadable to goalFrom().
const char* GoalStep::rawValue(Goal goal) {
    switch (goal) {
    case Goal::downloads: return "downloads";
    case Goal::rank: return "rank";
    case Goal::rival: return "rival";
    case Goal::ideas: return "ideas";
    }
    return "";
}

// Compares against rawValue() exactly, case included: "rank" gives Goal::rank, while "Rank" or an
// empty text gives nothing.
std::optional<GoalStep::Goal> GoalStep::goalFrom(const std::string& text) {
    for (Goal goal : allGoals)
        if (text == rawValue(goal)) return goal;
    return std::nullopt;
}

// Empty both when nothing is stored and when the stored text is not a known goal.
std::optional<GoalStep::Goal> GoalStep::stored() {
    std::optional<std::string> text = UserSettings::text("onboarding.goal");
    return text ? goalFrom(*text) : std::nullopt;
}

GoalStep::GoalStep(std::function<void()> next, QWidget* parent) : QWidget(parent), next_(std::move(next)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 40);
    outer->addStretch(1);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(28);
    outer->addLayout(stack);
    outer->addStretch(1);

    stack->addWidget(new StepTitle("What do you want most?", QString("We'll shape your plan around it."), this));

    auto* grid = new QGridLayout;
    // The cards carry their own room for the larger scale; the gaps stay 14.
    grid->setHorizontalSpacing(14 - 2 * kGrow);
    // Each card widget is 5 larger on every side than the card it draws. The layout gap is
    // therefore 14 - 10 = 4, and 5 + 4 + 5 gives the visible 14.
    grid->setVerticalSpacing(14 - 2 * kGrow);
    for (Goal goal : allGoals) {
        // The enum value serves as the slot in cards_ and as the grid position, so the values must
        // run from 0 to 3. Goal::ideas is 3 and lands in row 1, column 1.
        const int index = static_cast<int>(goal);
        auto* card = new GoalCard(goal, this);
        cards_[static_cast<size_t>(index)] = card;
        connect(card, &QAbstractButton::clicked, this, [this, goal] { pick(goal); });
        grid->addWidget(card, index / 2, index % 2);
    }
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(grid);
    centred->addStretch(1);
    stack->addLayout(centred);
}

void GoalStep::pick(Goal goal) {
    // Clicks during the pause are ignored: one goal, one advance.
    if (picked_) return;
    // Stored before the pause, so it stays even if the window closes meanwhile.
    UserSettings::setText("onboarding.goal", rawValue(goal));
    // Set before the pause, as it is what blocks further clicks.
    picked_ = goal;
    card(goal)->setOn(true);
    // Without animation there is nothing to wait for, so next runs inside the click itself.
    if (!UiContext::of(this).animates()) {
        if (next_) next_();
        return;
    }
    // Gives the picked look time to be seen. The timer is bound to this step and is dropped if the
    // step is destroyed first.
    QTimer::singleShot(450, this, [this] {
        if (next_) next_();
    });
}

// The widget measures 280 x 146 around a card of 270 x 136. At the largest scale, 1.03, the card
// grows by 270 * 0.03 / 2 = 4.05 on the left and right, which fits the margin of 5.
GoalCard::GoalCard(GoalStep::Goal goal, QWidget* parent) : QAbstractButton(parent), goal_(goal) {
    const GoalText text = textOf(goal);
    setFixedSize(270 + 2 * kGrow, 136 + 2 * kGrow);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text.title);
    setAccessibleDescription(text.subtitle);
    ButtonKeys::pressOnReturn(this);
    auto* motion = new BrandMotion(kTile, text.icon, text.animation, false, this);
    // Lets clicks on the pictogram reach the card below it.
    motion->setAttribute(Qt::WA_TransparentForMouseEvents);
    motion->setFixedSize(static_cast<int>(kTile), static_cast<int>(kTile));
    motion->move(static_cast<int>(kGrow + kInset), static_cast<int>(kGrow + kInset));
    motion_ = motion;
    // The animation only writes scale_ and asks for a repaint; paintEvent() does the scaling.
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        scale_ = value.toDouble();
        update();
    });
}

QRectF GoalCard::cardRect() const { return QRectF(rect()).adjusted(kGrow, kGrow, -kGrow, -kGrow); }

// Reduced motion is applied on reading, so scale_ keeps its value and counts again if the setting
// is turned off.
double GoalCard::scale() const { return UiContext::of(this).reduceMotion ? 1 : scale_; }

// Starts from the scale reached so far, so a pointer that leaves halfway through the growth
// reverses it without a jump. Without animation the target is taken at once.
void GoalCard::lift(double to, double seconds) {
    animation_.stop();
    if (!UiContext::of(this).animates()) {
        scale_ = to;
        update();
        return;
    }
    animation_.setDuration(static_cast<int>(seconds * 1000));
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    animation_.setStartValue(scale_);
    animation_.setEndValue(to);
    animation_.start();
}

// Switching off returns to the hover scale if the pointer is still over the card, otherwise to 1.
void GoalCard::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    lift(on ? 1.03 : (hover_ ? 1.015 : 1.0), Theme::motion.snappy.response);
    update();
}

void GoalCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hover_ = true;
    // A picked card keeps its 1.03. hover_ is still recorded above, so setOn(false) can find the
    // right scale.
    if (!on_) lift(1.015, Theme::motion.quick.duration);
    update();
}

void GoalCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_ = false;
    if (!on_) lift(1.0, Theme::motion.quick.duration);
    update();
}

// Only the rounded card at its normal size takes clicks; the margin around it and the cut corners
// do not.
bool GoalCard::hitButton(const QPoint& pos) const {
    QPainterPath shape;
    shape.addRoundedRect(cardRect(), 12, 12);
    return shape.contains(pos);
}

void GoalCard::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    const GoalText text = textOf(goal_);
    const bool lit = on_ || hover_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const double s = scale();
    // Moves the origin to the card's centre for the scaling and back again, so the card grows
    // evenly on all sides and the code below can use unscaled coordinates.
    painter.translate(card.center());
    painter.scale(s, s);
    painter.translate(-card.center());

    QColor fill = theme.onboardingCard;
    // Multiplies the theme colour's own alpha instead of replacing it, so a translucent card
    // colour stays translucent.
    fill.setAlphaF(fill.alphaF() * (lit ? 1.0 : 0.7));
    const double border = on_ ? 2 : 1;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(card, 12, 12);
    QPen pen(lit ? theme.accent : faded(theme.secondary, 0.18), border);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the outline is moved in by half its width to stay within
    // the card. A border of 2 gives an inset of 1 and a radius of 11.
    const double half = border / 2;
    painter.drawRoundedRect(card.adjusted(half, half, -half, -half), 12 - half, 12 - half);

    // The pictogram's tile; the pictogram itself is the child on top of it.
    const QRectF tile(card.left() + kInset, card.top() + kInset, kTile, kTile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(theme.accent, on_ ? 0.22 : 0.12));
    painter.drawRoundedRect(tile, 12, 12);

    if (on_) {
        paintSymbol(painter, QRectF(card.right() - kInset - 20, tile.center().y() - 10, 20, 20), "checkmark.circle.fill", theme.accent);
    } else {
        paintSymbol(painter, QRectF(card.right() - kInset - 13, tile.center().y() - 6.5, 13, 13), "chevron.right",
                    StepInk::tertiary(theme));
    }

    // The text starts 18 + 44 + 14 = 76 below the card's top. Both lines have 270 - 36 = 234 to
    // fill and end in an ellipsis if they are longer.
    const double textTop = tile.bottom() + 14;
    const double textWidth = card.width() - 2 * kInset;
    painter.setPen(theme.primary);
    QFont titleFont = Theme::font(16, QFont::DemiBold);
    painter.setFont(titleFont);
    const QFontMetricsF titleMetrics(titleFont);
    painter.drawText(QRectF(card.left() + kInset, textTop, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text.title, Qt::ElideRight, textWidth));
    QFont subtitleFont = Theme::font(15, QFont::Normal);
    painter.setFont(subtitleFont);
    painter.setPen(theme.secondary);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    painter.drawText(QRectF(card.left() + kInset, textTop + titleMetrics.height() + 3, textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(text.subtitle, Qt::ElideRight, textWidth));
    // Inside the border, which hover and the choice already colour.
    if (showsFocusRing(this)) paintFocusRing(painter, card.adjusted(3, 3, -3, -3), 10, theme);
}
