/*
 * Shows a column with a Today row, groups of app rows under headings, a footer slot and an add
 * button. setState hands new inputs to model_, then rebuilds the row widgets if the groups or
 * their app ids changed, or else refreshes the existing ones in place. Clicks and handled keys ask
 * for a choice through actions_.select, and the highlight is read back from the model. Rows and
 * model facts are matched by position, so rows_ has to keep Today first and then the apps in model
 * order.
 */
#include "app/widgets/ShellSidebar.h"

#include <cmath>

#include <QAccessibleWidget>
#include <QAction>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include "ui/kit/ActionButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"

namespace {

constexpr int kRowHeight = 32;
constexpr double kPad = 8;       // inside a row, left and right
constexpr double kGap = 8;       // between a row's pieces
constexpr double kIconSide = 22;
constexpr double kSpacer = 4;    // the least room between the label and the figure
// Used for both the row's painter and the icon's opacity effect, so the two fade by the same
// amount.
constexpr double kDimmed = 0.55;

QFont weighted(QFont font, bool bold) {
    if (bold) font.setWeight(QFont::DemiBold);
    return font;
}

// Hover texts carry app names: shown as plain text, never as markup.
QString plainTip(const QString& text) { return text.isEmpty() ? text : Qt::convertFromPlainText(text); }

// The bottom bar: the add pictogram and "Add app" across the column's width,
// under a one-pixel divider.
class AddAppBar : public QAbstractButton {
public:
    explicit AddAppBar(QWidget* parent) : QAbstractButton(parent) {
        setText("Add app");
        setAccessibleName("Add app");
        setToolTip("Add an app: paste its App Store link (Ctrl+N)");
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ButtonKeys::pressOnReturn(this);
    }
    // The height is the taller of the 16-pixel pictogram and the text line, plus 12 above, 12
    // below and the divider's 1. A text line of 17.2 rounds up to 18 and gives 43. paintEvent
    // takes off the same margins, so change both together.
    QSize sizeHint() const override {
        const double line = std::max(16.0, QFontMetricsF(Theme::asBody()).height());
        return {200, int(std::ceil(line)) + 12 + 12 + 1};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        painter.fillRect(QRectF(0, 0, width(), 1), palette().color(QPalette::Mid));
        const QRectF area = QRectF(rect()).adjusted(20, 1 + 12, -20, -12);
        const QRectF square(area.left(), area.center().y() - 8, 16, 16);
        paintBrandIcon(painter, square, BrandIcon::appAdd, BrandIconStyle::templateStyle, theme, theme.accent);
        QFont font = Theme::asBody();
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(isDown() ? theme.primary : theme.secondary);
        // The text starts after the pictogram and an 8-pixel gap: 20 + 16 + 8 puts it 44 pixels
        // from the left edge.
        painter.drawText(area.adjusted(16 + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()).adjusted(6, 4, -6, -3), 6, theme);
    }
};

// Screen readers hear a group's title as a heading.
class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
    // Gives the whole title even when paintEvent has to shorten it to fit. The cast relies on
    // headingAccessible creating this interface for headings only.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return static_cast<ShellSidebarHeading*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

// A row is a button that selects its app: pressing it, from the keys of a
// screen reader too, asks the owner, and only the owner's choice reads as
// selected.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->selected();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // click() emits the same clicked signal as the mouse does, so the request reaches
    // ShellSidebar::choose by the usual path. A disabled row ignores it.
    void doAction(const QString& name) override {
        if (name == pressAction() && row()->isEnabled()) row()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    ShellSidebarRowView* row() const { return static_cast<ShellSidebarRowView*>(widget()); }
};

// Qt asks installed factories with an object's class name. Returning null for other names leaves
// those objects to the remaining factories and to Qt's own interfaces.
QAccessibleInterface* rowAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("ShellSidebarRowView") && object && object->isWidgetType())
        return new RowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QAccessibleInterface* headingAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("ShellSidebarHeading") && object && object->isWidgetType())
        return new HeadingAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

