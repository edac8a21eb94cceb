/*
 * Draws the bridge's state as a row of controls and sends the user's actions back to the bridge.
 * render() is the one place that derives model_ from that state and the two options and applies it
 * to the widgets. It runs at construction, when the bridge announces a change, when an option
 * changes and when the appearance may have changed. Clicks and keys only call the bridge, so what
 * is seen changes with its next announcement. widthFor() borrows render() to measure the row under
 * other options.
 */
#include "app/widgets/KeywordsControls.h"

#include <algorithm>
#include <limits>

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/PopularityStatusButton.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/ProgressLine.h"
#include "ui/kit/RollingCount.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"

namespace {

QLabel* microLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::asMicro());
    return label;
}

// Changes the text colour only, on a copy of the label's palette, so its other colours stay.
void setInk(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Progress bars count in int, the model in 64 bits: -5 becomes 0 and 3000000000 becomes
// 2147483647.
int clampInt(std::int64_t value) {
    return int(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

// A key that acts while its button is on screen in the active window.
QAction* keyOn(QWidget* button, const QKeySequence& keys) {
    auto* action = new QAction(button);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // Qt ties a shortcut to the widgets its action was added to; being the action's parent is not
    // enough.
    button->addAction(action);
    return action;
}

}  // namespace

KeywordsControls::KeywordsControls(KeywordsBridge& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Ties this widget's size to the layout's hint, so it shrinks and grows as pieces are hidden
    // and shown.
    row->setSizeConstraint(QLayout::SetFixedSize);

    progress_ = new QWidget(this);
    auto* block = new QVBoxLayout(progress_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(3);
    progressText_ = microLabel(progress_);
    // The wording reads the bridge when it is called, so a count still rolling carries the current
    // total and stopping state.
    roll_ = new RollingCount(progressText_, int(Theme::motion.smooth.response * 1000), this, [this](std::int64_t done) {
        return KeywordsControlsModel::progressText(done, bridge_.state().total, bridge_.state().stopping);
    });
    block->addWidget(progressText_);
    bar_ = new ProgressLine(progress_);
    bar_->setTextVisible(false);
    bar_->setFixedSize(140, 6);
    block->addWidget(bar_);
    row->addWidget(progress_, 0, Qt::AlignVCenter);

    cancel_ = new ChromeButton(28, this);
    cancel_->addText(KeywordsControlsModel::kCancelTitle);
    cancel_->setAccessibleName(KeywordsControlsModel::kCancelAccessible);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { bridge_.cancel(); });
    cancelKey_ = keyOn(cancel_, QKeySequence(Qt::Key_Escape));
    // The action is separate from the button and can fire while the button is disabled, hence the
    // test.
    connect(cancelKey_, &QAction::triggered, this, [this] {
        if (cancel_->isEnabled()) bridge_.cancel();
    });
    row->addWidget(cancel_, 0, Qt::AlignVCenter);

    date_ = microLabel(this);
    row->addWidget(date_, 0, Qt::AlignVCenter);

    check_ = new ChromeButton(28, this);
    check_->add(new BrandIconView(BrandIcon::ranksCheck, 14, BrandIconStyle::templateStyle, check_));
    checkTitle_ = check_->addText(KeywordsControlsModel::kCheckTitle);
    checkHint_ = check_->addText(KeywordsControlsModel::kCheckHint);
    checkHint_->setFont(Theme::asCaption());
    check_->setToolTip(KeywordsControlsModel::kCheckTooltip);
    check_->setAccessibleName(KeywordsControlsModel::kCheckTitle);
    connect(check_, &QAbstractButton::clicked, this, [this] { bridge_.check(); });
    row->addWidget(check_, 0, Qt::AlignVCenter);

    toggle_ = new ChromeButton(28, this);
    toggleSymbol_ = new SymbolView("sidebar.trailing", 14, &Theme::secondary, toggle_);
    toggle_->add(toggleSymbol_);
    toggle_->setToolTip(KeywordsControlsModel::kToggleTooltip);
    toggle_->setCheckable(true);
    // Qt has already flipped a checkable button when clicked() arrives, so the flip is undone
    // before the bridge is asked.
    connect(toggle_, &QAbstractButton::clicked, this, [this] {
        toggle_->setChecked(model_.inspectorOpen);  // the bridge's state decides
        bridge_.toggle();
    });
    toggleKey_ = keyOn(toggle_, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    // The key does not touch the button's checked state, so there is nothing to undo here.
    connect(toggleKey_, &QAction::triggered, this, [this] { bridge_.toggle(); });
    row->addWidget(toggle_, 0, Qt::AlignVCenter);

    connect(&bridge_, &KeywordsBridge::stateChanged, this, [this] { render(); });
    render();
}

void KeywordsControls::setOptions(bool showDate, bool compact) {
    if (showDate == showDate_ && compact == compact_) return;
    showDate_ = showDate;
    compact_ = compact;
    render();
}

// Swaps the options in, renders, measures, then puts the old ones back and renders again. The
// width holds for the bridge's present state only: a check that starts or ends changes which
// pieces are counted. The second render is needed, or the row would keep the look of the options
// tried.
int KeywordsControls::widthFor(bool showDate, bool compact) {
    bool keptDate = showDate_, keptCompact = compact_;
    showDate_ = showDate;
    compact_ = compact;
    render();
    int width = measure();
    showDate_ = keptDate;
    compact_ = keptCompact;
    render();
    return width;
}

int KeywordsControls::measure() {
    // Drops the layout's cached hint, which could still be that of the previous render.
    layout()->invalidate();
    return layout()->sizeHint().width();
}

void KeywordsControls::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Text colours are copied from the theme into palettes, so a new appearance needs them set
    // again.
    if (UiContext::mayChangeAppearance(*event)) render();
}

void KeywordsControls::render() {
    const Theme& theme = Theme::of(this);
    // Taken before model_ is replaced: it tells whether the last render already showed a running
    // check.
    const bool counting = model_.checking;
    model_ = KeywordsControlsModel::of(bridge_.state(), showDate_, compact_);
    progress_->setVisible(model_.checking);
    // A cancelled check waits for the batch in flight: no second Cancel.
    cancel_->setVisible(model_.checking && model_.canCancel);
    // Disabled as well as hidden, because the Escape handler asks isEnabled().
    cancel_->setEnabled(model_.canCancel);
    // A check that has just begun shows its count as it is; a running one rolls to each new count.
    roll_->setValue(bridge_.state().done, counting && model_.checking && UiContext::of(this).animates());
    // The text also names the total and the stopping state, which can change while the count stays
    // the same.
    roll_->reword();
    setInk(progressText_, theme.secondary);
    progress_->setAccessibleName(model_.progressAccessible);
    bar_->setRange(0, clampInt(model_.barMaximum));
    // QProgressBar ignores a value above its maximum, so 12 of 10 is set as 10 rather than leaving
    // the bar where it was.
    bar_->setValue(clampInt(std::min(model_.barValue, model_.barMaximum)));

    // The date gives way to the progress block during a check, as the check button does below.
    date_->setVisible(!model_.checking && model_.date.has_value());
    date_->setText(model_.date.value_or(""));
    date_->setToolTip(model_.dateHelp.toHtmlEscaped());
    setInk(date_, model_.dateFailed ? theme.badText : theme.secondary);

    check_->setVisible(!model_.checking);
    check_->setEnabled(model_.canCheck);
    // Title and hint go together; without them the button keeps its icon, its tooltip and its
    // accessible name.
    checkTitle_->setVisible(model_.checkTitle);
    checkHint_->setVisible(model_.checkTitle);
    setInk(checkHint_, tertiaryLabel(theme));

    toggleSymbol_->setRole(model_.inspectorOpen ? &Theme::accent : &Theme::secondary);
    toggle_->setChecked(model_.inspectorOpen);
    toggle_->setAccessibleName(model_.toggleAccessible);
    // Shown and hidden pieces count at once, not at the next layout pass.
    for (ChromeButton* button : {check_, cancel_, toggle_}) {
        // Works from the inside out: a button's own layout caches its size as well, so it is
        // cleared before the row's is.
        button->content()->invalidate();
        button->updateGeometry();
    }
    layout()->invalidate();
}
