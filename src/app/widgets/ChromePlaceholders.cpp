/*
 * Draws a plain sidebar and a plain tab row and reports clicks through callbacks. Both are driven
 * by setState: the owner passes the whole wanted state, and a click calls the owner and then sets
 * the check marks back to the last state received, so the selection moves only if the owner
 * answers with a new one. The sidebar rebuilds its rows when the row data differ from the copy in
 * shown_; the tab row keeps its buttons and changes only their text and check.
 */
#include "app/widgets/ChromePlaceholders.h"

#include <QAction>
#include <QButtonGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/kit/AppIcons.h"
#include "ui/kit/Theme.h"

namespace {

constexpr double kRowHeight = 32;
constexpr double kIconSide = 22;

// Plain text is forced because a QLabel otherwise guesses from the content whether to read it as
// rich text.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

}  // namespace

SidebarRowPlaceholder::SidebarRowPlaceholder(std::string key, QString label, std::optional<int> count, QWidget* parent)
    : QAbstractButton(parent), key_(std::move(key)), label_(std::move(label)), count_(count) {
    setCheckable(true);
    setText(label_);
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize SidebarRowPlaceholder::sizeHint() const { return {200, int(kRowHeight)}; }

// Lays the row out from both ends, so the label gets what is left. At 200 by 32 the area runs from
// x 8 to 192 and the icon from 16 to 38, so the label starts at 46. A count 14 wide takes 170 to
// 184 and the label ends at 162, leaving it 116; without a count it ends at 184.
void SidebarRowPlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QRectF area = QRectF(rect()).adjusted(8, 1, -8, -1);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.tint(theme.accent));
        painter.drawRoundedRect(area, 6, 6);
    }
    double x = area.left() + 8;
    QRectF square(x, area.center().y() - kIconSide / 2, kIconSide, kIconSide);
    if (key_ == "today") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.tint(theme.accent));
        painter.drawRoundedRect(square, 5, 5);
        painter.setPen(theme.accent);
        painter.setFont(Theme::asMicro());
        painter.drawText(square, Qt::AlignCenter, "T");
    } else {
        paintAppIcon(painter, square, appIconFace(key_), theme);
    }
    x = square.right() + 8;
    QRectF countRect;
    // Tests whether a count was given, not its value: a count of 0 is painted as "0".
    if (count_) {
        QString text = QString::number(*count_);
        painter.setFont(Theme::asCaption());
        double width = QFontMetricsF(painter.font()).horizontalAdvance(text);
        countRect = QRectF(area.right() - 8 - width, area.top(), width, area.height());
        painter.setPen(theme.secondary);
        painter.drawText(countRect, Qt::AlignVCenter | Qt::AlignRight, text);
    }
    double right = count_ ? countRect.left() - 8 : area.right() - 8;
    painter.setFont(Theme::asBody());
    painter.setPen(theme.primary);
    QRectF labelRect(x, area.top(), std::max(0.0, right - x), area.height());
    QString shown = QFontMetricsF(painter.font()).elidedText(label_, Qt::ElideRight, labelRect.width());
    painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

SidebarPlaceholder::SidebarPlaceholder(std::function<void(const std::string&)> select, std::function<void()> addApp,
                                       QWidget* parent)
    : QWidget(parent), select_(std::move(select)) {
    setAccessibleName("Sidebar (placeholder)");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    list_ = new QVBoxLayout;
    list_->setSpacing(2);
    layout->addLayout(list_);
    busy_ = plainLabel("Loading…", Theme::asCaption(), this);
    busy_->setAlignment(Qt::AlignCenter);
    busy_->hide();
    layout->addWidget(busy_);
    layout->addStretch(1);
    footer_ = new QVBoxLayout;
    footer_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(footer_);
    add_ = new QPushButton("Add App", this);
    add_->setFlat(true);
    connect(add_, &QPushButton::clicked, this, [addApp = std::move(addApp)] {
        if (addApp) addApp();
    });
    layout->addWidget(add_, 0, Qt::AlignLeft);
}

// The sidebar becomes the footer's parent and so its owner. A second call adds another widget
// below the first; it does not replace it.
void SidebarPlaceholder::setFooter(QWidget* footer) {
    footer->setParent(this);
    footer_->addWidget(footer);
}

