/*
 * Builds a searchable country picker for one app. CountryMenu loads the feed and turns the result
 * into a CountryMenuList, which passes the feed rows, the typed text and a cursor to
 * CountryMenuModel::list and makes one row widget per country in the returned listing. Focus stays
 * in the search field while a row is merely highlighted; an event filter on the field and the two
 * action buttons handles the arrows and Enter. Choices leave through the CountryMenuActions
 * callbacks, and since dismissing may destroy the list, these are copied before they are called.
 */
#include "app/widgets/CountryMenu.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/widgets/ChromeText.h"
#include "app/widgets/ShellDivider.h"
#include "feeds/CountryRecords.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/Loader.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/UiContext.h"

namespace {

// Row geometry: padding 8, spacing 8, bar 40×4, count 36, ring frame 44.
constexpr double kRowHeight = 30, kPad = 8, kGap = 8, kBar = 40, kBarHeight = 4, kCount = 36, kRing = 44,
                 kMinSpacer = 4;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

// A radius of half the height gives round ends. A width of zero or less draws nothing, so an empty
// bar leaves no stub.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (rect.width() <= 0) return;
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, color);
}

// The search row: the field on a faint rounded wash.
class SearchRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, withAlpha(Theme::of(this).secondary, 0.1));
    }
};

}  // namespace

// facts_ is worked out from row_, because the row parameter has been moved from by then; this
// needs row_ to be declared before facts_ in the class.
CountryMenuRow::CountryMenuRow(CountryRow row, bool on, double kwMax, QWidget* parent)
    : QAbstractButton(parent), row_(std::move(row)), facts_(CountryMenuModel::row(row_, kwMax)), on_(on) {
    setFont(Theme::asBody());
    setFixedHeight(int(kRowHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A click must not take the focus from the search field, whose event filter handles the arrows
    // and Enter.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QString::fromStdString(facts_.tooltip).toHtmlEscaped());
    setAccessibleName(QString::fromStdString(facts_.tooltip));
}

void CountryMenuRow::setHover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    update();
}

// Groups digits by the default locale, so 1234 reads "1,234" in US English.
QString CountryMenuRow::countText() const { return QLocale().toString(qlonglong(row_.keywords)); }

// Shared by the painting and the tooltip test, so the two agree on where the ring is. In a row 320
// wide it spans x 268 to 312 over the full height.
QRectF CountryMenuRow::ringFrame() const { return QRectF(width() - kPad - kRing, 0, kRing, height()); }

QSize CountryMenuRow::sizeHint() const { return {320, int(kRowHeight)}; }

// Places the fixed columns from the right and gives the name the rest. At width 320 the ring
// starts at 268, the count at 224 and the bar at 176. With a flag 18 wide the name starts at 8 +
// 18 + 8 = 34 and has 176 - 8 - 4 - 8 - 34 = 122 before it is elided.
void CountryMenuRow::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF box(rect());
    if (on_ || hover_) {
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        // The current country's full accent wins over the faint hover wash, so the cursor adds no
        // mark of its own on that row.
        painter.fillPath(shape, on_ ? theme.accent : withAlpha(theme.accent, 0.12));
    }
    const QColor foreground = on_ ? QColor(Qt::white) : theme.primary;
    const QColor quiet = on_ ? QColor(Qt::white) : theme.secondary;
    const double middle = box.height() / 2;

    // From the trailing edge: ring, count, bar.
    QRectF ring = ringFrame();
    paintMiniRing(painter,
                  QRectF(ring.center().x() - MiniRing::kSize / 2, middle - MiniRing::kSize / 2, MiniRing::kSize,
                         MiniRing::kSize),
                  MiniRing{facts_.ringFraction, on_}, theme);
    QRectF count(ring.left() - kGap - kCount, 0, kCount, box.height());
    QFont micro = Theme::asMicro();
    painter.setFont(micro);
    painter.setPen(quiet);
    painter.drawText(count, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, countText());
    QRectF track(count.left() - kGap - kBar, middle - kBarHeight / 2, kBar, kBarHeight);
    fillCapsule(painter, track, on_ ? withAlpha(Qt::white, 0.3) : withAlpha(theme.secondary, 0.15));
    // barWidth is drawn as the model gives it, neither scaled nor clamped here, so it has to fit
    // the track of kBar.
    fillCapsule(painter, QRectF(track.left(), track.top(), facts_.barWidth, kBarHeight), quiet);

    // From the leading edge: flag and name, the name cut before the bar.
    const QFont flagFont = Theme::withFlags(font());
    painter.setFont(flagFont);
    const QString flagText = QString::fromStdString(flag(row_.cc));
    const double flagWidth = QFontMetricsF(flagFont).horizontalAdvance(flagText);
    double x = kPad;
    painter.setPen(foreground);
    // The extra pixel leaves room for rounding, since text is clipped to its rectangle.
    painter.drawText(QRectF(x, 0, flagWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     flagText);
    x += flagWidth + kGap;
    painter.setFont(font());
    QFontMetricsF metrics(font());
    // Never negative: in a very narrow row the name gets no room instead of an inverted rectangle.
    const double nameRoom = std::max(0.0, track.left() - kGap - kMinSpacer - kGap - x);
    painter.drawText(QRectF(x, 0, nameRoom, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(QString::fromStdString(facts_.name), Qt::ElideRight, nameRoom));
}

// One widget carries two tooltips: over the ring frame the ring's own text, elsewhere the row's.
// Returning true keeps the base class from showing its single tooltip as well.
bool CountryMenuRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::string& text = ringFrame().contains(help->pos()) ? facts_.ringTooltip : facts_.tooltip;
        QToolTip::showText(help->globalPos(), QString::fromStdString(text).toHtmlEscaped(), this);
        return true;
    }
    return QAbstractButton::event(event);
}

