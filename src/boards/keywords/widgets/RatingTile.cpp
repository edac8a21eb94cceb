/*
 * Turns a rating's load state into the text of a tile, and lists ratings by country in a popover.
 * The tile's path is setState() to RatingText::tile(), whose form is kept in form_ and decides
 * which widgets show and whether press() may open the popover. The popover asks the runner for
 * stored or live ratings in load(), fills its table in show() and derives the visibility of its
 * parts in sync(). Replies are matched against generation_, so a late answer to an older request
 * changes nothing.
 */
#include "boards/keywords/widgets/RatingTile.h"

#include <cmath>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "boards/keywords/widgets/KeywordsLook.h"
#include "feeds/FeedRunner.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/DeltaLabel.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/KeywordCells.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UserMessage.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
const QString kDash = QStringLiteral("\u2013");

using KeywordsLook::ink;
using KeywordsLook::metricFont;
using KeywordsLook::plainLabel;

QString grouped(std::int64_t value) { return QLocale().toString(static_cast<qlonglong>(value)); }

}  // namespace

namespace RatingText {

QString stars(std::optional<double> value) { return value ? QLocale::c().toString(*value, 'f', 2) : kDash; }

// The test is written as a negated comparison so that NaN is dropped along with small changes. The
// threshold applies before rounding: 0.0099 gives nothing, although it would print as 0.01. Only
// the plus is added by hand, since a negative number brings its own sign.
std::optional<QString> starsChange(std::optional<double> value) {
    if (!value || !(std::abs(*value) >= 0.01)) return std::nullopt;
    return (*value > 0 ? QStringLiteral("+") : QString()) + QLocale::c().toString(*value, 'f', 2);
}

QString country(const std::string& cc) { return q(flag(cc)) + QStringLiteral(" ") + q(cc).toUpper(); }

// A missing total or average shows as a dash, but a missing weekly count reads as 0. Counts are
// grouped by the default locale, while the average keeps its full stop.
QString summary(const RatingsFeed& feed) {
    return (feed.total ? grouped(*feed.total) : kDash) + QStringLiteral(" ratings \u00B7 ") + stars(feed.avg) +
           QStringLiteral(" stars \u00B7 ") + grouped(feed.total7d.value_or(0)) + QStringLiteral(" new this week");
}

// Loading and failed return early, so the code after the switch may rely on a loaded state. A
// loaded state still has three outcomes: no ratings, an average with its count, or a count whose
// average is missing.
RatingTileForm tile(const RatingLoad& state) {
    RatingTileForm form;
    form.kind = state.kind;
    switch (state.kind) {
    case RatingLoad::Kind::loading:
        form.second = QStringLiteral("Loading\u2026");
        form.label = QStringLiteral("Rating loading");
        return form;
    case RatingLoad::Kind::failed:
        form.first = kDash;
        form.second = QStringLiteral("Rating unavailable");
        form.label = QStringLiteral("Rating unavailable");
        form.help = q(state.message);
        return form;
    case RatingLoad::Kind::loaded: break;
    }
    form.help = QStringLiteral("Stars and ratings in every country");
    const std::optional<CountryRating>& row = state.rating;
    // An unknown count is not equal to 0, so a row without a count passes this test and can still
    // show its average, with a dash in front of "ratings". No row at all and a count of exactly 0
    // both end here.
    if (!row || row->count == std::optional<std::int64_t>(0)) {
        form.first = kDash;
        form.second = QStringLiteral("No ratings yet");
        form.label = QStringLiteral("No ratings yet");
        return form;
    }
    QString count = row->count ? grouped(*row->count) : kDash;
    if (row->avg) {
        // The visible average follows the default locale, for example "4,57" where the comma is
        // the decimal sign; the spoken label below uses the C locale.
        form.first = QLocale().toString(*row->avg, 'f', 2);
        form.stars = *row->avg;
        // A change of 0 leaves the delta empty, which makes setState() hide the delta label
        // instead of showing a zero.
        if (row->count7d && *row->count7d != 0) form.delta = *row->count7d;
        form.second = count + QStringLiteral(" ratings");
        form.label = QStringLiteral("Rating %1 stars, %2 ratings")
                         .arg(QLocale::c().toString(*row->avg, 'f', 2), QString::number(row->count.value_or(0)));
        return form;
    }
    // Reached when the average is missing and the count is either unknown or not 0. Leaving
    // form.stars empty hides the star row and makes restyle() draw the dash in the secondary
    // colour.
    form.first = kDash;
    form.second = count + QStringLiteral(" ratings \u00B7 average unavailable");
    form.label = QStringLiteral("Rating average unavailable");
    return form;
}

}  // namespace RatingText