// Without an app this is the Today row, which has no icon_ child and draws its symbol in
// paintEvent. With one, icon_ has to exist before setFacts runs, because setFacts uses it
// unchecked; for the same reason setFacts must not be called on the Today row.
ShellSidebarRowView::ShellSidebarRowView(std::optional<ShellSidebarRow> app, QWidget* parent)
    : QAbstractButton(parent), app_(std::move(app)) {
    // The static local installs the factory once, when the first row is made, however many rows
    // follow.
    static const bool installed = (QAccessible::installFactory(rowAccessible), true);
    Q_UNUSED(installed);
    // Rows refuse the focus so that it stays on the list, which handles the keys for all of them.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (app_) {
        icon_ = new AppIcon(app_->app.id, kIconSide, this);
        // Lets a press on the picture reach the row beneath it.
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The icon is centred by hand: (32 - 22) / 2 leaves 5 pixels above and below it.
        icon_->setGeometry(int(kPad), (kRowHeight - int(kIconSide)) / 2, int(kIconSide), int(kIconSide));
        setFacts(*app_);
    } else {
        setText("Today");
        setAccessibleName("Today");
        setAccessibleDescription(QString("Shortcut ") + ShellSidebarModel::kTodayShortcut);
    }
}

// The Today row answers with the same constant that the model's selection uses for it, so callers
// can treat every row alike.
std::string ShellSidebarRowView::id() const { return app_ ? app_->app.id : ShellSidebarModel::kToday; }

QSize ShellSidebarRowView::sizeHint() const { return {200, kRowHeight}; }

// Meant for the Today row; app rows take their selection from setFacts. An unchanged value causes
// no repaint.
void ShellSidebarRowView::setToday(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// Replaces everything the row shows, so it can be called again on a live row. app_->selected and
// selected_ are set together here: layoutPieces measures with the first and paintEvent draws with
// the second.
void ShellSidebarRowView::setFacts(const ShellSidebarRow& facts) {
    app_ = facts;
    selected_ = facts.selected;
    setText(facts.label);
    setAccessibleName(facts.accessibleName);
    // A row that has lost its shortcut gets an empty description, which clears the old one.
    setAccessibleDescription(facts.shortcut ? "Shortcut " + *facts.shortcut : QString());
    // Only the picture is a child of its own; the rest is drawn faint in paintEvent.
    if (facts.dimmed && !icon_->graphicsEffect()) {
        // Made only when the icon has no effect yet, so repeated refreshes of a dimmed row keep
        // the same one. The icon takes ownership of it.
        auto* faint = new QGraphicsOpacityEffect(icon_);
        faint->setOpacity(kDimmed);
        icon_->setGraphicsEffect(faint);
    } else if (!facts.dimmed && icon_->graphicsEffect()) {
        // Setting null also deletes the effect that was installed.
        icon_->setGraphicsEffect(nullptr);
    }
    update();
}

void ShellSidebarRowView::setListFocused(bool focused) {
    if (listFocused_ == focused) return;
    listFocused_ = focused;
    // The focus border is drawn on the selected row alone, so other rows need no repaint.
    if (selected_) update();
}

// Places the pieces from the right edge inwards and gives the label what remains. In a row 200
// wide with a figure 20 wide and no chip, the figure spans 172 to 192, and the label runs from 38
// to 172 - 8 - 4 - 8 = 152. Painting and hover texts both use this result, so they agree on where
// each piece is.
ShellSidebarRowView::Pieces ShellSidebarRowView::layoutPieces() const {
    Pieces pieces;
    const QRectF area = QRectF(rect()).adjusted(kPad, 0, -kPad, 0);
    const double left = area.left() + kIconSide + kGap;
    double right = area.right();
    if (app_) {
        const bool bold = app_->selected;
        if (app_->chip) {
            const QSizeF size = RoasChip{app_->chip->roas, false, false}.size();
            pieces.chip = QRectF(right - size.width(), area.center().y() - size.height() / 2, size.width(), size.height());
            right = pieces.chip.left() - kGap;
        }
        if (app_->figure) {
            // Measured in the weight it will be painted in, since the figure of a selected row is
            // bold and may be wider.
            const double width = QFontMetricsF(weighted(Theme::asCaption(), bold))
                                     .horizontalAdvance(QString::number(app_->figure->value));
            pieces.figure = QRectF(right - width, area.top(), width, area.height());
            right = pieces.figure.left() - kGap - kSpacer - kGap;
        } else if (app_->offSale) {
            const double width = QFontMetricsF(Theme::asMicro()).horizontalAdvance("off sale");
            pieces.offSale = QRectF(right - width, area.top(), width, area.height());
            right = pieces.offSale.left() - kGap - kSpacer - kGap;
        } else {
            right -= kGap + kSpacer;
        }
    } else {
        right -= kGap + kSpacer;
    }
    // In a very narrow row the right-hand pieces can pass the label's start; the width then
    // becomes zero rather than negative.
    pieces.label = QRectF(left, area.top(), std::max(0.0, right - left), area.height());
    return pieces;
}

// Takes a point in the row's own coordinates. The chip is tried first, then the figure with 2
// pixels of slack on either side; anywhere else gives the app's full name, which helps when the
// label is cut short. The Today row has no hover text.
QString ShellSidebarRowView::toolTipAt(const QPointF& point) const {
    if (!app_) return {};
    const Pieces pieces = layoutPieces();
    if (app_->chip && pieces.chip.contains(point)) return app_->chip->tip;
    if (app_->figure && pieces.figure.adjusted(-2, 0, 2, 0).contains(point)) return app_->figure->tip;
    return QString::fromStdString(app_->app.name);
}

// The hover text depends on the point, so a single setToolTip would not do. An empty text hides a
// tip that is still showing, and returning true keeps the default handling from adding its own.
bool ShellSidebarRowView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), plainTip(tip), this);
        return true;
    }
    return QAbstractButton::event(event);
}

void ShellSidebarRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    if (app_ && app_->dimmed) painter.setOpacity(kDimmed);
    const bool selected = selected_;
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, theme.tint(theme.accent));
        if (listFocused_) {
            QColor border = theme.accent;
            border.setAlphaF(0.55);
            QPainterPath inner;
            // The half-pixel inset keeps the 1-pixel line wholly inside the row instead of
            // straddling its edge, and the radius shrinks from 6 to 5.5 to stay parallel with the
            // fill.
            inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
            painter.setPen(QPen(border, 1));
            painter.drawPath(inner);
        }
    }
    const Pieces pieces = layoutPieces();
    if (!app_) {
        // The 16-pixel symbol is centred in the column that app icons occupy, spanning 11 to 27,
        // so Today's label lines up with the apps' labels.
        const QRectF frame(kPad, 0, kIconSide, height());
        paintSymbol(painter, QRectF(frame.center().x() - 8, frame.center().y() - 8, 16, 16), "sun.max.fill", theme.warn);
    }
    painter.setFont(weighted(Theme::asBody(), selected));
    painter.setPen(theme.primary);
    // Only the drawn text is shortened; text() keeps the full label.
    const QString label = QFontMetricsF(painter.font()).elidedText(text(), Qt::ElideRight, pieces.label.width());
    painter.drawText(pieces.label, Qt::AlignLeft | Qt::AlignVCenter, label);
    if (!app_) return;
    if (app_->figure) {
        painter.setFont(weighted(Theme::asCaption(), selected));
        painter.setPen(selected ? theme.accentText : theme.secondary);
        painter.drawText(pieces.figure, Qt::AlignRight | Qt::AlignVCenter, QString::number(app_->figure->value));
    } else if (app_->offSale) {
        painter.setFont(Theme::asMicro());
        painter.setPen(theme.secondary);
        painter.drawText(pieces.offSale, Qt::AlignRight | Qt::AlignVCenter, "off sale");
    }
    if (app_->chip) paintRoasChip(painter, pieces.chip, RoasChip{app_->chip->roas, false, false}, theme);
}

ShellSidebarHeading::ShellSidebarHeading(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    static const bool installed = (QAccessible::installFactory(headingAccessible), true);
    Q_UNUSED(installed);
    setFont(Theme::font(11, QFont::DemiBold));
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Leaves 10 pixels above the text and 4 below, so a 13.2-pixel line gives 14 + 14 = 28. paintEvent
// insets by the same amounts.
QSize ShellSidebarHeading::sizeHint() const {
    return {100, int(std::ceil(QFontMetricsF(font()).height())) + 10 + 4};
}

void ShellSidebarHeading::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Theme::of(this).secondary);
    const QRectF area = QRectF(rect()).adjusted(10, 10, -10, -4);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, area.width()));
}

ShellSidebarList::ShellSidebarList(KeyHandler keys, std::function<void()> focusChanged, QWidget* parent)
    : QScrollArea(parent), keys_(std::move(keys)), focusChanged_(std::move(focusChanged)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useKitScrollBars(this);
    // After the kit's bars, which leave a scroll area out of the Tab order:
    // the list is one stop.
    setFocusPolicy(Qt::StrongFocus);
    // The content follows the viewport's width, so rows stretch with the column and need no
    // horizontal scrolling.
    setWidgetResizable(true);
    setAccessibleName("Apps");
    viewport()->setAutoFillBackground(false);
}