CountryMenuAction::CountryMenuAction(QWidget* parent) : QAbstractButton(parent) {
    setFont(Theme::asBody());
    setMinimumHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reached from the field with Tab or Down; a click leaves the menu anyway.
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
}

void CountryMenuAction::add(QWidget* piece, int stretch) {
    // The pieces are child widgets lying over the button; letting the mouse through them makes a
    // press on an icon or text reach the button.
    piece->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The cast relies on the constructor having installed a QHBoxLayout; another kind of layout
    // there would break it.
    static_cast<QHBoxLayout*>(layout())->addWidget(piece, stretch, Qt::AlignVCenter);
}

QSize CountryMenuAction::sizeHint() const { return {layout()->sizeHint().width(), 28}; }

void CountryMenuAction::paintEvent(QPaintEvent*) {
    // A plain button: only a press and the keyboard's focus show.
    const bool ring = showsFocusRing(this);
    if (!isDown() && !ring) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, Theme::of(this).wash(Theme::of(this).primary));
    }
    if (ring) paintFocusRing(painter, QRectF(rect()), 6, Theme::of(this));
}

CountryMenuList::CountryMenuList(AppRow app, std::vector<CountryRow> rows, std::string cc, CountryMenuActions actions,
                                 QWidget* parent)
    : QWidget(parent), app_(std::move(app)), feedRows_(std::move(rows)), cc_(std::move(cc)),
      actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(4);

    auto* search = new SearchRow(this);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(8, 8, 8, 8);
    searchRow->setSpacing(6);
    searchRow->addWidget(new SymbolView("magnifyingglass", 13, &Theme::secondary, search), 0, Qt::AlignVCenter);
    field_ = new QLineEdit(search);
    field_->setFrame(false);
    field_->setFont(Theme::asBody());
    field_->setPlaceholderText("Country or code");
    field_->setAccessibleName("Country or code");
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The transparent background lets the wash painted by SearchRow show through.
    field_->setStyleSheet("QLineEdit { background: transparent; border: none; padding: 0; }");
    field_->installEventFilter(this);
    searchRow->addWidget(field_, 1);
    column->addWidget(search);

    auto* header = new QWidget(this);
    header->setToolTip("Tracked keywords per country · ring = share of them in the top 10");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(8, 6, 8, 0);
    headerRow->setSpacing(6);
    headerRow->addWidget(new AppIcon(app_.id, 16, header), 0, Qt::AlignVCenter);
    QFont caption = Theme::asCaption();
    caption.setWeight(QFont::DemiBold);
    auto* label = new ChromeText(QString::fromStdString(appLabel(app_)), caption, {}, header);
    label->setMinimumWidth(0);
    headerRow->addWidget(label, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    auto* globe = new QHBoxLayout;
    globe->setSpacing(3);
    auto* globeIcon = new BrandIconView(BrandIcon::globeMeridian, 11, BrandIconStyle::templateStyle, header);
    globeIcon->setTemplateInk(Theme::of(parent).secondary);
    globe->addWidget(globeIcon, 0, Qt::AlignVCenter);
    count_ = new ChromeText(QString::number(feedRows_.size()), Theme::asMicro(), ChromeText::secondary(), header);
    globe->addWidget(count_, 0, Qt::AlignVCenter);
    headerRow->addLayout(globe);
    auto* keywords = new ChromeText("Keywords", Theme::asMicro(), ChromeText::secondary(), header);
    // As wide as a row's bar, gap and count together: 40 + 8 + 36 = 84.
    keywords->setFixedWidth(int(kBar + kGap + kCount));
    keywords->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerRow->addWidget(keywords, 0, Qt::AlignVCenter);
    auto* top = new ChromeText("Top 10", Theme::asMicro(), ChromeText::secondary(), header);
    // Has the ring frame's width, and the header the same right margin of 8, so the heading sits
    // centred over the rings.
    top->setFixedWidth(int(kRing));
    top->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(top, 0, Qt::AlignVCenter);
    column->addWidget(header);

    rowsBox_ = new QVBoxLayout;
    rowsBox_->setSpacing(4);
    column->addLayout(rowsBox_);

    more_ = new ChromeText(QString(), Theme::asMicro(), ChromeText::secondary(), this);
    more_->setContentsMargins(8, 0, 8, 0);
    column->addWidget(more_);
    empty_ = new ChromeText(QString(), Theme::asCaption(), ChromeText::secondary(), this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(0, 12, 0, 12);
    column->addWidget(empty_);

    column->addWidget(shellDivider(QFrame::HLine, this));

    all_ = new CountryMenuAction(this);
    all_->setToolTip("All countries in one table");
    all_->setAccessibleName("All countries");
    all_->add(new BrandIconView(BrandIcon::globeMeridian, 14, BrandIconStyle::color, all_));
    all_->add(new ChromeText("All countries", Theme::asBody(), {}, all_));
    // An empty stretching piece pushes the shortcut text to the trailing edge.
    all_->add(new QWidget(all_), 1);
    all_->add(new ChromeText("Ctrl+0", Theme::asMicro(), ChromeText::secondary(), all_));
    connect(all_, &QAbstractButton::clicked, this, [this] { leaveFor(actions_.showAll); });
    column->addWidget(all_);

    new_ = new CountryMenuAction(this);
    new_->setToolTip("Track in a new country");
    new_->setAccessibleName("New country");
    auto accent = [](const Theme& theme) { return theme.accentText; };
    new_->add(new SymbolView("plus", 13, &Theme::accentText, new_));
    new_->add(new ChromeText("New country", Theme::asBody(), accent, new_), 1);
    connect(new_, &QAbstractButton::clicked, this, [this] { leaveFor(actions_.newCountry); });
    column->addWidget(new_);
    all_->installEventFilter(this);
    new_->installEventFilter(this);
    column->addStretch(1);

    // Comes after the layout is built because rebuild fills rowsBox_, more_ and empty_. The
    // opening cursor is derived from the current country and holds until the first edit.
    cursor_ = CountryMenuModel::openingCursor(feedRows_, cc_);
    rebuild();
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        q_ = text.toStdString();
        // The old index pointed into another listing, so each edit starts again at the first
        // match.
        cursor_ = 0;
        rebuild();
    });
}

