/*
 * Turns one width decision into the look of the whole group: setToolbarLayout compares the new
 * layout with the last one and, on a change, passes its compact flag to both buttons and the
 * status. The buttons hide and show their texts instead of rebuilding them. Clicks run the actions
 * given at construction, and a new status is handed straight on to the status button.
 */
#include "app/widgets/ShellTrailingTools.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QSpacerItem>

#include "app/widgets/ChromeText.h"
#include "app/widgets/PopularityStatusButton.h"
#include "app/widgets/ShellDivider.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/Symbol.h"

namespace {

constexpr int kGoToWidth = 196;

// Calling an empty std::function throws, so every action goes through this wrapper, which holds
// its own copy and tests it at each call. The buttons can then be connected without checking what
// was given.
std::function<void()> orNothing(std::function<void()> action) {
    return [action = std::move(action)] {
        if (action) action();
    };
}

}  // namespace

GoToButton::GoToButton(QWidget* parent) : ChromeButton(28, parent) {
    add(new SymbolView("magnifyingglass", 13, &Theme::secondary, this));
    text_ = new ChromeText("Go to app, keyword…", Theme::asBody(), ChromeText::secondary(), this);
    add(text_);
    // The hint keeps at least 8 points from the text and sits at the far end
    // (a spacer item: the row's spacing is not added around it).
    gap_ = new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    content()->addItem(gap_);
    hint_ = new ChromeText("Ctrl+K", Theme::asCaption(), [](const Theme& theme) { return tertiaryLabel(theme); }, this);
    add(hint_);
    setToolTip("Go to an app, country or keyword (Ctrl+K)");
    setAccessibleName("Go to an app, country or keyword");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCompact(false);
}

// The field starts as compact although the constructor adds all the pieces, so the constructor's
// setCompact(false) passes this guard and sets the first width.
void GoToButton::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    text_->setVisible(!compact);
    // A spacer cannot be hidden, so it shrinks to a fixed zero. The layout notices a changed
    // spacer only once it is invalidated, which happens below.
    gap_->changeSize(compact ? 0 : 8, 0, compact ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Minimum);
    hint_->setVisible(!compact);
    // Compact, the button takes its natural width (the glass alone).
    content()->invalidate();
    if (compact) {
        // setFixedWidth pinned both limits in the wide state; both must be released or the lone
        // icon would stay at least 196 points wide.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        // 196 points, or more where "Ctrl+K" (wider than the one-glyph
        // shortcut the width was made for) would clip the words.
        setFixedWidth(std::max(kGoToWidth, ChromeButton::sizeHint().width()));
    }
    updateGeometry();
}

AddAppButton::AddAppButton(QWidget* parent) : ChromeButton(28, parent) {
    auto* icon = new BrandIconView(BrandIcon::appAdd, 15, BrandIconStyle::templateStyle, this);
    add(icon);
    text_ = new ChromeText("Add App", Theme::asBody(), {}, this);
    add(text_);
    setToolTip("Add an app: paste its App Store link (Ctrl+N)");
    setAccessibleName("Add app");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AddAppButton::setCompact(bool compact) {
    // Starts as false, matching the text shown at construction, so a first call with false has
    // nothing to do.
    if (compact == compact_) return;
    compact_ = compact;
    text_->setVisible(!compact);
    content()->invalidate();
    updateGeometry();
}

ShellTrailingTools::ShellTrailingTools(Actions actions, QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    goTo_ = new GoToButton(this);
    connect(goTo_, &QAbstractButton::clicked, this, orNothing(actions.goTo));
    row_->addWidget(goTo_, 0, Qt::AlignVCenter);
    addApp_ = new AddAppButton(this);
    connect(addApp_, &QAbstractButton::clicked, this, orNothing(actions.addApp));
    row_->addWidget(addApp_, 0, Qt::AlignVCenter);
    divider_ = shellDivider(QFrame::VLine, this);
    divider_->setFixedHeight(18);
    row_->addWidget(divider_, 0, Qt::AlignVCenter);
    status_ = new PopularityStatusButton(
        {orNothing(actions.signIn), orNothing(actions.refresh), orNothing(actions.settings)}, {}, this);
    row_->addWidget(status_, 0, Qt::AlignVCenter);
    // The group keeps its ideal size: the toolbar never squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A starting layout until the owner passes a measured one. It differs from the 1e9
    // placeholder, so it gets past the equality guard and the row receives its spacing.
    setToolbarLayout(ShellToolbarLayout{1040});
}

void ShellTrailingTools::setToolbarLayout(ShellToolbarLayout layout) {
    if (layout == layout_) return;
    layout_ = layout;
    const bool compact = layout.compact();
    row_->setSpacing(compact ? 8 : 10);
    goTo_->setCompact(compact);
    addApp_->setCompact(compact);
    status_->setCompact(compact);
    updateGeometry();
}

void ShellTrailingTools::setStatus(const PopularityStatus& status) { status_->setStatus(status); }
