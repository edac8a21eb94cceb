/*
 * Shows and drives the quick-switch palette: a dimming overlay holds a card with a query field
 * above a list of hits. Typing, keys and clicks only call the model; the model's signals then
 * refresh the list or scroll the highlighted row into sight. The rows are painted, with child
 * widgets only for app icons, so painting, hit testing, scrolling and the screen-reader objects
 * all take their geometry from rowTop. The same card is also registered as a snapshot, where it is
 * laid out without a scroll view.
 */
#include "app/widgets/QuickSwitch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace QuickSwitch {
namespace {

constexpr int kCardWidth = 460;
constexpr int kCardTop = 64;
constexpr int kAreaHeight = 300;
constexpr int kRowHeight = 30;
// Rows repeat every 31. Nine fit whole in the area of 300: the ninth ends at 6 + 8 * 31 + 30 =
// 284, and the tenth would end at 315.
constexpr int kRowSpacing = 1;
constexpr int kListPadding = 6;
constexpr int kRowPadding = 8;
constexpr int kIconFrame = 22;
constexpr int kIconGap = 10;

// The palette's "regular material": the window colour when dark, white when light.
QColor material(const Theme& theme) { return theme.dark ? theme.windowBackground : QColor(Qt::white); }

// The painted rows, as screen readers see them: list items named by their
// title, described by their detail, selected when highlighted; pressing one
// picks it, as a click does.
class HitRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Bound to a position, not to a hit: after new results the same object speaks for whatever now
    // stands in that row.
    HitRowAccessible(HitList* list, int row) : list_(list), row_(row) {}