// Replaces the listing and all row widgets. The rows are deleted at once, which also takes them
// out of the layout, so this must not be called from a row's own signal; moveCursor is there for
// changes that keep the same rows.
void CountryMenuList::rebuild() {
    listing_ = CountryMenuModel::list(feedRows_, q_, cursor_);
    for (CountryMenuRow* row : shownRows_) delete row;
    shownRows_.clear();
    for (std::size_t i = 0; i < listing_.shown.size(); ++i) {
        const CountryRow& country = listing_.shown[i];
        auto* row = new CountryMenuRow(country, country.cc == cc_, listing_.kwMax, this);
        // The highlight follows the cursor in the returned listing, not the cursor_ that was
        // passed in.
        row->setHover(int(i) == listing_.cursor);
        connect(row, &QAbstractButton::clicked, this, [this, code = country.cc] { pick(code); });
        rowsBox_->addWidget(row);
        shownRows_.push_back(row);
    }
    const std::string more = listing_.moreLine(), empty = listing_.emptyText();
    more_->setText(QString::fromStdString(more));
    more_->setVisible(!more.empty());
    empty_->setText(QString::fromStdString(empty));
    empty_->setVisible(!empty.empty());
}

// Keeps cursor_ and the listing's cursor equal, as the key handling reads the latter. setHover
// ignores unchanged rows, so only the row left and the row reached repaint.
void CountryMenuList::moveCursor(int cursor) {
    cursor_ = cursor;
    listing_.cursor = cursor;
    for (std::size_t i = 0; i < shownRows_.size(); ++i) shownRows_[i]->setHover(int(i) == cursor);
}