// The runner is held by reference and must outlive the popover. The child widgets have to exist
// before the preview is shown or a load starts, because both end up in sync(), which touches them.
RatingsPopover::RatingsPopover(std::string appId, FeedRunner& runner, std::optional<RatingsFeed> preview,
                               QWidget* parent)
    : QWidget(parent), appId_(std::move(appId)), runner_(runner) {
    setFixedSize(520, 420);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    title_ = plainLabel(this);
    header->addWidget(title_, 1);
    small_ = new Spinner(12, this);
    header->addWidget(small_);
    check_ = new ActionButton(QStringLiteral("Check all countries"), ActionButton::Look::plain, true, this);
    header->addWidget(check_);
    column->addLayout(header);
    waiting_ = new Spinner(24, this);
    waiting_->setMinimumHeight(120);
    column->addWidget(waiting_);
    message_ = plainLabel(this);
    message_->setWordWrap(true);
    column->addWidget(message_);
    summary_ = plainLabel(this);
    column->addWidget(summary_);
    table_ = new QTableWidget(0, 7, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("Country"), QStringLiteral("Stars"), QStringLiteral("Ratings"),
                                       QStringLiteral("7d"), QStringLiteral("30d"), QStringLiteral("Stars 30d"),
                                       QStringLiteral("As of")});
    // Six widths for seven columns: the last one, "As of", takes whatever width remains.
    const int widths[] = {64, 50, 60, 45, 45, 65};
    for (int i = 0; i < 6; ++i) table_->setColumnWidth(i, widths[i]);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    useKitScrollBars(table_);
    FocusRing::oneTabStop(table_);
    FocusRing::currentRow(table_);
    // The stretch of 100 against 1 gives the table nearly all the spare height. While the table is
    // hidden, the plain stretch below takes that space and keeps the header and messages at the
    // top.
    column->addWidget(table_, 100);
    column->addStretch(1);
    for (QLabel* line : {title_, message_, summary_}) line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(check_, &QPushButton::clicked, this, [this] { load(true); });
    restyle();
    if (preview)
        show(*preview);
    else
        load(false);
    sync();
}

QString RatingsPopover::failure() const { return q(failure_); }

// Starts a request and makes it the current one. If a second call comes while the first is
// running, generation_ goes from 1 to 2; the first reply still carries 1 and is dropped, and busy_
// stays true until the second one answers. An earlier failure message stays on show until a reply
// succeeds or replaces it.
void RatingsPopover::load(bool live) {
    busy_ = true;
    std::uint64_t generation = ++generation_;
    sync();
    Engine::Command command{"ratings", appId_};
    if (!live) command.push_back("--stored");
    Feed::deliver(
        runner_.run<RatingsFeed>(std::move(command), "kw_engine.py"), this,
        [this, generation](RatingsFeed feed) {
            if (generation != generation_) return;  // a newer request owns the popover
            // busy_ and failure_ are settled before show(), because the sync() at its end draws
            // the spinners, the button and the message from them.
            busy_ = false;
            failure_.clear();
            show(feed);
            // Emitted after a failure as well, so it marks the end of the current request and not
            // its success; failure() tells the two apart. Superseded requests emit nothing.
            emit loaded();
        },
        [this, generation](std::exception_ptr error) {
            if (generation != generation_) return;
            busy_ = false;
            // What was listed stays listed; the message says the refresh failed.
            failure_ = UserMessage::plain(error);
            sync();
            emit loaded();
        });
}

