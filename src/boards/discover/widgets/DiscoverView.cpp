/*
 * Builds the board around one model and redraws it whenever the model reports a change. User input
 * goes to the model, whose changed signal leads back to refresh(). That always updates the
 * controls, then either redraws the results in place or replaces the whole central widget,
 * depending on nextContent() and resultsShape(). Width changes and focus changes enter through
 * resizeEvent() and eventFilter(). table_ and chart_ are set only while results are built, so they
 * are checked for null before use.
 */
#include "boards/discover/widgets/DiscoverView.h"

#include <vector>

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>

#include "boards/discover/DiscoverRules.h"
#include "boards/discover/widgets/DiscoverChartView.h"
#include "boards/discover/widgets/DiscoverSkeleton.h"
#include "boards/discover/widgets/DiscoverTableView.h"
#include "boards/discover/widgets/DiscoverTrackBar.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The colour is read from the theme once, when the label is made, so it stays until the label is
// built again. Plain text is forced because prefixes and error messages are shown here, and a
// "<b>" in them must appear as typed.
QLabel* label(const QString& text, const QFont& font, QColor Theme::*role, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(font);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, Theme::of(parent).*role);
    shown->setPalette(palette);
    return shown;
}

QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

// A capsule with a caption: a seed chip or a segment of the filter.
class Capsule : public QAbstractButton {
public:
    // Segments hold a checked state, chips only fire clicked. Chips also answer to Return.
    Capsule(const QString& text, bool segment, QWidget* parent) : QAbstractButton(parent), segment_(segment) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setCheckable(segment);
        if (!segment) ButtonKeys::pressOnReturn(this);
    }
    QSize sizeHint() const override {
        // Measured in the regular font even when checked, although the checked caption is drawn
        // semibold, so choosing another segment doesn't shift the row. Rounding up avoids cutting
        // the text: 30.2 + 16 gives 47.
        double w = QFontMetricsF(Theme::asCaption()).horizontalAdvance(text());
        return segment_ ? QSize(static_cast<int>(std::ceil(w + 16)), 22) : QSize(static_cast<int>(std::ceil(w + 20)), 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half of the 0.5 pen, so the outline isn't clipped at the widget's edge. A chip
        // 24 high then has a shape of 23.5 and a radius of 11.75, which makes its ends full half
        // circles.
        QRectF shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath path;
        double radius = segment_ ? 5 : shape.height() / 2;
        path.addRoundedRect(shape, radius, radius);
        painter.fillPath(path, isChecked() ? theme.accent : theme.card);
        painter.setPen(QPen(theme.cardStroke, 0.5));
        painter.drawPath(path);
        painter.setFont(isChecked() ? semibold(Theme::asCaption()) : Theme::asCaption());
        painter.setPen(isChecked() ? QColor(Qt::white) : theme.primary);
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()), radius, theme);
    }

private:
    bool segment_;
};

// The rounded frame behind the prefix field: an accent ring while focused.
class FieldFrame : public QWidget {
public:
    explicit FieldFrame(QWidget* parent) : QWidget(parent) {}
    // Set by refreshControls(), which must call update() afterwards, as a plain field triggers no
    // repaint.
    bool focused = false;

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        double stroke = focused ? 1.5 : 0.5;
        // The inset follows the pen: 0.75 with the focus ring, 0.25 without, so either stroke
        // stays within the widget.
        QRectF shape = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        QPainterPath path;
        path.addRoundedRect(shape, 6, 6);
        painter.fillPath(path, theme.windowBackground);
        QColor separator = theme.secondary;
        separator.setAlphaF(0.35);
        painter.setPen(QPen(focused ? theme.accent : separator, stroke));
        painter.drawPath(path);
    }
};

// A card behind a column: the tile background with an inset.
class Card : public QWidget {
public:
    // The fill is kept as a pointer to a Theme member and looked up at each paint, so the card
    // follows the theme in force then.
    Card(double radius, QColor Theme::*fill, QWidget* parent) : QWidget(parent), radius_(radius), fill_(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = theme.*fill_;
        // The accent is used as a light tint, as full strength would be too strong behind text.
        // The test compares which member was chosen, not its colour, so another role with an equal
        // colour is left as it is.
        if (fill_ == &Theme::accent) fill = theme.tint(theme.accent);
        paintTileBackground(painter, QRectF(rect()), radius_, fill, theme);
    }

private:
    double radius_;
    QColor Theme::*fill_;
};

}  // namespace

