/*
 * Turns keyword statistics and the state of the popularity sync into summary tiles, and arranges
 * the tiles by board width. The KWTileText functions choose the wording and what is on show
 * without touching a widget; setStats and setInputs call them and hand the results to child
 * widgets built once in the constructors. Fonts and colours go on separately in restyle, which
 * runs again when the appearance changes. Top10Footer paints its own text in the fullest form its
 * current width holds. KeywordTilesRow is given finished tiles and rebuilds its layout only when a
 * new width calls for another arrangement.
 */
#include "boards/keywords/widgets/KeywordTiles.h"

#include <cmath>

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "boards/keywords/widgets/KeywordsLook.h"
#include "boards/keywords/widgets/KeywordsMotion.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/DeltaLabel.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/Theme.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

using KeywordsLook::ink;
using KeywordsLook::metricFont;
using KeywordsLook::elidedLabel;
using KeywordsLook::plainLabel;

// Both gaps are used in measuring and in painting the footer, so the two stay in step only while
// they share these values.
constexpr double kFooterGap = 8;
constexpr double kWeekGap = 3;

// Whether a tile's count rolls to its new value: only on a tile that was on
// show at the last change too, so the first figures are simply there.
bool rolls(const QWidget* tile, bool& seen) {
    // Reads `seen` before the next line overwrites it. A change that arrives while the tile is
    // hidden clears the flag, so the first change after it is shown again does not roll either.
    const bool roll = seen && tile->isVisible() && UiContext::of(tile).animates();
    seen = tile->isVisible();
    return roll;
}

}  // namespace

namespace KWTileText {

// The zero check avoids dividing by zero on an empty list, and the casts avoid integer division: 3
// of 12 gives 0.25, not 0.
double share(const KWStats& stats) {
    return stats.tracked == 0 ? 0.0 : static_cast<double>(stats.top10) / static_cast<double>(stats.tracked);
}

// No figure from a week ago gives nullopt, which callers keep apart from a change of 0: nullopt
// hides the delta, 0 is still drawn. With 12 now and 9 then the result is 3.
std::optional<std::int64_t> weekChange(const KWStats& stats) {
    if (!stats.top10WeekAgo) return std::nullopt;
    return stats.top10 - *stats.top10WeekAgo;
}

QString top10Help(const KWStats& stats) {
    auto change = weekChange(stats);
    if (!change) return {};
    // QString::number writes the minus itself, so only a gain needs a sign added: 3 reads "+3", -2
    // reads "-2" and 0 stays "0".
    return (*change >= 1 ? QStringLiteral("+") : QString()) + QString::number(*change) +
           QStringLiteral(" in the top 10 this week");
}

QString top10Label(const KWStats& stats) {
    // The three values go in through one arg call, so they are substituted in a single pass. They
    // are plain digits, without the locale's grouping that count() applies.
    return QStringLiteral("Top 10: %1 of %2 keywords, %3 at number 1")
        .arg(QString::number(stats.top10), QString::number(stats.tracked), QString::number(stats.top1));
}

// Groups digits by the default locale, so 12345 reads "12,345" in US English. The cast picks one
// toString overload on platforms where int64_t is not long long.
QString count(std::int64_t value) { return QLocale().toString(static_cast<qlonglong>(value)); }

QString atOne(const KWStats& stats) { return count(stats.top1) + QStringLiteral(" at #1"); }

// Chooses between two exclusive forms, a count with a status line or "Not connected". Fields left
// unset keep their defaults, and setInputs hides the pieces whose text is empty or whose flag is
// false.
PopularityForm popularity(const PopularityInputs& in) {
    PopularityForm form;
    bool syncing = in.resolving || in.previewResolving || in.progress.has_value();
    form.label = in.connected ? QStringLiteral("Popularity: %1 synced").arg(in.stats.synced)
                              : QStringLiteral("Popularity: Apple Ads not connected");
    // Figures already synced stay on show after the connection is gone: disconnected with 5 synced
    // still counts, disconnected with 0 falls through to the form below.
    if (in.connected || in.stats.synced != 0) {
        form.counted = true;
        if (syncing) {
            form.status = in.progress ? q(*in.progress) : QStringLiteral("Syncing\u2026");
            form.statusAccent = true;
        } else if (!in.connected && in.bannerDismissed && in.boardWidth < 800) {
            // On a narrow board the link takes the place of the date, so it needs no dot before
            // it. At 799 the line is just the link; at 800 it is the date, a dot and the link.
            form.link = QStringLiteral("not connected");
        } else {
            // A month that yields no label shows a dash, so the status never ends at "as of ".
            auto day = KWDay::shortLabel(in.popularityMonth);
            form.status = QStringLiteral("as of ") + (day ? q(*day) : QStringLiteral("\u2013"));
            if (in.connected) {
                form.refresh = true;
            } else if (in.bannerDismissed) {
                form.link = QStringLiteral("not connected");
                form.linkAfterDot = true;
            }
        }
        return form;
    }
    // Reached only when disconnected with nothing synced, and a running sync does not alter this
    // form. The link is offered once the banner has been dismissed; until then the line says what
    // is awaited.
    form.notConnected = true;
    if (in.bannerDismissed)
        form.link = QStringLiteral("Show Apple Ads sign-in");
    else
        form.status = QStringLiteral("Waiting for Apple Ads");
    return form;
}

}  // namespace KWTileText