// The owner's handler gets each key first. A key it declines goes to the scroll area, which can
// still scroll with it.
void ShellSidebarList::keyPressEvent(QKeyEvent* event) {
    if (keys_ && keys_(event)) {
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void ShellSidebarList::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    if (focusChanged_) focusChanged_();
}

void ShellSidebarList::focusOutEvent(QFocusEvent* event) {
    QScrollArea::focusOutEvent(event);
    if (focusChanged_) focusChanged_();
}

ShellSidebar::ShellSidebar(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Keys pressed in the list go to handleKey. A change of focus refreshes the rows, because the
    // selected one has a border only while the list is focused.
    list_ = new ShellSidebarList([this](QKeyEvent* event) { return handleKey(event); }, [this] { refreshRows(); },
                                 this);
    auto* content = new QWidget(list_);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(10, 6, 10, 6);
    stack->setSpacing(0);
    entries_ = new QVBoxLayout;
    entries_->setSpacing(2);
    stack->addLayout(entries_);
    // Takes up the spare height, so a short list stays packed at the top.
    stack->addStretch(1);
    list_->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on; the sidebar paints the canvas
    column->addWidget(list_, 1);

    footer_ = new QVBoxLayout;
    footer_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(footer_);

    add_ = new AddAppBar(this);
    connect(add_, &QAbstractButton::clicked, this, [this] {
        if (actions_.addApp) actions_.addApp();
    });
    column->addWidget(add_);

    // The label belongs to no layout: it floats over the list, is placed by resizeEvent and lets
    // mouse events through to the rows.
    busy_ = new QLabel("Loading…", this);
    busy_->setTextFormat(Qt::PlainText);
    busy_->setFont(Theme::asCaption());
    busy_->setAlignment(Qt::AlignCenter);
    busy_->setAttribute(Qt::WA_TransparentForMouseEvents);
    busy_->hide();

    // Comes last because it needs list_ and entries_. It also puts the Today row on screen before
    // the first setState.
    rebuild();
}

// Whether apps can be removed is decided here from the presence of a remove action, overriding
// what the caller passed in.
void ShellSidebar::setState(ShellSidebarModel::Inputs inputs) {
    inputs.canRemove = bool(actions_.remove);
    // Copied before setInputs replaces the inputs, so the old and new selections can be compared
    // at the end.
    const std::optional<std::string> before = model_.inputs().selection;
    model_.setInputs(std::move(inputs));
    // The shape holds what decides which widgets exist and in what order. Swapping two apps
    // changes it and causes a rebuild; a new figure or label does not, and the existing rows
    // simply take the new facts.
    std::vector<std::tuple<std::string, bool, std::vector<std::string>>> shape;
    for (const ShellSidebarGroup* group : model_.shownGroups()) {
        std::vector<std::string> ids;
        for (const AppRow& app : group->apps) ids.push_back(app.id);
        shape.emplace_back(group->title, group->dimmed, std::move(ids));
    }
    if (shape != shownShape_) {
        shownShape_ = std::move(shape);
        rebuild();
    } else {
        refreshRows();
    }
    // Only a list the user is in follows the selection; menus and shortcuts
    // change it while the user looks elsewhere.
    const std::optional<std::string>& now = model_.inputs().selection;
    if (now && now != before && list_->hasFocus()) scrollTo(*now);
}

void ShellSidebar::setBusy(bool busy) {
    busy_->setVisible(busy);
    // Widgets added to the sidebar since the label was made, such as a footer, would otherwise be
    // stacked above it.
    if (busy) busy_->raise();
}

// The sidebar becomes the widget's parent and so its owner. A second call adds another widget
// below the first.
void ShellSidebar::setFooter(QWidget* footer) {
    footer->setParent(this);
    footer_->addWidget(footer);
}

void ShellSidebar::rebuild() {
    // Later, not now: the row that was clicked may be the one running this.
    while (QLayoutItem* item = entries_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden at once to keep it from
            // showing among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, which has to be deleted separately from its widget.
        // Spacing items have no widget at all.
        delete item;
    }
    rows_.clear();
    headings_.clear();
    QWidget* content = list_->widget();
    auto addRow = [&](ShellSidebarRowView* row) {
        const std::string id = row->id();
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            choose(id);
            // Rows take no focus themselves, so a click moves it to the list and the arrow keys
            // work from there.
            list_->setFocus(Qt::MouseFocusReason);
        });
        entries_->addWidget(row);
        rows_.push_back(row);
    };
    addRow(new ShellSidebarRowView(std::nullopt, content));
    entries_->addSpacing(6);
    const std::vector<ShellSidebarRow> facts = model_.rows();
    // Runs on across groups because the facts are one flat list in group order. With groups of 3
    // and 2 apps, the second group starts at facts[3].
    size_t next = 0;
    for (const ShellSidebarGroup& group : model_.inputs().groups) {
        // An empty group gets no heading and uses up no facts, so the count stays in step.
        if (group.apps.empty()) continue;
        auto* heading = new ShellSidebarHeading(QString::fromStdString(group.title), content);
        entries_->addWidget(heading);
        headings_.push_back(heading);
        for (size_t i = 0; i < group.apps.size(); ++i) {
            const ShellSidebarRow& row = facts[next++];
            auto* view = new ShellSidebarRowView(row, content);
            if (row.removable) {
                // The row owns its menu action, so both go together. The handler keeps its own
                // copy of the app and does not depend on the row's later facts.
                auto* removal = new QAction("Remove app", view);
                connect(removal, &QAction::triggered, this, [this, app = row.app] {
                    if (actions_.remove) actions_.remove(app);
                });
                view->addAction(removal);
                view->setContextMenuPolicy(Qt::ActionsContextMenu);
            } else {
                view->setContextMenuPolicy(Qt::NoContextMenu);
            }
            addRow(view);
        }
    }
    // Fresh rows do not yet know whether Today is selected or the list has the focus; this pass
    // tells them.
    refreshRows();
}