DiscoverView::DiscoverView(AppRow app, std::string cc, std::optional<DiscoverModel::Preset> preset,
                           DiscoverModel::Deps deps, std::function<void()> openSignIn, QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<DiscoverModel>(std::move(app), std::move(cc), std::move(preset), std::move(deps))),
      openSignIn_(std::move(openSignIn)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* controls = new QWidget(this);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(22, 14, 22, 10);
    row->setSpacing(12);
    auto* frame = new FieldFrame(controls);
    fieldFrame_ = frame;
    frame->setFixedHeight(28);
    frame->setToolTip(QStringLiteral("Apple's autocomplete updates as you type. Return searches now."));
    auto* fieldRow = new QHBoxLayout(frame);
    fieldRow->setContentsMargins(8, 0, 8, 0);
    fieldRow->setSpacing(6);
    auto* icon = new BrandIconView(BrandIcon::tabDiscover, 14, BrandIconStyle::templateStyle, frame);
    icon->setTemplateInk(Theme::of(this).secondary);
    fieldRow->addWidget(icon);
    field_ = new QLineEdit(frame);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Type 2+ letters"));
    field_->setFont(Theme::asBody());
    field_->setAccessibleName(QStringLiteral("Search prefix"));
    field_->setStyleSheet(QStringLiteral("background: transparent"));
    field_->setText(q(model_->text()));
    fieldRow->addWidget(field_, 1);
    row->addWidget(frame);
    asking_ = new Spinner(12, controls);
    asking_->hide();
    row->addWidget(asking_);
    status_ = label({}, Theme::asCaption(), &Theme::secondary, controls);
    // Ignoring the text's own width lets the label take just what the row has left.
    // refreshControls() compares the full text with that width, and its choice of text can't
    // change the width in turn.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(status_, 1);

    popFilter_ = new QWidget(controls);
    popFilter_->setToolTip(QStringLiteral("Show phrases at least this popular in the chart and pick them by default"));
    auto* filterRow = new QHBoxLayout(popFilter_);
    filterRow->setContentsMargins(0, 0, 0, 0);
    filterRow->setSpacing(6);
    filterRow->addWidget(label(QStringLiteral("Min pop."), Theme::asCaption(), &Theme::secondary, popFilter_));
    auto* segments = new QHBoxLayout();
    segments->setSpacing(2);
    // The same five values in the same order stand in refreshControls(), which matches them to the
    // segments by position. Change both together.
    for (std::int64_t value : {0, 5, 20, 40, 60}) {
        auto* segment =
            new Capsule(value == 0 ? QStringLiteral("Any") : QStringLiteral("%1+").arg(value), true, popFilter_);
        // Each segment says its own value, or a screen reader hears five alike.
        segment->setAccessibleName(QStringLiteral("Minimum popularity ") +
                                   (value == 0 ? QStringLiteral("Any") : QString::number(value)));
        segment->setChecked(model_->minPop() == value);
        connect(segment, &QAbstractButton::clicked, this, [this, value] { model_->setMinPop(value); });
        segments->addWidget(segment);
    }
    filterRow->addLayout(segments);
    row->addWidget(popFilter_);
    column->addWidget(controls);

    contentLayout_ = new QVBoxLayout();
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(contentLayout_, 1);
    trackBar_ = new DiscoverTrackBar(*model_, this);
    column->addWidget(trackBar_);

    // textEdited comes only from the user's typing, not from setText(), so text written back by
    // refreshControls() doesn't return to the model as a new edit.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setText(text.toStdString()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { model_->submit(); });
    auto* track = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(track, &QShortcut::activated, this, [this] {
        // The shortcut calls the model without going through the button, so it must check for
        // itself what would stop a click: a hidden bar, nothing ticked or a tracking already
        // running.
        if (trackBar_->isVisible() && trackBar_->button()->isEnabled()) model_->trackPicked();
    });
    field_->installEventFilter(this);
    status_->installEventFilter(this);
    connect(model_.get(), &DiscoverModel::changed, this, &DiscoverView::refresh);
    // The first build. It touches the field, the status, the filter, the content layout and the
    // track bar, so all of them must exist by now.
    refresh();
}

