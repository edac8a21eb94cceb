/*
 * Shows the controller's state as a row of widgets and turns typing, clicks and shortcuts into
 * controller calls. The handlers do not touch the widgets themselves: the row changes when sync()
 * next copies the controller's state back, so sync() has to run after that state changes. The
 * bar's sync() also runs that of the check controls when it has them. Both restyle() methods end
 * in sync(), because some colours depend on state as well as on the theme.
 */
#include "boards/keywords/widgets/KeywordsBar.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "boards/keywords/RankChecker.h"
#include "boards/keywords/widgets/KeywordsLabels.h"
#include "boards/keywords/widgets/KeywordsMotion.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/ChoicePicker.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/ProgressLine.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/Theme.h"

namespace KeywordsBarText {

QString placeholder(double boardWidth) {
    return widthClass(boardWidth) == WidthClass::compact ? QStringLiteral("Filter")
                                                         : QStringLiteral("Filter keywords or notes");
}

QString progress(const RankCheck& check) {
    const QLocale locale;
    return locale.toString(static_cast<qlonglong>(check.done)) + " of " +
           locale.toString(static_cast<qlonglong>(check.total));
}

QString heading(const RankCheck& check) {
    return check.stopping ? QStringLiteral("Stopping the check") : QStringLiteral("Checking ranks");
}

// Without an L in the marker, arg() writes digits without grouping, and the first call fills %1,
// the second %2.
QString progressAccessible(const RankCheck& check) {
    return QString(check.stopping ? "Stopping the rank check, %1 of %2" : "Checking ranks, %1 of %2")
        .arg(check.done)
        .arg(check.total);
}

}  // namespace KeywordsBarText

using KeywordsLabels::ink;

namespace {

// Ties a shortcut to a widget. It answers wherever the focus is in the owner's window, and the
// action is deleted with the owner.
QAction* keyOn(QWidget* owner, const QKeySequence& keys) {
    auto* action = new QAction(owner);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(action);
    return action;
}

}  // namespace