// Replaces the listing with this feed and keeps a copy for sync(). A feed without a country list
// counts as an empty one and leaves zero rows. The table owns the items and cell widgets given to
// it, and setting a cell again deletes what it held.
void RatingsPopover::show(const RatingsFeed& feed) {
    feed_ = feed;
    const Theme& theme = Theme::of(this);
    const std::vector<CountryRating> none;
    const std::vector<CountryRating>& rows = feed.countries ? *feed.countries : none;
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const CountryRating& row = rows[static_cast<std::size_t>(r)];
        auto item = [&](int column, const QString& text, const QColor& colour, const QFont& font) {
            auto* cell = new QTableWidgetItem(text);
            cell->setForeground(colour);
            cell->setFont(font);
            table_->setItem(r, column, cell);
        };
        item(0, RatingText::country(row.cc), theme.primary, Theme::asBody());
        item(1, RatingText::stars(row.avg), row.avg ? theme.primary : theme.secondary, Theme::asBody());
        item(2, valueText(row.count ? std::optional<long long>(*row.count) : std::nullopt),
             row.count ? theme.primary : theme.secondary, Theme::asBody());
        // Carries an absent change through as absent, so that it isn't confused with a change of
        // 0.
        auto delta = [](std::optional<std::int64_t> v) {
            return v ? std::optional<long long>(*v) : std::nullopt;
        };
        table_->setCellWidget(r, 3, new DeltaLabel(delta(row.count7d), true, Theme::asCaption()));
        table_->setCellWidget(r, 4, new DeltaLabel(delta(row.count30d), true, Theme::asCaption()));
        // A change that is absent or below a hundredth leaves the cell blank, so the colour chosen
        // for it doesn't matter. Otherwise 0.03 is drawn as "+0.03" in the good colour and -0.02
        // in the bad one.
        auto change = RatingText::starsChange(row.avg30d);
        item(5, change.value_or(QString()), row.avg30d && *row.avg30d > 0 ? theme.goodText : theme.badText,
             Theme::asBody());
        item(6, row.day ? q(*row.day) : QString(), theme.secondary, Theme::asCaption());
    }
    sync();
}

// Derives the whole look from feed_, busy_ and failure_, so it can be called after any change to
// them. With no feed, a running request shows the large spinner and a failed one just the message.
// With a feed, the table stays visible during a refresh and after its failure.
void RatingsPopover::sync() {
    title_->setText(feed_ && feed_->name ? q(*feed_->name) : QStringLiteral("Ratings"));
    small_->setVisible(busy_);
    check_->setEnabled(!busy_);
    // The large indicator stands only while a request is still under way.
    waiting_->setVisible(!feed_ && busy_);
    summary_->setVisible(feed_.has_value());
    summary_->setText(feed_ ? RatingText::summary(*feed_) : QString());
    table_->setVisible(feed_.has_value());
    message_->setVisible(!failure_.empty());
    message_->setText(q(failure_));
}