DiscoverView::~DiscoverView() {
    // The child widgets are deleted by the QWidget destructor, after model_ has gone. With the
    // filters off, the focus and resize events they get on the way out no longer reach
    // eventFilter(), which uses the model.
    field_->removeEventFilter(this);
    status_->removeEventFilter(this);
}

void DiscoverView::showEvent(QShowEvent*) {
    // Only the first show starts the model and places the focus; hiding the board and showing it
    // again leaves both as they were.
    if (appeared_) return;
    appeared_ = true;
    model_->appear();
    if (model_->fieldFocused()) field_->setFocus();
}

void DiscoverView::resizeEvent(QResizeEvent*) {
    // The results are laid out for the board width: build them again when it changes.
    double boardWidth = UiContext::of(this).boardWidth;
    // builtFor_ changes only when content is built, so several resizes at one board width cost no
    // rebuild, just a new fit of the status line.
    if (boardWidth != builtFor_) refresh();
    else refreshControls();
}

// Serves two watched widgets. Apart from a Down key that the results accept, each event is passed
// on, so the field keeps its normal typing and focus behaviour.
bool DiscoverView::eventFilter(QObject* watched, QEvent* event) {
    // The status line chooses its long or short form by the width it got.
    if (watched == status_ && event->type() == QEvent::Resize) refreshControls();
    // Down from the field goes on into the results.
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && table_ && table_->focusLines())
        return true;
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Focus touches only the field's ring; it also comes while the window is torn down.
        focusOnly_ = true;
        model_->setFieldFocused(event->type() == QEvent::FocusIn);
        focusOnly_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

void DiscoverView::refreshControls() {
    double boardWidth = UiContext::of(this).boardWidth;
    fieldFrame_->setFixedWidth(static_cast<int>(Discover::fieldWidth(boardWidth)));
    static_cast<FieldFrame*>(fieldFrame_)->focused = model_->fieldFocused();
    fieldFrame_->update();
    // Written only when it differs, because setText() moves the cursor to the end and drops the
    // selection, which would disturb typing in the middle of the text.
    if (field_->text().toStdString() != model_->text()) field_->setText(q(model_->text()));

    std::vector<DiscoverRow> rows = model_->rows();
    const auto& phase = model_->phase();
    status_->setToolTip({});
    // Loading alone isn't enough: with fewer than two letters the centre shows the empty state,
    // and a spinner above it would contradict that. While asking, this text wins even if earlier
    // rows are still there.
    const bool asking = phase.kind == DiscoverModel::Phase::Kind::Loading && Discover::hasTwoLetters(model_->text());
    asking_->setVisible(asking);
    if (asking) {
        status_->setText(QStringLiteral("Asking Apple…"));
    } else if (!rows.empty()) {
        QString full = QStringLiteral("%1 phrases · Apple autocomplete").arg(rows.size());
        // Uses the width the label has now. When the layout later gives it another one, the resize
        // event caught in eventFilter() runs this again. With 12 rows the choice is between "12
        // phrases · Apple autocomplete" and "12 phrases".
        bool fits = QFontMetricsF(Theme::asCaption()).horizontalAdvance(full) <= status_->width();
        status_->setText(fits ? full : QStringLiteral("%1 phrases").arg(rows.size()));
        status_->setToolTip(QStringLiteral("Apple's own search suggestions for “%1”").arg(q(model_->prefix())).toHtmlEscaped());
    } else {
        status_->setText({});
    }
    popFilter_->setVisible(!rows.empty() && !model_->noPopularity());
    // Found in the order they were created, which is the order of the values below. Any other
    // button put under popFilter_ would upset the match.
    const auto segments = popFilter_->findChildren<Capsule*>();
    const std::int64_t values[] = {0, 5, 20, 40, 60};
    // A click toggles a segment by itself, so the marks are set again from the model. The values
    // differ, so at most one is checked: 20 marks the third, and a value not in the list marks
    // none.
    for (int i = 0; i < segments.size() && i < 5; ++i) segments[i]->setChecked(model_->minPop() == values[i]);
}

