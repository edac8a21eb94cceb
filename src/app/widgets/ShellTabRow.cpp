/*
 * Shows the section tabs in one of two prepared rows: a fixed row with a tab bar, or a scrolling
 * strip with a fade and a menu of all sections. New inputs and resizes both lead to choose(),
 * which measures the fixed variants against the room and shows one row. Both bars and the menu
 * report picks through the same callback, and the current section changes only when the owner
 * calls setInputs. Each row has its own keyword controls, made from the same bridge.
 */
#include "app/widgets/ShellTabRow.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include "app/widgets/KeywordsControls.h"
#include "app/widgets/TabBar.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"

// The menu is built anew at each click from the last state set. popup() returns at once, so the
// menu lives on the heap and deletes itself when closed.
SectionsMenu::SectionsMenu(std::function<void(Section)> choose, QWidget* parent)
    : QAbstractButton(parent), choose_(std::move(choose)) {
    setFixedSize(28, 28);
    setFocusPolicy(Qt::TabFocus);
    setToolTip("All sections");
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu* menu = buildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, height())));
    });
}

void SectionsMenu::setState(Section current, const std::vector<Section>& allowed,
                            const std::map<Section, std::int64_t>& badges) {
    current_ = current;
    allowed_ = allowed;
    badges_ = badges;
    setAccessibleName(QString::fromStdString(TabRow::menuAccessible(current)));
}

// Only the current section's item is checkable, so the others show no check mark. Picking the
// current one still calls choose_.
QMenu* SectionsMenu::buildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const TabRow::MenuItem& item : TabRow::menuItems(allowed_, badges_, current_)) {
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        // Copied for the lambda, because the item list is gone by the time an action is triggered.
        Section section = item.section;
        connect(action, &QAction::triggered, this, [this, section] {
            if (choose_) choose_(section);
        });
    }
    return menu;
}

void SectionsMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QPainterPath box;
    // The quarter-pixel inset keeps the half-pixel outline, which is centred on the path, wholly
    // inside the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
    painter.fillPath(box, isDown() ? theme.tint(theme.accent) : theme.card);
    painter.setPen(QPen(theme.cardStroke, 0.5));
    painter.drawPath(box);
    // In the 28-pixel box QRect's centre is (13, 13), so the glyph covers 8 to 19 on both axes.
    QRectF glyph(rect().center().x() - 5, rect().center().y() - 5, 11, 11);
    paintSymbol(painter, glyph, "chevron.down", theme.secondary);
}