void CountryMenuList::pick(const std::string& cc) {
    // The popover may go with `dismiss`: the actions are copied first.
    CountryMenuActions actions = actions_;
    // Selection comes before dismissal: cc may refer to the string held by the clicked row's
    // connection, which can go with the popover. Nothing after dismiss may touch cc or a member.
    if (actions.select) actions.select(cc);
    if (actions.dismiss) actions.dismiss();
}

// Here the menu is dismissed first and the action runs after it. action refers to a member of
// actions_, so both callbacks are copied while the list still exists.
void CountryMenuList::leaveFor(const std::function<void()>& action) {
    std::function<void()> then = action, dismiss = actions_.dismiss;
    if (dismiss) dismiss();
    if (then) then();
}

void CountryMenuList::focusByKeys(QWidget* target) {
    // Moved by the arrows, the focus shows as it does after Tab.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target->setFocus(Qt::TabFocusReason);
}

// Returning true consumes the key, so neither the field nor a button acts on it; other keys go on
// to the base class and then to their widget.
bool CountryMenuList::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == all_ || watched == new_) && event->type() == QEvent::KeyPress) {
        // Down and Up walk on from the list's last row through the two actions.
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Down:
                if (watched == all_) focusByKeys(new_);
                // Down on the last action is consumed too, so the focus stays there instead of
                // wrapping round.
                return true;
            // all_ and field_ have different types, so one side is cast to QWidget* to give the
            // conditional a common type.
            case Qt::Key_Up: focusByKeys(watched == new_ ? static_cast<QWidget*>(all_) : field_); return true;
            default: break;
        }
    }
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Down:
                // With five rows shown, Down at cursor 4 goes to "All countries", and at 3 it
                // moves to 4. With no matches it goes there directly.
                if (listing_.shown.empty() || listing_.cursor >= int(listing_.shown.size()) - 1) focusByKeys(all_);
                else moveCursor(listing_.down());
                return true;
            case Qt::Key_Up: moveCursor(listing_.up()); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Without a pick nothing is chosen and the menu stays open; the key is consumed
                // either way.
                if (std::optional<std::string> cc = listing_.picked()) pick(*cc);
                return true;
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CountryMenuList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A still picture carries no blinking caret.
    if (!UiContext::of(this).snapshot) field_->setFocus(Qt::PopupFocusReason);
}

CountryMenu::CountryMenu(AppRow app, std::string cc, CountryMenuActions actions, QWidget* parent, FeedRunner* runner)
    : QWidget(parent) {
    // The fixed size keeps the popover the same while the feed loads and after the list replaces
    // the loading state.
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    Engine::Command command{"countries", app.id};
    loader_ = new Loader<CountriesFeed>(
        command, "today.py",
        [app, cc, actions](const CountriesFeed& feed, std::function<void()>) -> QWidget* {
            // A feed without rows becomes an empty list, so the search field and both actions are
            // still offered.
            return new CountryMenuList(app, feed.rows.value_or(std::vector<CountryRow>{}), cc, actions);
        },
        this, runner);
    column->addWidget(loader_);
}

// Null as long as the loader holds no list, for example before the feed has arrived, so callers
// have to check.
CountryMenuList* CountryMenu::list() const { return loader_->findChild<CountryMenuList*>(); }