std::string DiscoverView::resultsShape() const {
    // What the results are built from; a tick or a filter change keeps it.
    const double boardWidth = UiContext::of(this).boardWidth;
    // For example "ph|900.000000|10|pop". Two equal shapes mean the same prefix, width, row count
    // and popularity state, so new figures in the same number of rows are redrawn in place, while
    // popularity becoming available forces a rebuild that adds the chart.
    return model_->prefix() + "|" + std::to_string(boardWidth) + "|" + std::to_string(model_->rows().size()) + "|" +
           (model_->noPopularity() ? "nopop" : "pop");
}

// The one way from a model change to the screen. The controls come first in each case; then the
// content is kept if it is the same results in the same shape, and replaced otherwise. States
// other than results are built anew each time.
void DiscoverView::refresh() {
    if (focusOnly_) return refreshControls();
    refreshControls();
    // The results on show are redrawn in place, so their scroll position stays.
    if (content_ == "results" && table_ && nextContent() == "results" && resultsShape() == builtShape_) {
        table_->refresh();
        if (chart_) chart_->setPlotHeight(chart_->plotHeight());
        trackBar_->setVisible(!model_->rows().empty());
        trackBar_->refresh();
        return;
    }
    // Both are recorded before building, so the next resize or refresh compares against what is
    // now being put up.
    builtFor_ = UiContext::of(this).boardWidth;
    builtShape_ = resultsShape();
    // A rebuild keeps the keyboard focus on the phrase whose box had it.
    const std::optional<std::string> focusedTerm = table_ ? table_->focusedTerm() : std::nullopt;
    retireContent(contentWidget_);
    contentWidget_ = buildContent();
    contentLayout_->addWidget(contentWidget_);
    orderStops();
    if (focusedTerm) {
        // Shown now rather than on the next turn of the loop, so it can take the focus.
        contentWidget_->show();
        // The new content may have no table, for instance when the text was cut to one letter;
        // then the focus is not restored.
        if (table_) table_->focusTerm(*focusedTerm);
    }
    trackBar_->setVisible(!model_->rows().empty());
    // Comes after the visibility and on both paths, since the bar does not follow the model by
    // itself and would keep an old count.
    trackBar_->refresh();
}

namespace {

// The widgets under `root` that Tab can stop on, in the order the chain holds them.
std::vector<QWidget*> tabStops(QWidget* root) {
    std::vector<QWidget*> stops;
    if (!root) return stops;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at
    // root, and widgets outside root are skipped. Hidden widgets are not filtered out.
    for (QWidget* at = root->nextInFocusChain(); at && at != root; at = at->nextInFocusChain())
        if (root->isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus)) stops.push_back(at);
    return stops;
}

}  // namespace