    // A screen reader may hold on to a row after the list is destroyed or has become shorter. The
    // methods that read the hit, its place or act on it check this first.
    bool isValid() const override { return list_ && row_ < int(list_->model().shownCount()); }
    // There is no QObject behind a painted row, so Qt can't find or free this interface through
    // one; the list's interface registers and deletes it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) return {};
        const Hit& hit = list_->model().results()[std::size_t(row_)];
        if (kind == QAccessible::Name) return QString::fromStdString(hit.title);
        if (kind == QAccessible::Description) return QString::fromStdString(hit.sub);
        return {};
    }
    QRect rect() const override {
        if (!isValid()) return {};
        QRect local = list_->rowRect(std::size_t(row_));
        // Assistive tools expect screen coordinates, while rowRect is relative to the list.
        return {list_->mapToGlobal(local.topLeft()), local.size()};
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        state.selected = isValid() && list_->model().highlighted() == row_;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Checked again here, as the results may have changed between the tool reading the row and
        // pressing it.
        if (name == pressAction() && isValid()) list_->model().click(std::size_t(row_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<HitList> list_;
    int row_;
};

// Presents the list with one child per shown row, though no child widgets exist for them.
class HitListAccessible : public QAccessibleWidget {
public:
    explicit HitListAccessible(HitList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~HitListAccessible() override {
        // Interfaces registered without an object stay in Qt's cache until they are deleted by id.
        for (QAccessible::Id id : rows_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(list()->model().shownCount()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Fills up to the asked index, so that entry i stands for row i: asking for row 4 first
        // makes rows 0 to 4. Entries are kept when the results shrink and serve again when they
        // grow.
        while (int(rows_.size()) <= index)
            rows_.push_back(QAccessible::registerAccessibleInterface(new HitRowAccessible(list(), int(rows_.size()))));
        return QAccessible::accessibleInterface(rows_[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // The bound by childCount leaves out entries kept from a longer result, which are no
        // children at the moment.
        for (std::size_t i = 0; i < rows_.size() && int(i) < childCount(); ++i)
            if (QAccessible::accessibleInterface(rows_[i]) == child) return int(i);
        return -1;
    }

private:
    // The cast holds because the constructor takes nothing but a HitList.
    HitList* list() const { return static_cast<HitList*>(widget()); }
    mutable std::vector<QAccessible::Id> rows_;  // made on first ask, one per row position
};

// Asked about every object, some from libraries built without type
// information (the web page's render item), so no dynamic_cast here.
QAccessibleInterface* hitListAccessible(const QString&, QObject* object) {
    if (auto* list = qobject_cast<HitList*>(object)) return new HitListAccessible(list);
    return nullptr;
}

}  // namespace

HitList::HitList(QuickSwitchModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The static makes the installation happen once per process, however many lists are created;
    // the comma expression only supplies a value to store.
    static const bool installed = (QAccessible::installFactory(hitListAccessible), true);
    (void)installed;
    setAccessibleName("Results");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

QRect HitList::rowRect(std::size_t row) const {
    return {kListPadding, rowTop(row), width() - 2 * kListPadding, kRowHeight};
}

// Row 0 starts at 6, row 1 at 37, row 2 at 68.
int HitList::rowTop(std::size_t row) { return kListPadding + int(row) * (kRowHeight + kRowSpacing); }

QSize HitList::sizeHint() const {
    std::size_t rows = model_.shownCount();
    // The top of the row after the last one, less the gap that no row follows, plus the bottom
    // padding. Three rows give 99 - 1 + 6 = 104; without rows the list has no height, not even its
    // padding.
    int height = rows == 0 ? 0 : rowTop(rows) - kRowSpacing + kListPadding;
    return {kCardWidth, height};
}

void HitList::refresh() {
    // Set directly, not left to a layout, so the list has its new height when this call returns.
    setFixedHeight(sizeHint().height());
    // App rows show the app's own icon view (it fetches a remote icon once);
    // the views are kept by id, so typing only moves them.
    const auto& hits = model_.results();
    std::size_t shown = model_.shownCount();
    // All views are hidden first and those still in the results shown again below. An app that
    // drops out keeps its view for later; the list owns the views as their parent.
    for (auto& [id, icon] : icons_) icon->hide();
    for (std::size_t row = 0; row < shown; ++row) {
        if (hits[row].kind.kase != Hit::Kind::Case::app) continue;
        const std::string& id = hits[row].kind.text;
        // A reference into the map: a new id adds a null entry, and the view made below is stored
        // through it.
        AppIcon*& icon = icons_[id];
        if (!icon) {
            icon = new AppIcon(id, kIconFrame, this);
            // Lets a click on the icon reach the list, which finds the row by position.
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        // In row 0 the icon stands at x = 6 + 8 = 14 and y = 6 + (30 - 22) / 2 = 10, the same
        // frame paintEvent computes for the other kinds.
        icon->setGeometry(kListPadding + kRowPadding, rowTop(row) + (kRowHeight - kIconFrame) / 2, kIconFrame,
                          kIconFrame);
        icon->show();
    }
    update();
}

// The padding and the gaps belong to no row: row 0 covers y 6 to 35, 36 gives -1, and row 1 starts
// at 37.
int HitList::rowAt(const QPoint& point) const {
    if (point.x() < kListPadding || point.x() >= width() - kListPadding) return -1;
    for (std::size_t row = 0; row < model_.shownCount(); ++row)
        if (point.y() >= rowTop(row) && point.y() < rowTop(row) + kRowHeight) return int(row);
    return -1;
}

void HitList::mousePressEvent(QMouseEvent* event) {
    // Remembered so that a press counts only when it is released on the same row; dragging to
    // another row picks nothing. Accepting the event keeps it from travelling up to the parent
    // widgets.
    pressed_ = rowAt(event->position().toPoint());
    event->accept();
}

void HitList::mouseReleaseEvent(QMouseEvent* event) {
    int row = rowAt(event->position().toPoint());
    bool same = row >= 0 && row == pressed_;
    // Reset before the model is told, so nothing here touches the list after the pick has taken
    // effect.
    pressed_ = -1;
    event->accept();
    // A click picks its row whatever is selected.
    if (same) model_.click(std::size_t(row));
}

void HitList::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& hits = model_.results();
    int on = model_.highlighted();
    QFont body = Theme::asBody();
    QFont caption = Theme::asCaption();
    QFontMetrics captionMetrics(caption);
    QFontMetrics bodyMetrics(body);
    for (std::size_t row = 0; row < model_.shownCount(); ++row) {
        const Hit& hit = hits[row];
        bool selected = int(row) == on;
        QRectF box(kListPadding, rowTop(row), width() - 2 * kListPadding, kRowHeight);
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.accent);
            painter.drawRoundedRect(box, 6, 6);
        }
        QRectF inner = box.adjusted(kRowPadding, 0, -kRowPadding, 0);
        QColor ink = selected ? QColor(Qt::white) : theme.primary;
        QRectF iconFrame(inner.left(), inner.top() + (kRowHeight - kIconFrame) / 2.0, kIconFrame, kIconFrame);
        // App rows are left blank here, as their icon is a child widget laid over this spot by
        // refresh.
        if (hit.kind.kase != Hit::Kind::Case::app) {
            BrandIcon icon = hit.kind.kase == Hit::Kind::Case::country ? BrandIcon::globeMeridian : BrandIcon::termTracked;
            // A square of 16 centred in the frame of 22, so titles line up with those of app rows.
            QRectF square(iconFrame.center() - QPointF(8, 8), QSizeF(16, 16));
            paintBrandIcon(painter, square, icon, BrandIconStyle::templateStyle, theme, ink);
        }
        QString sub = QString::fromStdString(hit.sub);
        double subWidth = captionMetrics.horizontalAdvance(sub);
        painter.setFont(caption);
        painter.setPen(selected ? faded(Qt::white, 0.8) : theme.secondary);
        painter.drawText(QRectF(inner.right() - subWidth, inner.top(), subWidth, kRowHeight),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, sub);
        double titleLeft = iconFrame.right() + kIconGap;
        // The detail is drawn in full and the title gets what remains. At a list width of 460 the
        // inner box runs from 14 to 446 and the title starts at 46; a detail 60 wide leaves 446 -
        // 60 - 10 - 46 = 330. A very long detail clamps this to 0.
        double titleWidth = std::max(0.0, inner.right() - subWidth - kIconGap - titleLeft);
        QString title = bodyMetrics.elidedText(QString::fromStdString(hit.title), Qt::ElideRight, int(titleWidth));
        painter.setFont(body);
        painter.setPen(ink);
        painter.drawText(QRectF(titleLeft, inner.top(), titleWidth, kRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }
}

Card::Card(QuickSwitchModel::Inputs inputs, FeedRunner* feeds, QWidget* parent) : QWidget(parent) {
    // Made first, since the list below keeps a reference to it.
    model_ = new QuickSwitchModel(std::move(inputs), feeds, this);
    setFixedWidth(kCardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    queryRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(queryRow_);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto* glass = new SymbolView("magnifyingglass", 15, &Theme::secondary, queryRow_);
    row->addWidget(glass);
    field_ = new QLineEdit(queryRow_);
    field_->setFrame(false);
    field_->setPlaceholderText("App, country or keyword");
    field_->setFont(Theme::asEmphasis());
    field_->setAccessibleName("Go to an app, country or keyword");
    // The filter sees the field's keys before the line edit does, so the arrows, Return and Escape
    // can steer the list while focus stays in the field.
    field_->installEventFilter(this);
    row->addWidget(field_, 1);
    esc_ = new ActionButton("esc", ActionButton::Look::hint, true, queryRow_);
    esc_->setAccessibleName("Close");
    // Clicking the button must not take the focus from the field.
    esc_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(esc_);
    column->addWidget(queryRow_);
    column->addSpacing(1);  // the divider, painted

    auto* area = new QWidget(this);
    area->setFixedHeight(kAreaHeight);
    auto* stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Created without a parent because its owner depends on the branch below: the plain area, or
    // the scroll view, which takes ownership in setWidget.
    list_ = new HitList(*model_);
    if (UiContext::of(this).snapshot) {
        // Snapshots lay the rows out unscrolled.
        list_->setParent(area);
        stack->addWidget(list_);
    } else {
        scroller_ = new QScrollArea(area);
        scroller_->setFrameShape(QFrame::NoFrame);
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        useKitScrollBars(scroller_);
        scroller_->viewport()->setAutoFillBackground(false);
        // The list sizes itself at once (no layout pass to wait for), so a
        // row is scrolled into sight even right after the results changed.
        scroller_->setWidgetResizable(false);
        scroller_->setWidget(list_);
        list_->setAutoFillBackground(false);  // setWidget turned it on; the card shows through
        // As the scroll view doesn't resize the list, the filter passes the viewport's width on to
        // it.
        scroller_->viewport()->installEventFilter(this);
        stack->addWidget(scroller_, 1);
    }
    empty_ = new QLabel("Nothing matches", area);
    empty_->setFont(Theme::asCaption());
    empty_->setContentsMargins(14, 14, 14, 14);
    stack->addWidget(empty_, 0, Qt::AlignLeft | Qt::AlignTop);
    // Below the unscrolled rows, or the empty line while the scroll view is hidden.
    stack->addStretch(0);
    column->addWidget(area);

    connect(esc_, &QPushButton::clicked, this, [this] { model_->close(); });
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setQuery(text.toStdString()); });
    // Connected once the list and the empty label exist, as refresh uses both. It is also called
    // by hand below for the state the model starts in.
    connect(model_, &QuickSwitchModel::changed, this, [this] { refresh(); });
    connect(model_, &QuickSwitchModel::selectionChanged, this, [this] { reveal(); });
    restyle();
    refresh();
}

void Card::refresh() {
    bool none = model_->results().empty();
    // Refreshed even when about to be hidden, so the height and the icons never lag behind the
    // results.
    list_->refresh();
    list_->setVisible(!none);
    if (scroller_) scroller_->setVisible(!none);
    empty_->setVisible(none);
}

// Asks for the row's centre with half a row of margin on both sides. Row 9 has its centre at 300,
// so 285 to 315 must be visible and an unscrolled area of 300 moves by 15. Without a highlight or
// a scroll view there is nothing to do.
void Card::reveal() {
    int row = model_->highlighted();
    if (!scroller_ || row < 0) return;
    // Nearest edge: the row's whole height is asked to be in sight, nothing more.
    scroller_->ensureVisible(0, HitList::rowTop(std::size_t(row)) + kRowHeight / 2, 0, kRowHeight / 2);
}

void Card::restyle() {
    const Theme& theme = Theme::of(this);
    QPalette palette = field_->palette();
    // A clear base lets the card's painted background show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.primary);
    palette.setColor(QPalette::PlaceholderText, theme.secondary);
    field_->setPalette(palette);
    QPalette emptyPalette = empty_->palette();
    emptyPalette.setColor(QPalette::WindowText, theme.secondary);
    empty_->setPalette(emptyPalette);
    update();
}

void Card::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (field_ && UiContext::mayChangeAppearance(*event)) restyle();
}

void Card::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The keywords load when the palette comes on screen; the field takes the keys.
    restyle();
    model_->start();
    field_->setFocus(Qt::PopupFocusReason);
}

void Card::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    paintTileBackground(painter, rect(), 12, material(theme), theme);
    // Fills the one pixel the column leaves free below the query row.
    painter.fillRect(QRectF(0, queryRow_->geometry().bottom() + 1, width(), 1), theme.cardStroke);
}

bool Card::eventFilter(QObject* watched, QEvent* event) {
    // Only the width follows the viewport; the height stays as refresh set it. The event is not
    // consumed, so the scroll view still handles it.
    if (scroller_ && watched == scroller_->viewport() && event->type() == QEvent::Resize)
        list_->resize(scroller_->viewport()->width(), list_->height());
    // The palette's keys are its own: claim them before a window shortcut
    // (a rank check's Escape to cancel) can take them.
    if (watched == field_ && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries the keypad modifier, so it has to be let in beside plain
        // keys. Combinations such as Ctrl+Return are not claimed and stay open to window
        // shortcuts.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Down:
            case Qt::Key_Up:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape: event->accept(); return true;
            default: break;
            }
        }
    }
    // A claimed key comes back as a key press and is acted on below. Returning true there keeps
    // the line edit from handling it as well.
    if (watched != field_ || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Down: model_->down(); return true;
    case Qt::Key_Up: model_->up(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: model_->activate(); return true;
    case Qt::Key_Escape: model_->close(); return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

Overlay::Overlay(QuickSwitchModel::Inputs inputs, FeedRunner* feeds, QWidget* parent) : QWidget(parent) {
    card_ = new Card(std::move(inputs), feeds, this);
    card_->setAccessibleName("Go to");
}

void Overlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.12 * 255)));
    // A soft shadow, 8 below the card, fading over about 24.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QRectF card = card_->geometry();
    // Six faint layers, the largest reaching 12 past each side. They overlap under the card and
    // thin out to a single layer at the rim, which makes the fade; the corner radius grows along,
    // so the outlines stay parallel.
    for (int step = 6; step >= 1; --step) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(card.translated(0, 8).adjusted(-step * 2, -step * 2, step * 2, step * 2),
                                12 + step * 2, 12 + step * 2);
    }
}