KWTileFrame::KWTileFrame(QWidget* parent) : QWidget(parent) {}

void KWTileFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    paintTileBackground(painter, QRectF(rect()), 12, theme.card, theme);
}

Top10Footer::Top10Footer(QWidget* parent) : QWidget(parent) {
    // Ignored makes the layout disregard the hinted width, so a long line cannot widen the tile;
    // form() then adapts the text to the width received.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void Top10Footer::setStats(const KWStats& stats) {
    stats_ = stats;
    QString help = KWTileText::top10Help(stats);
    setToolTip(help);
    // New figures can change the form and with it the height, so the layout has to ask for the
    // hint again; update() alone would only repaint.
    updateGeometry();
    update();
}

// Must add up the same pieces that paintEvent draws. With a count text of 40, a delta of 20 and
// "this week" of 45, the line needs 40 + 8 + 20 = 68, or 68 + 3 + 45 = 116 with the week.
double Top10Footer::lineWidth(bool week) const {
    QFontMetricsF micro(Theme::asMicro());
    double width = micro.horizontalAdvance(KWTileText::atOne(stats_));
    if (auto change = KWTileText::weekChange(stats_)) {
        width += kFooterGap + deltaLabelSize(*change, true, Theme::asMicro()).width();
        if (week) width += kWeekGap + micro.horizontalAdvance(QStringLiteral("this week"));
    }
    return width;
}

// Tries the fullest form first. With needs of 116 and 68, a width of 120 keeps the week, 100 drops
// it and 60 stacks the lines.
Top10Footer::Form Top10Footer::form() const {
    if (lineWidth(true) <= width()) return Form::withWeek;
    if (lineWidth(false) <= width()) return Form::withoutWeek;
    return Form::stacked;
}

QSize Top10Footer::sizeHint() const {
    int line = QFontMetrics(Theme::asMicro()).height();
    // The width asked for is that of the full line, rounded up so no fraction is lost, while the
    // height follows the form at the present width. The 2 between stacked lines matches the offset
    // in paintEvent.
    return QSize(static_cast<int>(std::ceil(lineWidth(true))), form() == Form::stacked ? 2 * line + 2 : line);
}

// A minimum width of 0 lets the footer shrink until it stacks, while its height is still held.
QSize Top10Footer::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void Top10Footer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QFont micro = Theme::asMicro();
    QFontMetricsF metrics(micro);
    auto change = KWTileText::weekChange(stats_);
    double line = metrics.height();
    Form shape = form();
    // x and y mark where the count text starts. They stay at the origin without a weekly change;
    // otherwise the delta comes first and moves them on.
    double x = 0;
    double y = 0;
    if (change) {
        QSizeF delta = deltaLabelSize(*change, true, micro);
        paintDeltaLabel(painter, QRectF(0, 0, delta.width(), line), *change, true, micro, theme);
        x = delta.width();
        if (shape == Form::withWeek) {
            QString week = QStringLiteral("this week");
            painter.setFont(micro);
            painter.setPen(*change > 0 ? theme.goodText : *change < 0 ? theme.badText : theme.secondary);
            painter.drawText(QRectF(x + kWeekGap, 0, metrics.horizontalAdvance(week), line), Qt::AlignVCenter, week);
            x += kWeekGap + metrics.horizontalAdvance(week);
        }
        if (shape == Form::stacked) {
            x = 0;
            y = line + 2;
        } else {
            x += kFooterGap;
        }
    }
    painter.setFont(micro);
    painter.setPen(theme.secondary);
    // The extra pixel leaves slack beyond the measured advance, as text is clipped to its
    // rectangle.
    painter.drawText(QRectF(x, y, metrics.horizontalAdvance(KWTileText::atOne(stats_)) + 1, line), Qt::AlignVCenter,
                     KWTileText::atOne(stats_));
}