// Presses pass through to the tabs lying under the fade.
StripFade::StripFade(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StripFade::paintEvent(QPaintEvent*) {
    // The strip's last part fades into the row's background.
    QPainter painter(this);
    // Both ends share one colour and differ only in alpha, so the fade brings in no other tint.
    QColor solid = palette().color(QPalette::Window);
    QColor clear = solid;
    clear.setAlpha(0);
    const double from = width() * TabRow::kFadeFrom;
    QLinearGradient fade(from, 0, width(), 0);
    fade.setColorAt(0, clear);
    fade.setColorAt(1, solid);
    painter.fillRect(QRectF(from, 0, width() - from, height()), fade);
}

namespace {

// Makes a row widget without margins and hands back its layout through `layout`; the widget owns
// that layout.
QWidget* rowOf(QWidget* parent, double spacing, QHBoxLayout** layout) {
    auto* row = new QWidget(parent);
    *layout = new QHBoxLayout(row);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(int(spacing));
    return row;
}

}  // namespace

ShellTabRow::ShellTabRow(std::function<void(Section)> choose, QWidget* parent)
    : QWidget(parent), pick_(std::move(choose)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Shared by both bars and the menu; an empty callback makes every pick do nothing.
    auto forward = [this](Section section) {
        if (pick_) pick_(section);
    };

    QHBoxLayout* fixedRow = nullptr;
    fixed_ = rowOf(this, TabRow::kRowSpacing, &fixedRow);
    bar_ = new TabBar(forward, fixed_);
    fixedRow->addWidget(bar_, 0, Qt::AlignVCenter);
    fixedRow->addStretch(1);

    QHBoxLayout* scrollRow = nullptr;
    scrolling_ = rowOf(this, TabRow::kScrollSpacing, &scrollRow);
    scroller_ = new QScrollArea(scrolling_);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps its own size instead of being fitted to the viewport, so choose() has to
    // resize it.
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* stripRow = new QHBoxLayout(strip);
    // The right margin lets the last tab scroll clear of the edge, where the fade is strongest.
    stripRow->setContentsMargins(0, 0, int(TabRow::kScrollTrailing), 0);
    scrollBar_ = new TabBar(forward, strip);
    scrollBar_->setOnly(TabLabels::none);
    stripRow->addWidget(scrollBar_);
    scroller_->setWidget(strip);
    // A child of the scroller and not of the strip, so it stays in place while the tabs move
    // beneath it.
    fade_ = new StripFade(scroller_);
    scrollRow->addWidget(scroller_, 1, Qt::AlignVCenter);
    menu_ = new SectionsMenu(forward, scrolling_);
    scrollRow->addWidget(menu_, 0, Qt::AlignVCenter);
    scrolling_->hide();
}

// isVisibleTo asks only about hiding below this widget, so the answer holds even before the tab
// row itself is on screen. Null when there is no bridge or the section shows no controls.
KeywordsControls* ShellTabRow::controls() const {
    KeywordsControls* shown = variant_ == TabRow::Variant::scrolling ? scrollControls_ : fixedControls_;
    return shown && shown->isVisibleTo(this) ? shown : nullptr;
}

void ShellTabRow::rebuildControls() {
    // The same bridge keeps the existing controls, so ordinary updates do not recreate them.
    if (controlsBridge_ == inputs_.bridge) return;
    delete fixedControls_;
    delete scrollControls_;
    fixedControls_ = scrollControls_ = nullptr;
    controlsBridge_ = inputs_.bridge;
    if (!controlsBridge_) return;
    fixedControls_ = new KeywordsControls(*controlsBridge_, fixed_);
    static_cast<QHBoxLayout*>(fixed_->layout())->addWidget(fixedControls_, 0, Qt::AlignVCenter);
    scrollControls_ = new KeywordsControls(*controlsBridge_, scrolling_);
    // No date and the compact form, in the order choose() passes them for the fixed row.
    scrollControls_->setOptions(false, true);
    static_cast<QHBoxLayout*>(scrolling_->layout())->addWidget(scrollControls_, 0, Qt::AlignVCenter);
}

void ShellTabRow::setInputs(const Inputs& inputs) {
    // Compared before the inputs are overwritten; afterwards the old section is lost.
    bool moved = inputs.section != inputs_.section;
    inputs_ = inputs;
    rebuildControls();
    bar_->setState(inputs_.section, inputs_.allowed, inputs_.badges);
    scrollBar_->setState(inputs_.section, inputs_.allowed, inputs_.badges);
    menu_->setState(inputs_.section, inputs_.allowed, inputs_.badges);
    bool controls = TabRow::showsControls(inputs_.section, inputs_.bridge != nullptr);
    if (fixedControls_) fixedControls_->setVisible(controls);
    if (scrollControls_) scrollControls_->setVisible(controls);
    // choose() stands first on purpose: with `moved` in front, a section change would
    // short-circuit and skip the layout.
    updateGeometry();
    // The strip centres the current tab when it comes on screen and when the
    // section changes; other updates leave the user's scrolling alone.
    if (choose() || moved) centreCurrent();
}

// The width each fixed variant needs, in the order of fixedVariants(), worked out without changing
// what is shown. Were the spacing 8, a bar of 500 with controls of 200 would need 500 + 8 + 8 +
// 200 = 716.
std::vector<double> ShellTabRow::naturalWidths() {
    const bool controls = TabRow::showsControls(inputs_.section, inputs_.bridge != nullptr) && fixedControls_;
    std::vector<double> out;
    for (TabRow::Variant variant : TabRow::fixedVariants()) {
        TabRow::VariantShape shape = TabRow::shape(variant);
        double width = bar_->naturalWidth(shape.labels) + TabRow::kRowSpacing;
        if (controls)
            width += TabRow::kRowSpacing +
                     fixedControls_->widthFor(TabRow::showsDate(shape.compactControls, inputs_.width),
                                              shape.compactControls);
        out.push_back(width);
    }
    return out;
}

// Picks the variant for the present width, lays out its row and hides the other. Returns true only
// when the strip has just appeared, which tells callers to centre it.
bool ShellTabRow::choose() {
    // Must be read before variant_ and the visibility change below.
    const bool wasScrolling = variant_ == TabRow::Variant::scrolling && scrolling_->isVisibleTo(this);
    const double padding = TabRow::padding(inputs_.width);
    // The padding follows the width in the inputs, but the room is this widget's actual width less
    // the padding on both sides.
    variant_ = TabRow::choose(naturalWidths(), width() - 2 * padding);
    const QRect inner = rect().adjusted(int(padding), 0, -int(padding), 0);
    TabRow::VariantShape shape = TabRow::shape(variant_);
    if (variant_ != TabRow::Variant::scrolling) {
        bar_->setOnly(shape.labels);
        bar_->setFixedSize(int(bar_->naturalWidth(shape.labels)), int(std::ceil(bar_->naturalHeight())));
        if (fixedControls_)
            fixedControls_->setOptions(TabRow::showsDate(shape.compactControls, inputs_.width), shape.compactControls);
        scrolling_->hide();
        fixed_->setGeometry(inner);
        fixed_->show();
        return false;
    }
    fixed_->hide();
    QWidget* strip = scroller_->widget();
    // Activated first so that the size hint reflects the tabs just set; the scroll area will not
    // resize the strip itself.
    strip->layout()->activate();
    strip->resize(strip->layout()->sizeHint());
    scroller_->setFixedHeight(strip->height());
    scrolling_->setGeometry(inner);
    scrolling_->show();
    // Settles the scroller's size now, since the fade is placed over its rectangle next.
    scrolling_->layout()->activate();
    fade_->setGeometry(scroller_->rect());
    fade_->raise();
    return !wasScrolling;
}

// Does nothing in the fixed variants or when the current section has no tab.
void ShellTabRow::centreCurrent() {
    if (variant_ != TabRow::Variant::scrolling) return;
    SectionTab* tab = scrollBar_->tabOf(inputs_.section);
    if (!tab) return;
    scrolling_->layout()->activate();
    QScrollBar* bar = scroller_->horizontalScrollBar();
    int room = std::max(0, scroller_->widget()->width() - scroller_->viewport()->width());
    // Set by hand so that the value is not clamped to an outdated range. With a strip of 900 and a
    // viewport of 400 the range is 0 to 500: a tab centred at 600 scrolls to 400, one at 100 is
    // held at 0 and one at 850 at 500.
    bar->setRange(0, room);
    bar->setValue(tab->geometry().center().x() - scroller_->viewport()->width() / 2);
}

// Asks for room for the full labels and the padding; the keyword controls are not counted.
QSize ShellTabRow::sizeHint() const {
    double padding = TabRow::padding(inputs_.width);
    return {int(bar_->naturalWidth(TabLabels::all) + 2 * padding),
            int(std::max(TabRow::kMinHeight, std::ceil(bar_->naturalHeight())))};
}

// Three times the menu button's 28-pixel side plus padding: 116 at a padding of 16. Staying this
// small lets a layout squeeze the row until choose() turns to the strip.
QSize ShellTabRow::minimumSizeHint() const {
    return {int(2 * TabRow::padding(inputs_.width) + 28 * 3), sizeHint().height()};
}

void ShellTabRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Centres only when the strip newly appears, so resizing does not undo the user's scrolling.
    if (choose()) centreCurrent();
}

// Each show lays the row out again and centres the current tab, whatever choose() returns.
void ShellTabRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    choose();
    centreCurrent();
}