// Row 0 is Today and row i shows facts[i - 1]. The bounds check leaves a row as it was if the
// model has fewer facts than there are rows.
void ShellSidebar::refreshRows() {
    const bool focused = list_->hasFocus();
    const std::vector<ShellSidebarRow> facts = model_.rows();
    for (size_t i = 0; i < rows_.size(); ++i) {
        ShellSidebarRowView* row = rows_[i];
        if (i == 0) row->setToday(model_.inputs().selection == ShellSidebarModel::kToday);
        else if (i - 1 < facts.size()) row->setFacts(facts[i - 1]);
        row->setListFocused(focused);
    }
}

// Returns null when no row has this id, for example when the selected app is not in the list.
ShellSidebarRowView* ShellSidebar::rowFor(const std::string& id) const {
    for (ShellSidebarRowView* row : rows_)
        if (row->id() == id) return row;
    return nullptr;
}

void ShellSidebar::scrollTo(const std::string& id) {
    // After the list has laid out any rows just made.
    QPointer<ShellSidebar> self(this);
    // The row is looked up by id when the queued call runs, not captured now, because a rebuild in
    // between would replace it. The zero margins scroll just far enough to bring the row into
    // view.
    QMetaObject::invokeMethod(
        this,
        [self, id] {
            if (!self) return;
            if (ShellSidebarRowView* row = self->rowFor(id)) self->list_->ensureWidgetVisible(row, 0, 0);
        },
        Qt::QueuedConnection);
}

// A key that selects nothing arrives here without an id and sends no request.
void ShellSidebar::choose(const std::optional<std::string>& id) {
    if (id && actions_.select) actions_.select(*id);
}

// The two halves of an outcome are independent: select names a row to ask for, while handled tells
// the list whether to keep the key from the scroll area. Up steps by -1 and Down by +1; other keys
// are offered to type-select.
bool ShellSidebar::handleKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        ShellSidebarModel::Outcome outcome = model_.step(event->key() == Qt::Key_Up ? -1 : +1);
        choose(outcome.select);
        return outcome.handled;
    }
    // The owner may supply the clock; without one, the model's own clock is used.
    const auto now = actions_.now ? actions_.now() : ShellSidebarModel::Clock::now();
    ShellSidebarModel::Outcome outcome = model_.typeSelect(event->text(), event->modifiers(), now);
    choose(outcome.select);
    return outcome.handled;
}

// The list's viewport and content do not fill their backgrounds, so the colour painted here shows
// behind the rows.
void ShellSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::of(this).canvas);
}

void ShellSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Covers the list alone, leaving the footer and the add button visible while loading.
    busy_->setGeometry(list_->geometry());
}
