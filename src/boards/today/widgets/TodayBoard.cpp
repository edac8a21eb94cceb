/*
 * Builds the Today board as a widget tree and replaces it whole when something it depends on
 * changes. TodayView owns the model and the counters; model changes, new counts, a different
 * layout key or an appearance change lead to rebuild(), which picks a skeleton or a TodayBody from
 * the model's state. TodayBody puts the pulse on top and the cards, the empty note or the error
 * panel below. Width and appearance travel through UiContext, so that has to be current before a
 * rebuild.
 */
#include "boards/today/widgets/TodayBoard.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "boards/today/widgets/TodayStates.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/Theme.h"

namespace {

// Equal flexible columns, 12 apart both ways, filled in feed order.
template <class Record, class Card>
QWidget* grid(const std::vector<Record>& records, int columns, const OpenApp& open, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QGridLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(12);
    // Equal stretch and the same small minimum let the columns share the width evenly, including
    // columns that a short list leaves without cards.
    for (int c = 0; c < columns; ++c) {
        layout->setColumnStretch(c, 1);
        layout->setColumnMinimumWidth(c, 10);
    }
    // Fills row by row: with 3 columns, record 4 lands in row 1, column 1, both counted from 0.
    // The column count must not be 0.
    for (std::size_t i = 0; i < records.size(); ++i)
        layout->addWidget(new Card(records[i], open, holder), int(i) / columns, int(i) % columns);
    return holder;
}

}  // namespace

// Lays out one finished state and does not update itself. A failure value selects the error panel
// whatever the feed holds, and the context is read once, from the parent when there is one.
TodayBody::TodayBody(const TodayFeed& feed, OpenApp open, std::optional<std::int64_t> waiting,
                     std::optional<std::int64_t> needReply, OpenSection openSection, std::optional<std::string> failure,
                     std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
    UiContext context = UiContext::of(parent ? parent : this);
    WidthClass wc = widthClass(context.boardWidth);
    bool compact = wc == WidthClass::compact;
    const Theme& theme = Theme::of(context.appearance);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(compact ? 14 : 22, 16, compact ? 14 : 22, 16);
    column->setSpacing(16);
    std::vector<TodayApp> apps = feed.apps.value_or(std::vector<TodayApp>{});
    std::vector<TodayEvent> events = feed.events.value_or(std::vector<TodayEvent>{});
    // The pulse is added before the state is chosen, so the counters stay visible on an empty or
    // failed board. The failure flag tells it that the money figures are unknown.
    column->addWidget(makePulse(apps, failure.has_value(), waiting, needReply, open, openSection, compact, content));

    switch (todayContent(feed, failure.has_value())) {
        // Reading the failure here is valid because todayContent returns error only when told that
        // there is one.
        case TodayContent::error: column->addWidget(new TodayError(*failure, std::move(retry), content)); break;
        case TodayContent::empty: column->addWidget(new TodayEmpty(content)); break;
        case TodayContent::cards: {
            TodayColumns columns = todayColumns(wc, context.boardWidth);
            auto* eventGrid = grid<TodayEvent, EventCardView>(events, columns.events, open, content);
            eventGrid->setObjectName("events");
            column->addWidget(eventGrid);
            // Cards are also chosen when only the apps list is filled, so the event grid can be
            // empty and a line of text stands in for it.
            if (events.empty()) {
                auto* none = new QLabel("No popular keyword crossed rank 10 this week", content);
                none->setTextFormat(Qt::PlainText);
                none->setFont(Theme::asCaption());
                QPalette palette = none->palette();
                palette.setColor(QPalette::WindowText, theme.secondary);
                none->setPalette(palette);
                column->addWidget(none);
            }
            auto* appGrid = grid<TodayApp, AppCardView>(apps, columns.apps, open, content);
            appGrid->setObjectName("apps");
            column->addWidget(appGrid);
            column->addWidget(new TodayLegend(content));
            break;
        }
    }
    // Takes up the spare height, so short content stays at the top.
    column->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(makeBoardScroll(wc != WidthClass::wide, content, context, this));
}

TodayView::TodayView(Actions actions, std::optional<std::int64_t> waiting, std::optional<std::int64_t> needReply,
                     std::optional<TodayState> preset, TodayModel::Deps deps, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), waiting_(waiting), needReply_(needReply),
      model_(new TodayModel(std::move(preset), std::move(deps), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The first rebuild draws the model's starting state, a preset or the skeleton; loading waits
    // for the first show event.
    connect(model_, &TodayModel::changed, this, [this] { rebuild(); });
    rebuild();
}

void TodayView::setCounts(std::optional<std::int64_t> waiting, std::optional<std::int64_t> needReply) {
    // Equal counts return early, because a rebuild throws away the whole widget tree.
    if (waiting == waiting_ && needReply == needReply_) return;
    waiting_ = waiting;
    needReply_ = needReply;
    rebuild();
}

// Show events can come repeatedly; the model starts its first load just once.
void TodayView::showEvent(QShowEvent*) { model_->shown(); }

// Names the layout that the current context calls for. Two widths with the same class and event
// column count give the same key, so resizing between them keeps the existing widgets.
std::string TodayView::layoutKey() const {
    double bw = UiContext::of(this).boardWidth;
    TodayColumns c = todayColumns(widthClass(bw), bw);
    return std::to_string(int(widthClass(bw))) + "/" + std::to_string(c.events) + "/" +
           std::to_string(int(UiContext::of(this).appearance));
}

void TodayView::resizeEvent(QResizeEvent*) {
    // Outside a snapshot the board measures its own width.
    UiContext context = UiContext::of(this);
    // The new width has to be stored before the key is compared, since layoutKey() reads it from
    // the context. A snapshot keeps the width it was given.
    if (!context.snapshot && context.boardWidth != width()) {
        context.boardWidth = width();
        UiContext::set(this, context);
    }
    if (layoutKey() != builtFor_) rebuild();
}

void TodayView::changeEvent(QEvent* event) {
    // Without content there is nothing to redraw, so events that arrive before the first build are
    // passed on alone.
    if (UiContext::mayChangeAppearance(*event) && content_) rebuild();
    QWidget::changeEvent(event);
}

void TodayView::rebuild() {
    // Remembers which layout this build is for, so that resizeEvent can tell when another is
    // needed.
    builtFor_ = layoutKey();
    TodayState state = model_->state();
    QWidget* next = nullptr;
    switch (state.kind) {
        case TodayState::Kind::loading: next = new TodaySkeleton(this); break;
        case TodayState::Kind::loaded:
            next = new TodayBody(state.feed, actions_.open, waiting_, needReply_, actions_.openSection, std::nullopt,
                                 {}, this);
            break;
        case TodayState::Kind::failed: {
            // An empty feed is enough here: the message passed along makes the body show the error
            // panel, and with no cards there is no app for them to open.
            TodayFeed placeholder;
            placeholder.ok = true;
            // Retry emits changed() at once, so this body is replaced while its own callback is
            // still running.
            next = new TodayBody(placeholder, {}, waiting_, needReply_, actions_.openSection, state.message,
                                 [this] { model_->retry(); }, this);
            break;
        }
    }
    // The new content joins the layout before the old is retired, and content_ must still point to
    // the old one until then. On the first build it is null.
    layout()->addWidget(next);
    retireContent(content_);
    content_ = next;
    // Comes after the swap because each rebuild brings new widgets to put in order.
    FocusRing::readingOrder(this);
}