// The busy label is set before the comparison, so a change of busy alone leaves the rows, and any
// click in progress on them, untouched. When the row data differ, all rows are built anew.
void SidebarPlaceholder::setState(const Inputs& inputs) {
    busy_->setVisible(inputs.busy);
    if (shown_ && sameRows(*shown_, inputs)) return;
    shown_ = inputs;
    rows_.clear();
    // Later, not now: the row that was clicked may be the one running this.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden now to keep it from
            // showing among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller, and deleting the item does not delete its
        // widget.
        delete item;
    }
    auto addRow = [&](const std::string& key, const QString& label, std::optional<int> count) {
        auto* row = new SidebarRowPlaceholder(key, label, count, this);
        // An empty selection equals no key, so then no row is checked.
        row->setChecked(inputs.selection == key);
        // The list shows what its owner chose: a click only asks.
        connect(row, &QAbstractButton::clicked, this, [this, key] {
            if (select_) select_(key);
            // The click has already toggled the row's own check, so every row is set again from
            // shown_. If select_ called setState, rows_ and shown_ are the new ones by now, which
            // is why they are read only after the callback.
            for (SidebarRowPlaceholder* shown : rows_) shown->setChecked(shown_ && shown_->selection == shown->key());
        });
        // remove_ is looked at while the row is built, so setRemove has to come before the
        // setState that creates the rows.
        if (remove_ && key != "today") {
            auto* removeAction = new QAction("Remove " + label + "…", row);
            connect(removeAction, &QAction::triggered, this, [this, key] { remove_(key); });
            row->addAction(removeAction);
            row->setContextMenuPolicy(Qt::ActionsContextMenu);
        }
        list_->addWidget(row);
        rows_.push_back(row);
    };
    if (inputs.showsToday) addRow("today", "Today", std::nullopt);
    auto* header = plainLabel("My apps", Theme::asMicro(), this);
    header->setContentsMargins(16, 10, 16, 4);
    header->setForegroundRole(QPalette::PlaceholderText);
    list_->addWidget(header);
    for (const AppRow& app : inputs.apps) {
        auto count = inputs.counts.find(app.id);
        addRow(app.id, QString::fromStdString(appLabel(app)),
               count == inputs.counts.end() ? std::nullopt : std::optional<int>(count->second));
    }
}

// Compares what the rows are built from. busy is left out because setState applies it separately;
// a new input that affects rows has to be added here or its change will not show.
bool SidebarPlaceholder::sameRows(const Inputs& a, const Inputs& b) {
    return a.apps == b.apps && a.selection == b.selection && a.showsToday == b.showsToday && a.counts == b.counts;
}

std::vector<SidebarRowPlaceholder*> SidebarPlaceholder::rows() const { return rows_; }

void SidebarPlaceholder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::of(this).canvas);
}

TabRowPlaceholder::TabRowPlaceholder(std::vector<std::string> titles, std::function<void(const std::string&)> choose,
                                     QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)) {
    // The tabs keep their own widths; a narrow window cuts the row at its end.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget(scroller);
    row->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(4);
    // Holds the row at no less than its layout's minimum, so the resizable scroll area cannot
    // squeeze the tabs and the overflow is cut off.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (const std::string& title : titles_) {
        auto* tab = new QPushButton(QString::fromStdString(title), row);
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setFont(Theme::asCaption());
        group_->addButton(tab);
        // The row shows what its owner chose: a click only asks.
        connect(tab, &QPushButton::clicked, this, [this, choose, title] {
            if (choose) choose(title);
            // Applies the stored state again: if choose did not lead to a setState, the check
            // returns to the former tab.
            setState(selected_, badges_);
        });
        layout->addWidget(tab);
        tabs_.push_back(tab);
    }
    layout->addStretch(1);
    scroller->setWidget(row);
    // Measured after the tabs are in the layout, since their height decides the hint.
    scroller->setFixedHeight(row->sizeHint().height());
    outer->addWidget(scroller);
}

// Relies on tabs_ and titles_ having the same order and length, as the constructor fills them. A
// title with badge 3 gets " 3" appended; a badge of zero, or none, leaves the bare title.
void TabRowPlaceholder::setState(const std::string& selected, const std::map<std::string, int>& badges) {
    selected_ = selected;
    badges_ = badges;
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        QString text = QString::fromStdString(titles_[i]);
        auto badge = badges.find(titles_[i]);
        if (badge != badges.end() && badge->second > 0) text += " " + QString::number(badge->second);
        tabs_[i]->setText(text);
        // The exclusive group ignores unchecking its checked tab; that one is cleared when the
        // selected tab is checked.
        tabs_[i]->setChecked(titles_[i] == selected);
    }
}

QFrame* shellDivider(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}