void RatingsPopover::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void RatingsPopover::restyle() {
    const Theme& theme = Theme::of(this);
    ink(title_, theme.primary, Theme::asEmphasis());
    ink(summary_, theme.secondary, Theme::asCaption());
    ink(message_, theme.badText, Theme::asCaption());
    QPalette colours = palette();
    // Window fills the popover's own background and Base that of the table; the same colour in
    // both makes the table blend in.
    colours.setColor(QPalette::Window, theme.windowBackground);
    colours.setColor(QPalette::Base, theme.windowBackground);
    colours.setColor(QPalette::Text, theme.primary);
    setPalette(colours);
    setStyleSheetIfNew(table_->horizontalHeader(), KeywordsLook::headerSheet(theme, QStringLiteral("2px 4px")));
    table_->horizontalHeader()->setFont(Theme::asCaption());
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Builds the widgets of all three forms once, and setState() later only shows, hides and fills
// them. The first setState() call has to come last, since it and restyle() use nearly every member
// created here.
RatingTile::RatingTile(std::string cc, QWidget* parent) : KWTileFrame(parent), cc_(std::move(cc)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addStretch(1);  // with the one below: centred in a taller tile
    caption_ = KeywordsLook::elidedLabel(this);
    caption_->setText(q(flag(cc_)) + QStringLiteral(" Rating"));
    lines->addWidget(caption_);

    loading_ = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->setContentsMargins(0, 3, 0, 0);
    loadingColumn->setSpacing(3 + 2);
    loadingColumn->addWidget(new PaintedWidget(
        QSize(64, 16),
        [](QPainter& p, const QRectF& r, const Theme& theme) {
            // The corner radius is half the height, 8 for the 16 pixel block, which rounds the
            // ends fully.
            QPainterPath capsule;
            capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
            p.fillPath(capsule, quaternaryStyle(theme));
        },
        loading_));
    auto* pendingRow = new QHBoxLayout;
    pendingRow->setSpacing(6);
    pendingRow->addWidget(new PaintedWidget(
        QSize(40, 5), [](QPainter& p, const QRectF& r, const Theme& theme) { paintPendingBar(p, r, theme); }, loading_));
    loadingText_ = plainLabel(loading_);
    loadingText_->setText(QStringLiteral("Loading\u2026"));
    pendingRow->addWidget(loadingText_);
    pendingRow->addStretch(1);
    loadingColumn->addLayout(pendingRow);
    lines->addWidget(loading_);

    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(6);
    first_ = plainLabel(this);
    firstRow->addWidget(first_, 0, Qt::AlignBaseline);
    starsView_ = new RatingStars(0, 11, this);
    firstRow->addWidget(starsView_, 0, Qt::AlignVCenter);
    firstRow->addStretch(1);
    lines->addLayout(firstRow);
    auto* secondRow = new QHBoxLayout;
    secondRow->setSpacing(6);
    deltaView_ = new DeltaLabel(std::nullopt, true, Theme::asMicro(), this);
    secondRow->addWidget(deltaView_);
    second_ = KeywordsLook::elidedLabel(this);
    secondRow->addWidget(second_);
    secondRow->addStretch(1);
    lines->addLayout(secondRow);

    failedRow_ = new QWidget(this);
    auto* failed = new QHBoxLayout(failedRow_);
    failed->setContentsMargins(0, 0, 0, 0);
    failed->setSpacing(4);
    unavailable_ = KeywordsLook::elidedLabel(failedRow_);
    unavailable_->setText(QStringLiteral("Rating unavailable"));
    failedDot_ = plainLabel(failedRow_);
    failedDot_->setText(QStringLiteral("\u00B7"));
    retry_ = KeywordsLook::link(QStringLiteral("Retry"), failedRow_);
    retry_->setAccessibleName(QStringLiteral("Retry loading the rating"));
    failed->addWidget(unavailable_);
    failed->addWidget(failedDot_);
    failed->addWidget(retry_);
    failed->addStretch(1);
    lines->addWidget(failedRow_);
    lines->addStretch(1);
    row->addLayout(lines, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(retry_, &QPushButton::clicked, this, &RatingTile::retryRequested);
    setState(RatingLoad::loading());
}

// Applies a state by way of its form. A failed tile keeps the dash in first_ but swaps second_ for
// failedRow_, which has the explanation and the retry link.
void RatingTile::setState(const RatingLoad& state) {
    form_ = RatingText::tile(state);
    bool loading = form_.kind == RatingLoad::Kind::loading;
    bool failed = form_.kind == RatingLoad::Kind::failed;
    loading_->setVisible(loading);
    first_->setVisible(!loading);
    first_->setText(form_.first);
    starsView_->setVisible(form_.stars.has_value());
    // The member is declared as a plain QWidget, so this cast, like the one for deltaView_, is
    // valid only as long as the constructor creates exactly that type.
    if (form_.stars) static_cast<RatingStars*>(starsView_)->setValue(*form_.stars);
    deltaView_->setVisible(form_.delta.has_value());
    if (form_.delta) static_cast<DeltaLabel*>(deltaView_)->setDelta(*form_.delta);
    second_->setVisible(!loading && !failed);
    second_->setText(form_.second);
    failedRow_->setVisible(failed);
    setToolTip(form_.help);
    setAccessibleName(form_.label);
    // The hand matches the condition in press(). "No ratings yet" is also a loaded state, so that
    // tile can be clicked too.
    setCursor(form_.kind == RatingLoad::Kind::loaded ? Qt::PointingHandCursor : Qt::ArrowCursor);
    restyle();
}

// The tile does not own the runner. It must stay alive while the tile can be pressed and while a
// popover is open, because the popover keeps a reference to it.
void RatingTile::setPopoverSource(std::string appId, FeedRunner* runner) {
    appId_ = std::move(appId);
    runner_ = runner;
}

// Ignored unless the tile is loaded and no popover is open. Without a runner, popoverShown(true)
// is emitted with nothing to hide later, so no false follows it.
void RatingTile::press() {
    if (form_.kind != RatingLoad::Kind::loaded || popover_) return;
    if (runner_) {
        popover_ = new RatingsPopover(appId_, *runner_, std::nullopt, this);
        // The popover is created as a child of the tile; this flag makes it a window of its own.
        // It must be set before move(), which then takes screen coordinates, and before showing,
        // since changing the flags hides a widget.
        popover_->setWindowFlags(Qt::Popup);
        popover_->setAttribute(Qt::WA_DeleteOnClose);
        popover_->installEventFilter(this);
        // Centres the popover under the tile. With a tile 200 wide and a popover 520 wide the
        // offset is (200 - 520) / 2 = -160, so it sticks out 160 on either side.
        popover_->move(mapToGlobal(QPoint((width() - popover_->width()) / 2, height())));
        // The qualified name is needed because RatingsPopover has a private show() taking a feed,
        // which hides the one from QWidget.
        popover_->QWidget::show();
    }
    emit popoverShown(true);
}

bool RatingTile::eventFilter(QObject* watched, QEvent* event) {
    // Hiding ends the popover's life, and the next press builds a new one that loads again.
    // Deletion is deferred because the popover is still handling this very event. Clearing
    // popover_ before the signal lets a receiver see the tile as closed already.
    if (watched == popover_ && event->type() == QEvent::Hide) {
        popover_->removeEventFilter(this);
        popover_->deleteLater();
        popover_ = nullptr;
        emit popoverShown(false);
    }
    return KWTileFrame::eventFilter(watched, event);
}

void RatingTile::mouseReleaseEvent(QMouseEvent* event) {
    // Checking the position lets the user cancel a click by dragging off the tile before letting
    // go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) press();
    KWTileFrame::mouseReleaseEvent(event);
}

void RatingTile::changeEvent(QEvent* event) {
    KWTileFrame::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

// Also called from setState(), because the colour of first_ depends on the form: primary for a
// real average, secondary for a dash.
void RatingTile::restyle() {
    const Theme& theme = Theme::of(this);
    ink(caption_, theme.secondary, Theme::asCaption());
    ink(loadingText_, theme.secondary, Theme::asMicro());
    bool number = form_.stars.has_value();
    ink(first_, number ? theme.primary : theme.secondary, metricFont());
    ink(second_, theme.secondary, Theme::asMicro());
    ink(unavailable_, theme.secondary, Theme::asMicro());
    ink(failedDot_, theme.secondary, Theme::asMicro());
}