void Overlay::mousePressEvent(QMouseEvent* event) {
    // The backdrop closes the palette and changes nothing else.
    if (!card_->geometry().contains(event->position().toPoint())) card_->model().close();
}

void Overlay::resizeEvent(QResizeEvent*) {
    // Placing the card on resize is enough, because its results area has a fixed height and the
    // number of hits doesn't change the card's size. In a window 1280 wide it starts at x = 410.
    QSize size = card_->sizeHint();
    card_->setGeometry((width() - kCardWidth) / 2, kCardTop, kCardWidth, size.height());
}

void installSnapshot() {
    Snapshot::registerBuilder("Quick", [](const Snapshot::BuildRequest& request) {
        auto holder = std::make_unique<QWidget>();
        // Has to precede the card, whose constructor reads the snapshot flag from its context to
        // choose between plain rows and a scroll view.
        UiContext::set(holder.get(), request.context);
        holder->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(holder.get());
        layout->setContentsMargins(0, 0, 0, 0);
        QuickSwitchModel::Inputs inputs;
        inputs.apps = Snapshot::apps();
        inputs.app = *request.app;
        inputs.cc = "us";
        // Picking a row in a snapshot leads nowhere.
        inputs.pick = [](const Hit::Kind&) {};
        layout->addWidget(new Card(std::move(inputs), &Snapshot::runner(), holder.get()), 0, Qt::AlignTop);
        layout->addStretch(1);
        return std::unique_ptr<QWidget>(std::move(holder));
    });
}

}  // namespace QuickSwitch