// Content built later would follow the track bar; the phrases come one Tab
// after the field, and the filter, a setting seldom changed, comes last.
void DiscoverView::orderStops() {
    std::vector<QWidget*> order{field_};
    // All stops are gathered before the first setTabOrder(), because that call rearranges the very
    // chain tabStops() walks.
    for (QWidget* root : {contentWidget_, static_cast<QWidget*>(trackBar_), popFilter_})
        for (QWidget* stop : tabStops(root)) order.push_back(stop);
    // Links neighbours in pairs: field, A, B, Track gives field to A, A to B and B to Track. With
    // the field alone there is no pair and nothing changes.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// The order of the tests decides. Too short a text gives "empty" even if rows remain, and a
// failure or a reload shows its own state only when there are no rows; with rows on hand the
// results stay up. "none" is left for a finished request without rows.
QString DiscoverView::nextContent() const {
    const bool none = model_->rows().empty();
    const auto& phase = model_->phase();
    if (!Discover::hasTwoLetters(model_->text())) return "empty";
    if (phase.kind == DiscoverModel::Phase::Kind::Failed && none) return "error";
    if (none && (phase.kind == DiscoverModel::Phase::Kind::Loading || phase.kind == DiscoverModel::Phase::Kind::Idle))
        return "skeleton";
    return none ? "none" : "results";
}

QWidget* DiscoverView::buildContent() {
    const QString next = nextContent();
    // Cleared first, so that after a switch to a state without results refresh() and the key
    // handling don't go on using the old table or chart.
    table_ = nullptr;
    chart_ = nullptr;
    // The comma records the name, then returns the widget built on its right. content_ thus always
    // names the state last built, which refresh() compares with nextContent().
    if (next == "empty") return content_ = next, emptyState();
    if (next == "error") return content_ = next, errorState(model_->phase());
    if (next == "skeleton") {
        content_ = next;
        auto* holder = new QWidget(this);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(22, 0, 22, 0);
        column->addWidget(new DiscoverSkeleton(7, holder));
        column->addStretch(1);
        return holder;
    }
    if (next == "results") return content_ = next, results();
    return content_ = next, noPhrases();
}

QWidget* DiscoverView::emptyState() {
    auto* holder = new QWidget(this);
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(22, 22, 22, 22);
    outer->addStretch(1);
    auto* icon = new BrandIconView(BrandIcon::tabDiscover, 40, BrandIconStyle::color, holder);
    outer->addWidget(icon, 0, Qt::AlignHCenter);
    outer->addSpacing(10);
    outer->addWidget(label(QStringLiteral("Type 2+ letters to see what people search"), Theme::asEmphasis(),
                           &Theme::primary, holder),
                     0, Qt::AlignHCenter);
    outer->addSpacing(10);
    outer->addWidget(label(QStringLiteral("Apple's own autocomplete, with popularity and difficulty"),
                           Theme::asCaption(), &Theme::secondary, holder),
                     0, Qt::AlignHCenter);
    if (!model_->seeds().empty()) {
        outer->addSpacing(14);
        auto* chips = new QHBoxLayout();
        chips->setSpacing(8);
        chips->addStretch(1);
        for (const auto& seed : model_->seeds()) {
            auto* chip = new Capsule(q(seed), false, holder);
            chip->setToolTip(QStringLiteral("Search “%1”").arg(q(seed)).toHtmlEscaped());
            // The seed is copied into the handler, so the chip keeps its text whatever happens to
            // the model's list.
            connect(chip, &QAbstractButton::clicked, this, [this, seed] { model_->chooseSeed(seed); });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        outer->addLayout(chips);
    }
    outer->addStretch(1);
    return holder;
}

// The message is a reference into the phase passed in and is used only while building; the retry
// handler keeps no hold on it.
QWidget* DiscoverView::errorState(const DiscoverModel::Phase& phase) {
    const std::string& message = phase.message;
    bool offline = Discover::isOffline(message);
    auto* holder = new QWidget(this);
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(22, 22, 22, 22);
    outer->addStretch(1);
    auto* card = new Card(12, &Theme::card, holder);
    // The 360 points of text plus the column's margin of 20 on each side. heightForWidth() below
    // relies on the same 360.
    card->setFixedWidth(360 + 2 * 20);
    // The full message stays readable here when the card shows the offline text instead or cuts a
    // long one short. It is escaped so that a "<" in it isn't read as markup.
    card->setToolTip(q(message).toHtmlEscaped());
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    column->addWidget(new SymbolView("exclamationmark.triangle", 22, &Theme::warn, card), 0, Qt::AlignHCenter);
    column->addWidget(label(offline ? QStringLiteral("Couldn't reach the App Store") : QStringLiteral("Discover failed"),
                            semibold(Theme::asBody()), &Theme::primary, card),
                      0, Qt::AlignHCenter);
    QLabel* detail = label(offline ? QStringLiteral("Check your connection. Your tracked keywords are safe.") : q(message),
                           Theme::asCaption(), &Theme::secondary, card);
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignHCenter);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wrapped to the card's 360 points, at most four lines.
    detail->setFixedHeight(std::min(detail->heightForWidth(360), QFontMetrics(Theme::asCaption()).lineSpacing() * 4));
    column->addWidget(detail);
    column->addSpacing(2);
    auto* retry = new AccentButton(QStringLiteral("Retry"), true, card);
    connect(retry, &QPushButton::clicked, this, [this] { model_->retry(); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return holder;
}

QWidget* DiscoverView::noPhrases() {
    auto* holder = new QWidget(this);
    auto* outer = new QVBoxLayout(holder);
    outer->addStretch(1);
    outer->addWidget(new BrandIconView(BrandIcon::emptyFilter, 32, BrandIconStyle::color, holder), 0, Qt::AlignHCenter);
    outer->addSpacing(8);
    outer->addWidget(label(QStringLiteral("No phrases for “%1”").arg(q(model_->prefix())), Theme::asEmphasis(),
                           &Theme::primary, holder),
                     0, Qt::AlignHCenter);
    outer->addSpacing(8);
    outer->addWidget(label(QStringLiteral("Apple suggests nothing that starts this way. Try a shorter prefix."),
                           Theme::asCaption(), &Theme::secondary, holder),
                     0, Qt::AlignHCenter);
    outer->addStretch(1);
    return holder;
}

// Puts the table and chart in a scroll area, side by side on a wide board and stacked otherwise.
// Without popularity the chart is left out, chart_ stays null, and a banner above and a note below
// explain why. The width and row count used here are also in resultsShape(), so a change in either
// leads back to a new build.
QWidget* DiscoverView::results() {
    double boardWidth = UiContext::of(this).boardWidth;
    bool wide = widthClass(boardWidth) == WidthClass::wide;
    std::size_t n = model_->rows().size();

    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useKitScrollBars(scroller);
    auto* inner = new QWidget(scroller);
    inner->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(22, 0, 22, 14);
    column->setSpacing(12);

    if (model_->noPopularity()) {
        auto* banner = new Card(8, &Theme::accent, inner);
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        row->addWidget(new BrandIconView(BrandIcon::adsSignal, 20, BrandIconStyle::color, banner));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        texts->addWidget(label(QStringLiteral("Popularity needs Apple Ads"), semibold(Theme::asBody()), &Theme::primary, banner));
        texts->addWidget(label(QStringLiteral("Read-only · about 1 minute"), Theme::asCaption(), &Theme::secondary, banner));
        row->addLayout(texts);
        row->addStretch(1);
        auto* connectButton = new AccentButton(QStringLiteral("Connect"), true, banner);
        connectButton->setToolTip(
            QStringLiteral("Sign in to your Apple Ads account. Popularity is read from it, nothing is changed."));
        connect(connectButton, &QPushButton::clicked, this, [this] {
            // The callback is optional; without one the button does nothing.
            if (openSignIn_) openSignIn_();
        });
        row->addWidget(connectButton);
        column->addWidget(banner);
    }

    auto* stack = new AdaptiveStack(!wide, 14, inner);
    // Stacked, both take the whole width; side by side, both hang from the top.
    auto add = [&](QWidget* child) {
        stack->addWidget(child);
        // Set after adding, because a layout can align only a widget it already holds. Without
        // AlignTop the shorter of two neighbours would be stretched or centred instead of starting
        // level with the other.
        stack->boxLayout()->setAlignment(child, wide ? Qt::AlignTop : Qt::Alignment());
    };
    table_ = new DiscoverTableView(*model_, stack);
    add(table_);
    if (!model_->noPopularity()) {
        chart_ = new DiscoverChartView(*model_, Discover::chartHeight(wide, boardWidth, n), stack);
        // Only side by side does the chart have a width of its own, leaving the rest to the table;
        // stacked it takes the full width.
        if (wide) chart_->setFixedWidth(static_cast<int>(Discover::chartSide(boardWidth)));
        add(chart_);
    }
    column->addWidget(stack);
    if (model_->noPopularity())
        column->addWidget(label(QStringLiteral("Chart and Min pop. stay hidden until popularity syncs."), Theme::asCaption(),
                                &Theme::secondary, inner));
    column->addStretch(1);
    // Done last, as QScrollArea expects the widget to have its layout when it is handed over. The
    // scroll area owns it from here on.
    scroller->setWidget(inner);
    return scroller;
}