// Builds both faces of the control in one row, the idle one (caption, Check ranks) and the running
// one (progress, Cancel), and leaves it to sync() to show the right one. The controller is kept by
// reference and must outlive this widget.
KeywordsCheckControls::KeywordsCheckControls(KeywordsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    caption_ = KeywordsLabels::plain({}, this);
    caption_->setMinimumWidth(1);  // a long outcome is cut rather than widening the board
    row->addWidget(caption_);

    check_ = new ChromeButton(26, this);
    check_->add(new BrandIconView(BrandIcon::ranksCheck, 13, BrandIconStyle::templateStyle));
    checkTitle_ = check_->addText("Check ranks");
    check_->content()->setSpacing(5);
    check_->setToolTip("Check today's App Store rank for every keyword (Ctrl+R)");
    check_->setAccessibleName("Check ranks");
    connect(check_, &QAbstractButton::clicked, this, [this] { controller_.startCheck(); });
    connect(keyOn(check_, QKeySequence(Qt::CTRL | Qt::Key_R)), &QAction::triggered, this, [this] {
        // The key obeys the same limits as the button: nothing happens while a check is on show or
        // no board is loaded, since sync() then hides or disables it.
        if (check_->isVisible() && check_->isEnabled()) controller_.startCheck();
    });
    row->addWidget(check_);

    running_ = new QWidget(this);
    auto* column = new QVBoxLayout(running_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    heading_ = KeywordsLabels::plain({}, running_);
    count_ = KeywordsLabels::plain({}, running_);
    // The roll passes only the done count to this function; the total comes from total_, so sync()
    // must store total_ before it sets a value.
    roll_ = new RollingCount(count_, motionMillis(Theme::motion.smooth.response), this,
                             [this](std::int64_t done) { return KeywordsBarText::progress({done, total_}); });
    line->addWidget(heading_);
    line->addWidget(count_);
    line->addStretch(1);
    column->addLayout(line);
    bar_ = new ProgressLine(running_);
    bar_->setFixedSize(150, 6);
    column->addWidget(bar_);
    row->addWidget(running_);

    cancel_ = new ChromeButton(26, this);
    cancel_->addText("Cancel");
    cancel_->setAccessibleName("Cancel the rank check");
    connect(cancel_, &QAbstractButton::clicked, this, [this] { controller_.cancelCheck(); });
    connect(keyOn(cancel_, QKeySequence(Qt::Key_Escape)), &QAction::triggered, this, [this] {
        // Escape cancels only while Cancel is on show, so it does nothing when idle or once the
        // check is stopping.
        if (cancel_->isVisible() && cancel_->isEnabled()) controller_.cancelCheck();
    });
    row->addWidget(cancel_);

    restyle();
    sync();
}

// Chooses between three states. Idle shows Check ranks and perhaps the caption, a running check
// shows progress and Cancel, and a stopping one shows progress alone.
void KeywordsCheckControls::sync() {
    const std::optional<RankCheck> check = controller_.checkOnShow();
    running_->setVisible(check.has_value());
    // A cancelled check waits for the batch in flight: no second Cancel.
    cancel_->setVisible(check.has_value() && !check->stopping);
    check_->setVisible(!check);
    // The old flag is read before it is overwritten: it tells a check already on show at the last
    // sync from one that has just appeared.
    const bool counting = counting_;
    counting_ = check.has_value();
    if (check) {
        caption_->hide();
        heading_->setText(KeywordsBarText::heading(*check));
        cancel_->setEnabled(!check->stopping);
        // A check that has just begun shows its count as it is; a running one rolls to each new count.
        total_ = check->total;
        roll_->setValue(check->done, counting && UiContext::of(this).animates());
        roll_->reword();
        // QProgressBar takes a range of 0 to 0 as "busy", so the maximum is at least 1. A total of
        // 0 gives 0 of 1, and a done count above the total is held at the total.
        bar_->setMaximum(static_cast<int>(std::max<std::int64_t>(check->total, 1)));
        bar_->setValue(static_cast<int>(std::min(check->done, std::max<std::int64_t>(check->total, 1))));
        running_->setAccessibleName(KeywordsBarText::progressAccessible(*check));
        // The rest concerns the idle face only.
        return;
    }
    check_->setEnabled(controller_.board().has_value());
    // The caption is the bridge's: the result's text, else the newest check day.
    const KeywordsBridge::State state = controller_.bridgeState();
    // The caption gives way only when the board is compact and the inspector is open; either one
    // alone leaves it room.
    const bool room = widthClass(controller_.boardWidth()) != WidthClass::compact || !controller_.inspectorOpen();
    caption_->setVisible(room && state.checked.has_value());
    caption_->setText(QString::fromStdString(state.checked.value_or("")));
    caption_->setAccessibleName(caption_->text());
    caption_->setToolTip(QString::fromStdString(state.checkedHelp.value_or("")));
    const Theme& theme = Theme::of(this);
    // Coloured here and not in restyle(), because the colour depends on whether the last check
    // failed.
    ink(caption_, state.failed ? theme.badText : theme.secondary, Theme::asCaption());
}

void KeywordsCheckControls::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

// Needs every child to exist, since sync() reaches all of them; the constructor therefore calls it
// last.
void KeywordsCheckControls::restyle() {
    const Theme& theme = Theme::of(this);
    ink(heading_, theme.secondary, Theme::asMicro());
    ink(count_, theme.primary, Theme::asMicro());
    sync();
}

// Without controls, controls_, toggle_ and toggleSymbol_ stay null, and sync() tests for that. The
// controller is shared with the check controls and must outlive the bar.
KeywordsBar::KeywordsBar(KeywordsController& controller, bool withControls, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setFixedHeight(30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    // The filter field's rounded card: radius 6, a 0.5-point inner border.
    fieldFrame_ = PaintedWidget::backdrop(
        [](QPainter& painter, const QRectF& rect, const Theme& theme) { paintTileBackground(painter, rect, 6, theme.card, theme); },
        this);
    fieldFrame_->setFixedHeight(26);
    fieldFrame_->setMinimumWidth(120);
    fieldFrame_->setMaximumWidth(230);
    fieldFrame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* inner = new QHBoxLayout(fieldFrame_);
    inner->setContentsMargins(8, 0, 8, 0);
    inner->setSpacing(6);
    funnel_ = new SymbolView("line.3.horizontal.decrease", 11, &Theme::secondary, fieldFrame_);
    field_ = new QLineEdit(fieldFrame_);
    field_->setFrame(false);
    field_->setFont(Theme::asBody());
    field_->setAccessibleName("Filter keywords or notes");
    // The native ring is turned off because the focus ring goes around the whole card, and the
    // transparent background below lets that card show through the field.
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet("QLineEdit { background: transparent; }");
    clear_ = new SymbolButton("xmark.circle.fill", 12, 16, "Clear filter", fieldFrame_);
    inner->addWidget(funnel_);
    inner->addWidget(field_, 1);
    inner->addWidget(clear_);
    row->addWidget(fieldFrame_, 1);
    FocusRing::aroundField(fieldFrame_, field_);
    // textEdited fires for the user's edits but not for setText(), so sync() can write to the
    // field without sending the filter back to the controller.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { controller_.setFilter(text.toStdString()); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { controller_.setFilter(""); });

    tags_ = new ChoicePicker(this, true);
    tags_->setMaximumWidth(130);
    tags_->setAccessibleName("Show one tag");
    // activated fires only for the user's choice, not for setCurrentIndex() in sync(). Entry 0 is
    // "All tags" and becomes an empty filter; the others sit one place later than in shownTags_,
    // so entry 3 is shownTags_[2].
    connect(tags_, &QComboBox::activated, this, [this](int index) {
        controller_.setTagFilter(index <= 0 ? std::string() : shownTags_[static_cast<std::size_t>(index - 1)]);
    });
    row->addWidget(tags_);
    row->addStretch(1);

    busy_ = new QWidget(this);
    auto* busyRow = new QHBoxLayout(busy_);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(6);
    spinner_ = new Spinner(12, busy_);
    busyText_ = KeywordsLabels::plain({}, busy_);
    busyRow->addWidget(spinner_);
    busyRow->addWidget(busyText_);
    row->addWidget(busy_);

    if (withControls) {
        controls_ = new KeywordsCheckControls(controller_, this);
        row->addWidget(controls_);
        toggle_ = new ChromeButton(22, this);
        toggle_->setFixedSize(26, 22);
        toggle_->content()->setContentsMargins(0, 0, 0, 0);
        toggleSymbol_ = new SymbolView("sidebar.trailing", 13, &Theme::secondary);
        toggle_->add(toggleSymbol_);
        toggle_->setToolTip("Find keywords (Ctrl+Alt+I)");
        connect(toggle_, &QAbstractButton::clicked, this, [this] { controller_.toggleInspector(); });
        connect(keyOn(toggle_, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)), &QAction::triggered, this,
                [this] { controller_.toggleInspector(); });
        row->addWidget(toggle_);
    }
    restyle();
}

void KeywordsBar::sync() {
    const QString filter = QString::fromStdString(controller_.filter());
    // setText() moves the cursor to the end, so writing an equal text again would disturb someone
    // typing in the middle of the field.
    if (field_->text() != filter) field_->setText(filter);
    field_->setPlaceholderText(KeywordsBarText::placeholder(controller_.boardWidth()));
    clear_->setVisible(!filter.isEmpty());

    const std::vector<std::string>& tags = controller_.derived().tags;
    // The list is rebuilt only when the tags differ, or when the picker is still empty: with no
    // tags at all the two lists are equal from the start, yet "All tags" must be added. shownTags_
    // must keep matching the entries after it, as the picker's handler indexes into it.
    if (tags != shownTags_ || tags_->count() == 0) {
        shownTags_ = tags;
        tags_->clear();
        tags_->addItem("All tags");
        for (const auto& tag : tags) tags_->addItem(QString::fromStdString(tag));
    }
    tags_->setVisible(!tags.empty());
    // A tag that left the board is still the filter; the picker then shows none.
    auto at = std::find(shownTags_.begin(), shownTags_.end(), controller_.tagFilter());
    // With tags a, b and c, the filter "b" is found at 1 and selects entry 2. No filter selects
    // entry 0.
    tags_->setCurrentIndex(controller_.tagFilter().empty() ? 0
                           : at == shownTags_.end()       ? -1
                                                          : static_cast<int>(at - shownTags_.begin()) + 1);

    busy_->setVisible(controller_.busy().has_value());
    busyText_->setText(QString::fromStdString(controller_.busy().value_or("")));

    if (controls_) controls_->sync();
    if (toggle_) {
        const bool open = controller_.inspectorOpen();
        toggleSymbol_->setRole(open ? &Theme::accent : &Theme::secondary);
        // The name says what a click will do, so it is the reverse of the present state.
        toggle_->setAccessibleName(open ? "Hide Find keywords" : "Show Find keywords");
    }
}

void KeywordsBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void KeywordsBar::restyle() {
    const Theme& theme = Theme::of(this);
    ink(busyText_, theme.secondary, Theme::asCaption());
    // Starts from the field's own palette so that only these two roles change.
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, theme.primary);
    palette.setColor(QPalette::PlaceholderText, theme.secondary);
    field_->setPalette(palette);
    fieldFrame_->update();
    // Also fills the row for the first time, as the constructor ends with restyle().
    sync();
}