Top10Tile::Top10Tile(QWidget* parent) : KWTileFrame(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    ring_ = new ShareRing(0, 34, this);
    row->addWidget(ring_, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    caption_ = plainLabel(this);
    caption_->setText(QStringLiteral("Top 10"));
    lines->addWidget(caption_);
    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(4);
    count_ = plainLabel(this);
    roll_ = new RollingCount(count_, motionMillis(Theme::motion.smooth.response), this);
    of_ = plainLabel(this);
    countRow->addWidget(count_, 0, Qt::AlignBaseline);
    countRow->addWidget(of_, 0, Qt::AlignBaseline);
    countRow->addStretch(1);
    lines->addLayout(countRow);
    footer_ = new Top10Footer(this);
    lines->addWidget(footer_);
    // The stretch gives the lines all the width the ring leaves over.
    row->addLayout(lines, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    restyle();
    // Fills the labels before any real figures arrive. The tile is not visible yet, so rolls()
    // returns false and the count does not animate.
    setStats({});
}

void Top10Tile::setStats(const KWStats& stats) {
    ring_->setFraction(KWTileText::share(stats));
    // rolls() also updates seen_, so it must be called once per change; a second call would
    // already see the new state.
    roll_->setValue(stats.top10, rolls(this, seen_));
    of_->setText(QStringLiteral("of ") + KWTileText::count(stats.tracked));
    footer_->setStats(stats);
    setAccessibleName(KWTileText::top10Label(stats));
}

void Top10Tile::changeEvent(QEvent* event) {
    KWTileFrame::changeEvent(event);
    // The labels keep the fonts and colours last given to them, so they need inking again, whereas
    // the background and the footer read the theme each time they paint.
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void Top10Tile::restyle() {
    const Theme& theme = Theme::of(this);
    ink(caption_, theme.secondary, Theme::asCaption());
    ink(count_, theme.primary, metricFont());
    ink(of_, theme.secondary, Theme::asCaption());
}

PopularityTile::PopularityTile(QWidget* parent) : KWTileFrame(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* iconBox = new QWidget(this);
    // The box has the ring's size of 34, so the text starts at the same inset in both tiles. The
    // icon of 26 is centred in it by (34 - 26) / 2 = 4.
    iconBox->setFixedSize(34, 34);
    icon_ = new BrandIconView(BrandIcon::popGauge, 26, BrandIconStyle::templateStyle, iconBox);
    icon_->move(4, 4);
    row->addWidget(iconBox, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    caption_ = elidedLabel(this);
    caption_->setText(QStringLiteral("Popularity"));
    lines->addWidget(caption_);
    countRow_ = new QWidget(this);
    auto* countLine = new QHBoxLayout(countRow_);
    countLine->setContentsMargins(0, 0, 0, 0);
    countLine->setSpacing(4);
    count_ = plainLabel(countRow_);
    roll_ = new RollingCount(count_, motionMillis(Theme::motion.smooth.response), this);
    synced_ = elidedLabel(countRow_);
    synced_->setText(QStringLiteral("synced"));
    countLine->addWidget(count_, 0, Qt::AlignBaseline);
    countLine->addWidget(synced_, 0, Qt::AlignBaseline);
    countLine->addStretch(1);
    lines->addWidget(countRow_);
    notConnected_ = elidedLabel(this);
    notConnected_->setText(QStringLiteral("Not connected"));
    lines->addWidget(notConnected_);
    auto* status = new QHBoxLayout;
    status->setSpacing(4);
    status_ = elidedLabel(this);
    dot_ = plainLabel(this);
    dot_->setText(QStringLiteral("\u00B7"));
    refresh_ = KeywordsLook::link(QStringLiteral("Refresh"), this);
    refresh_->setToolTip(QStringLiteral("Fetch popularity older than a day. Alt-click fetches every keyword again."));
    refresh_->setAccessibleName(QStringLiteral("Refresh popularity"));
    linkDot_ = plainLabel(this);
    linkDot_->setText(QStringLiteral("\u00B7"));
    link_ = KeywordsLook::link(QString(), this);
    link_->setToolTip(QStringLiteral("Show the Apple Ads sign-in banner"));
    link_->setAccessibleName(QStringLiteral("Show the Apple Ads sign-in"));
    // This is the order along the status line. Every piece exists from the start and setInputs
    // only shows or hides it, which lets the line change form without a rebuild.
    for (QWidget* piece : std::initializer_list<QWidget*>{status_, dot_, refresh_, linkDot_, link_})
        status->addWidget(piece);
    status->addStretch(1);
    lines->addLayout(status);
    row->addLayout(lines, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The keyboard is asked for its state at the click, because the clicked signal carries no
    // modifiers.
    connect(refresh_, &QPushButton::clicked, this,
            [this] { clickRefresh(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier); });
    connect(link_, &QPushButton::clicked, this, &PopularityTile::signInRequested);
    setInputs({});
}

void PopularityTile::clickRefresh(bool alt) {
    // While resolving, the form hides the button anyway; this check also stops a call that does
    // not come from a click.
    if (inputs_.resolving) return;
    emit refreshRequested(alt);
}

void PopularityTile::setInputs(const PopularityInputs& inputs) {
    // The inputs and the form are stored first because restyle(), called at the end, reads the
    // connection from one and the status accent from the other.
    inputs_ = inputs;
    form_ = KWTileText::popularity(inputs);
    roll_->setValue(inputs.stats.synced, rolls(this, seen_));
    countRow_->setVisible(form_.counted);
    notConnected_->setVisible(form_.notConnected);
    status_->setText(form_.status);
    status_->setVisible(!form_.status.isEmpty());
    dot_->setVisible(form_.refresh);
    refresh_->setVisible(form_.refresh);
    linkDot_->setVisible(form_.linkAfterDot);
    link_->setText(form_.link);
    link_->setVisible(!form_.link.isEmpty());
    icon_->setIcon(inputs.connected ? BrandIcon::popGauge : BrandIcon::popGaugeDashed);
    setAccessibleName(form_.label);
    restyle();
}

void PopularityTile::changeEvent(QEvent* event) {
    KWTileFrame::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void PopularityTile::restyle() {
    const Theme& theme = Theme::of(this);
    icon_->setTemplateInk(inputs_.connected ? theme.accent : theme.secondary);
    ink(caption_, theme.secondary, Theme::asCaption());
    ink(count_, theme.primary, metricFont());
    ink(synced_, theme.secondary, Theme::asCaption());
    ink(notConnected_, theme.primary, Theme::asEmphasis());
    ink(status_, form_.statusAccent ? theme.accentText : theme.secondary, Theme::asMicro());
    ink(dot_, theme.secondary, Theme::asMicro());
    ink(linkDot_, theme.secondary, Theme::asMicro());
}

KeywordTilesRow::KeywordTilesRow(QWidget* top10, QWidget* popularity, QWidget* rating, QWidget* parent)
    : QWidget(parent), top10_(top10), popularity_(popularity), rating_(rating) {
    // Reparenting makes the row the owner of the tiles, so they outlive each layout that arrange()
    // discards.
    for (QWidget* tile : {top10_, popularity_, rating_}) tile->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setBoardWidth(UiContext::of(this).boardWidth);
}

void KeywordTilesRow::setBoardWidth(double width) {
    bool stacked = width < 600;
    WidthClass wc = widthClass(width);
    width_ = width;
    // Without a layout the first call always arranges. Later, 500 to 550 stays stacked and
    // returns, whatever the width class; 599 to 600 rearranges. Side by side, only a new width
    // class does.
    if (layout() && stacked == stacked_ && (stacked || wc_ == wc)) return;
    stacked_ = stacked;
    wc_ = wc;
    arrange();
}

void KeywordTilesRow::arrange() {
    // A widget holds one layout at a time, so the old one must go before the new one is
    // constructed on the row.
    delete layout();  // the tiles stay children of the row
    if (stacked_) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(top10_);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(12);
        pair->addWidget(popularity_, 1, Qt::AlignTop);
        pair->addWidget(rating_, 1, Qt::AlignTop);
        column->addLayout(pair);
        // The pair shares the width it is given, however narrow; what does
        // not fit in a tile is cut there rather than widening the board.
        popularity_->setMinimumWidth(1);
        rating_->setMinimumWidth(1);
        return;
    }
    // Clears the minimum of 1 left by the stacked form. At 0 no explicit minimum is set, and the
    // tiles' own minimum size hints count again.
    popularity_->setMinimumWidth(0);
    rating_->setMinimumWidth(0);
    auto* grid = new TileGridLayout(190, 12, this);
    grid->setContentsMargins(0, 0, 0, 0);
    // wc_ always holds a value here, as setBoardWidth assigns it before calling arrange().
    grid->setSingleRow(*wc_ == WidthClass::wide);
    for (QWidget* tile : {top10_, popularity_, rating_}) grid->addWidget(tile);
}
