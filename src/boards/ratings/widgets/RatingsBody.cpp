/*
 * Shows our app's ratings beside those of rival apps: three painted tiles, a sort control with a
 * legend, and a table with our line on top. The content is never patched in place: new rows,
 * another sort order, a new width class or arriving icons each throw it away and build it again
 * from the stored members. Without a row of our own an empty state takes its place. Icons are
 * requested when the board is first shown with our row present, and their arrival triggers one
 * more rebuild. The tile painters hold copies of their values, so painting does not reach back
 * into the rows.
 */
#include "boards/ratings/widgets/RatingsBody.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "boards/ratings/widgets/RatingsCharts.h"
#include "boards/ratings/widgets/RatingsTable.h"
#include "boards/watch/widgets/WatchPieces.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/TableCard.h"
#include "ui/kit/Theme.h"

namespace {

// Ascent plus descent, without leading. Tile heights and tile painters both measure with it, so
// they must keep using the same fonts to agree.
double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }


// The tile frame: the card, the title and the country label; returns the content's rect.
QRectF paintCard(QPainter& p, const QRectF& r, const QString& title, const QString& place, const Theme& theme) {
    paintTileBackground(p, r, 12, theme.card, theme);
    const QFont titleFont = weighted(Theme::asCaption(), QFont::DemiBold);
    const QRectF header(r.left() + 12, r.top() + 12, r.width() - 24, lineHeight(titleFont));
    // The country label gets its full width first, with 1 added against rounding; the title is cut
    // with an ellipsis to fit what is left.
    const double placeWidth = QFontMetricsF(Theme::asMicro()).horizontalAdvance(place) + 1;
    p.setFont(titleFont);
    p.setPen(theme.primary);
    p.drawText(header.adjusted(0, 0, -placeWidth - 4, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(title, Qt::ElideRight, header.width() - placeWidth - 4));
    p.setFont(Theme::asMicro());
    p.setPen(theme.secondary);
    p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, place);
    // The content starts 8 below the header and ends 12 above the card's bottom edge.
    return QRectF(r.left() + 12, header.bottom() + 8, r.width() - 24, r.bottom() - 12 - header.bottom() - 8);
}

// The distance from a card's top to its content: padding, title line and gap. It repeats the sums
// in paintCard because tile heights are needed before any rectangle exists, so a change to one
// must be made in both.
double cardTop() { return 12 + lineHeight(weighted(Theme::asCaption(), QFont::DemiBold)) + 8; }

// Text with its baseline at `baseline`; returns its width.
double drawAt(QPainter& p, double x, double baseline, const QString& text, const QFont& font, const QColor& color) {
    p.setFont(font);
    p.setPen(color);
    // Drawing at a point puts the baseline there, which lets texts of different sizes share one
    // line. The returned advance tells the caller where the next piece can start.
    p.drawText(QPointF(x, baseline), text);
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The rank label, right-aligned on the baseline.
void drawRank(QPainter& p, double right, double baseline, const QString& text, const Theme& theme) {
    // Text drawn at a point has no alignment, so the width is measured and taken off the right
    // edge.
    const double w = QFontMetricsF(Theme::asMicro()).horizontalAdvance(text);
    drawAt(p, right - w, baseline, text, Theme::asMicro(), theme.secondary);
}

// The extra 14 is 7 on each side and the extra 2 is 1 above and below; paintChip starts its text
// at those same offsets.
QSizeF chipSize(const RatingsRules::GainChip& chip) {
    const double w = QFontMetricsF(weighted(Theme::asMicro(), QFont::DemiBold)).horizontalAdvance(chip.count) +
                     QFontMetricsF(Theme::asMicro()).horizontalAdvance(" " + chip.period);
    return {w + 14, lineHeight(Theme::asMicro()) + 2};
}

// A gain capsule: green up, red down, plain for 0 or none.
double paintChip(QPainter& p, const QPointF& at, std::optional<std::int64_t> value, int days, const Theme& theme) {
    const RatingsRules::GainChip chip = RatingsRules::gainChip(value, days);
    const QSizeF size = chipSize(chip);
    // A missing value is coloured like 0, while the chip's text still comes from the original
    // optional. So 1 is green, -1 is red, and 0 and none are plain.
    const std::int64_t v = value.value_or(0);
    const QColor fill = v >= 1 ? theme.tint(theme.good) : v < 0 ? theme.tint(theme.bad) : theme.card;
    const QColor ink = v >= 1 ? theme.goodText : v < 0 ? theme.badText : theme.secondary;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(at, size), size.height() / 2, size.height() / 2);
    const QFontMetricsF micro(Theme::asMicro());
    const double baseline = at.y() + 1 + micro.ascent();
    const double used = drawAt(p, at.x() + 7, baseline, chip.count, weighted(Theme::asMicro(), QFont::DemiBold), ink);
    drawAt(p, at.x() + 7 + used, baseline, " " + chip.period, Theme::asMicro(), ink);
    // The width lets the caller place the next chip beside this one.
    return size.width();
}

// The legend: 7 d, 30 d and, when it fits, the log scale note.
class Legend : public QWidget {
public:
    explicit Legend(QWidget* parent) : QWidget(parent) {
        // Rounded up, so a fractional line height does not cut the text.
        setFixedHeight(int(std::ceil(lineHeight(Theme::asMicro()))));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // A swatch of 14, a gap of 5, then the label. The painter puts the label at x + 19, the sum of
    // the two.
    static double itemWidth(const QString& label) {
        return 14 + 5 + QFontMetricsF(Theme::asMicro()).horizontalAdvance(label);
    }
    static double fullWidth() { return itemWidth("7 d") + 12 + itemWidth("30 d") + 12 + itemWidth("Ratings (log)"); }
    bool showsLog() const { return width() >= fullWidth(); }
    QSize sizeHint() const override { return {int(std::ceil(fullWidth())), height()}; }
    // Leaves out the log item, so a layout may squeeze the legend below its full width; the note
    // then disappears instead of being clipped.
    QSize minimumSizeHint() const override { return {int(std::ceil(itemWidth("7 d") + 12 + itemWidth("30 d"))), height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        QColor rival = theme.secondary;
        // Scales the colour's own alpha instead of replacing it, so a theme colour that is already
        // translucent gets fainter still.
        rival.setAlphaF(rival.alphaF() * 0.45);
        struct Item {
            QColor color;
            QString label;
        };
        std::vector<Item> items = {{theme.good, "7 d"}, {theme.tint(theme.good), "30 d"}};
        if (showsLog()) items.push_back({rival, "Ratings (log)"});
        double total = 0;
        for (const Item& item : items) total += itemWidth(item.label) + 12;
        // Each item added 12 for a gap, but none follows the last, so 12 comes off and the row
        // ends at the right edge. Items 30 and 40 wide give a total of 94; in a width of 200 the
        // first starts at 118 and the second ends at 200.
        double x = width() - (total - 12);
        const QFontMetricsF micro(Theme::asMicro());
        for (const Item& item : items) {
            p.setPen(Qt::NoPen);
            p.setBrush(item.color);
            p.drawRoundedRect(QRectF(x, height() / 2.0 - 3, 14, 6), 3, 3);
            drawAt(p, x + 19, (height() - micro.height()) / 2 + micro.ascent(), item.label, Theme::asMicro(),
                   theme.secondary);
            x += itemWidth(item.label) + 12;
        }
        // Set while painting, so it follows the current width and is cleared when the log item was
        // not drawn.
        setToolTip(showsLog() ? "Ratings bar uses a log scale" : QString());
    }
};

}  // namespace

SortPicker::SortPicker(RatingsSort sort, std::function<void(RatingsSort)> pick, QWidget* parent)
    : QWidget(parent), sort_(sort), pick_(std::move(pick)) {
    setFixedSize(220, 24);
    setAccessibleName("Sort");
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab and by click, and the segment keys need it.
    setFocusPolicy(Qt::StrongFocus);
}

void SortPicker::keyPressEvent(QKeyEvent* event) {
    const auto& sorts = RatingsRules::kSorts;
    const int at = int(std::find(std::begin(sorts), std::end(sorts), sort_) - std::begin(sorts));
    // A negative step means the key is not for this control and goes to the base class. A step to
    // the segment already chosen is swallowed without calling `pick_`.
    if (const int next = FocusRing::segmentStep(*event, at, 3); next < 0) QWidget::keyPressEvent(event);
    else if (next != at) choose(next);
}

void SortPicker::choose(int segment) {
    // A click at the far right edge can compute to 3: x = 220 over thirds of 73.3. It is dropped
    // here before it can index past the sorts.
    if (segment < 0 || segment > 2) return;
    sort_ = RatingsRules::kSorts[segment];
    update();
    // Must stay the last step: the callback leads to RatingsBody::setSort, whose rebuild retires
    // the content that holds this very picker.
    if (pick_) pick_(sort_);
}

// Each segment is a third of the width, so x = 100 in 220 gives 1.36 and picks segment 1. A click
// on the chosen segment still reaches the callback, and setSort ignores it.
void SortPicker::mousePressEvent(QMouseEvent* event) { choose(int(event->position().x() / (width() / 3.0))); }

void SortPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    // Half a pixel in on each side, so the outline's stroke is not cut at the widget's edge.
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme.cardStroke, 0.5));
    // Dividing by the colour's own alpha takes that alpha out of the factor: at 0.5 the factor is
    // 0.24. The floor of 0.01 keeps a fully transparent colour from dividing by zero.
    p.setBrush(faded(theme.secondary, 0.12 / std::max<double>(0.01, theme.secondary.alphaF())));
    p.drawRoundedRect(all, 6, 6);
    const double segment = all.width() / 3;
    for (int i = 0; i < 3; ++i) {
        const QRectF cell(all.left() + i * segment, all.top(), segment, all.height());
        const bool chosen = RatingsRules::kSorts[i] == sort_;
        if (chosen) {
            p.setPen(QPen(theme.cardStroke, 0.5));
            p.setBrush(theme.dark ? QColor(0x5A5A5E) : QColor(Qt::white));
            p.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 5, 5);
        }
        p.setFont(chosen ? weighted(Theme::asCaption(), QFont::DemiBold) : Theme::asCaption());
        p.setPen(theme.primary);
        p.drawText(cell, Qt::AlignCenter, RatingsRules::sortLabel(RatingsRules::kSorts[i]));
    }
    if (showsFocusRing(this)) paintFocusRing(p, QRectF(rect()), 7, theme);
}

// The first width class comes from the context's board width, as the widget has not been laid out
// yet; after that resizeEvent goes by the real width. Avatars passed in here replace loading
// altogether.
RatingsBody::RatingsBody(std::vector<RivalRow> rows, std::string cc, std::optional<std::vector<RivalAvatar>> avatars,
                         QDate today, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), cc_(std::move(cc)), given_(std::move(avatars)), today_(today),
      wc_(::widthClass(UiContext::of(parent ? parent : this).boardWidth)) {
    // The layout has to exist before rebuild(), which adds the content to it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void RatingsBody::setRows(std::vector<RivalRow> rows) {
    // Sort order, width class and loaded icons stay as they were; only the rows change.
    rows_ = std::move(rows);
    rebuild();
}

void RatingsBody::setSort(RatingsSort sort) {
    // Choosing the current order again causes neither a rebuild nor a signal. When the signal does
    // go out, the new content is already in place.
    if (sort == sort_) return;
    sort_ = sort;
    rebuild();
    emit sortChanged(sort);
}

std::map<std::string, QImage> RatingsBody::icons() const {
    std::map<std::string, QImage> out;
    for (const RivalAvatar& avatar : given_ ? *given_ : loaded_)
        if (avatar.image) out.try_emplace(avatar.id, *avatar.image);
    return out;
}

void RatingsBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const WidthClass wc = ::widthClass(width());
    // Most resizes stay within one class and need only the layout. `wc_` is stored before
    // rebuild() because the tiles and the table read it.
    if (wc == wc_) return;
    wc_ = wc;
    rebuild();
}

void RatingsBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can be shown many times; the flag limits this to one request.
    if (!iconTask_) loadIcons();
}

void RatingsBody::loadIcons() {
    // Once while the board is on screen; new rows from a reload keep the icons.
    const RivalRow* ours = RatingsRules::ours(rows_);
    // Returns before the flag is set, so without a row of ours the next show tries again.
    if (!ours) return;
    // Set before the request starts, so being hidden and shown while it runs does not start a
    // second one.
    iconTask_ = true;
    if (given_ || rows_.size() < 2) return;
    RivalAvatar::deliver(this, ours->appId, cc_, [this](std::vector<RivalAvatar> avatars) {
        // The icons are stored first, since rebuild() reads them through icons(); listeners hear
        // of them once the table shows them.
        loaded_ = std::move(avatars);
        rebuild();
        emit iconsLoaded();
    });
}

void RatingsBody::rebuild() {
    // The keys that chose a new order stay on the sort control.
    const bool sorting = picker_ && picker_->hasFocus();
    // These members point into the old content, so they are emptied before it is retired and
    // nothing here can reach its widgets through them.
    lines_.clear();
    tiles_.clear();
    picker_ = nullptr;
    header_ = nullptr;
    retireContent(content_);
    auto* content = new QWidget(this);
    content_ = content;
    layout()->addWidget(content);
    const RivalRow* ours = RatingsRules::ours(rows_);
    empty_ = !ours;
    if (!ours) {
        auto* column = new QVBoxLayout(content);
        column->addWidget(emptyState(content));
        FocusRing::readingOrder(this);
        return;
    }
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 16, 22, 16);
    column->setSpacing(14);
    column->addWidget(tileRow(*ours, content));
    // With no rival there is nothing to sort, so the row is left out and `picker_` stays null,
    // which the focus step at the end allows for.
    if (std::any_of(rows_.begin(), rows_.end(), [](const RivalRow& r) { return !r.ours; }))
        column->addWidget(sortRow(content));
    column->addWidget(table(*ours, content));
    column->addStretch(1);
    FocusRing::readingOrder(this);
    // The control that had the focus went with the old content. Passing the focus to its successor
    // lets the user keep stepping through the orders by keyboard.
    if (sorting && picker_) picker_->setFocus(Qt::TabFocusReason);
}

QWidget* RatingsBody::emptyState(QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setSpacing(10);
    // One stretch above and one below share the spare height, which centres the column.
    column->addStretch(1);
    auto* art = new BrandIconView(BrandIcon::tabRatings, 40, BrandIconStyle::color, view);
    column->addWidget(art, 0, Qt::AlignHCenter);
    auto* title = new QLabel(RatingsRules::emptyTitle(cc_), view);
    // Plain text keeps the label from reading any part of the title as markup.
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::asTitle());
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* note = new QLabel("Stars and counts appear after the first daily check.", view);
    note->setTextFormat(Qt::PlainText);
    note->setFont(Theme::asBody());
    // Works on a copy of the label's palette, so only the text colour changes.
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, Theme::of(parent).secondary);
    note->setPalette(palette);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// Builds each tile from a height and a painter. All figures are worked out here and captured by
// value, because the painters run later, when `rows_` may have been replaced. Each height adds up
// the same lines and gaps its painter uses, with a minimum of 104, so a change to a painter's
// spacing needs the same change in its height.
QWidget* RatingsBody::tileRow(const RivalRow& ours, QWidget* parent) {
    const WidthClass wc = wc_;
    const bool compact = wc == WidthClass::compact;
    const QString place = RatingsRules::place(cc_, wc);
    const QString country = RatingsRules::countryName(cc_);
    const QFont big = compact ? Theme::asMetric() : Theme::asHero();
    const double bigLine = lineHeight(big);
    const std::vector<RivalRow> rated = RatingsRules::rated(rows_);
    const std::int64_t n = std::int64_t(rows_.size());

    // Stars.
    {
        // Both a rating count and an average are needed; otherwise the tile shows a dash and no
        // stars.
        const bool shows = RatingsRules::hasRatings(ours) && ours.avg;
        const std::optional<int> rank = n >= 2 ? RatingsRules::starsRank(rows_, ours) : std::nullopt;
        std::optional<DotStrip> strip;
        // A comparison strip needs at least two rated apps; a single dot would compare with
        // nothing.
        if (rated.size() >= 2) {
            DotStrip s;
            s.lo = 3.5;
            s.hi = 5;
            for (const RivalRow& r : rated) {
                const double v = r.avg.value_or(0);
                s.dots.push_back({v, r.ours, QString::fromStdString(appName(r.appId, r.name)) + " · " +
                                                 QString::asprintf("%.2f", v) + " stars"});
            }
            s.ticks = {{3.5, "3.5"}, {4, "4"}, {4.5, "4.5"}, {5, "5"}};
            strip = s;
        }
        // From the top: header, the big figure, the strip with its gap of 8 if there is one, and
        // 12 of padding.
        const double height = std::max(104.0, cardTop() + bigLine + (strip ? 8 + DotStrip::kHeight : 0) + 12);
        const double starSize = compact ? 9 : 13;
        const double avg = ours.avg.value_or(0);
        // The total passed is the number of rated apps, not of all rows: with five rows of which
        // three are rated, it is 3.
        const QString rankText = rank ? RatingsRules::rankText(*rank, std::int64_t(rated.size()), compact) : QString();
        tiles_.push_back(PaintedWidget::tile(
            height, 196,
            [=](QPainter& p, const QRectF& r, const Theme& theme) {
                const QRectF c = paintCard(p, r, "Stars", place, theme);
                const double baseline = c.top() + QFontMetricsF(big).ascent();
                if (shows) {
                    const double used = drawAt(p, c.left(), baseline, QString::asprintf("%.2f", avg), big, theme.primary);
                    const QSizeF stars = ratingStarsSize(starSize);
                    // The stars are placed by their top left corner, so subtracting their height
                    // rests them on the figure's baseline.
                    paintRatingStars(p, QPointF(c.left() + used + 8, baseline - stars.height()), avg, starSize, theme);
                } else {
                    drawAt(p, c.left(), baseline, "–", big, theme.secondary);
                }
                if (!rankText.isEmpty()) drawRank(p, c.right(), baseline, rankText, theme);
                if (strip) paintDotStrip(p, QRectF(c.left(), c.top() + bigLine + 8, c.width(), DotStrip::kHeight), *strip, theme);
            },
            shows ? "Our average rating in " + country : "No ratings in " + country + " yet", parent));
    }

    // Ratings.
    {
        const auto counts = RatingsRules::historyCounts(ours);
        const bool chart = RatingsRules::showsCountChart(counts);
        const double chipLine = lineHeight(Theme::asMicro()) + 2;
        // The gap of 6 between count and chips and the chip height, a micro line plus 2, match
        // what the painter and chipSize use.
        const double height = std::max(104.0, cardTop() + bigLine + 6 + chipLine + 12);
        const QString count = RatingsRules::grouped(ours.count.value_or(0));
        const auto week = ours.count7d, month = ours.count30d;
        tiles_.push_back(PaintedWidget::tile(
            height, 196,
            [=](QPainter& p, const QRectF& r, const Theme& theme) {
                const QRectF c = paintCard(p, r, "Ratings", place, theme);
                const double stack = bigLine + 6 + chipLine;
                // Centres the count and its chips in the content, counted as at most 56 high. A
                // stack of 40 in a content of 70 starts (56 - 40) / 2 = 8 down; a stack taller
                // than 56 starts at the top.
                const double top = c.top() + std::max(0.0, (std::min(c.height(), 56.0) - stack) / 2);
                const double countWidth = drawAt(p, c.left(), top + QFontMetricsF(big).ascent(), count, big, theme.primary);
                const double chips = paintChip(p, QPointF(c.left(), top + bigLine + 6), week, 7, theme);
                // paintChip both draws and returns its width, so this line paints the 30-day chip
                // and yields the width of the pair with its gap of 6.
                const double both = chips + 6 + paintChip(p, QPointF(c.left() + chips + 6, top + bigLine + 6), month, 30, theme);
                if (chart) {
                    // The chart starts 12 to the right of the wider of the count and the chip
                    // pair, so it overlaps neither; with less than 40 left it is not drawn.
                    const double left = c.left() + std::max(countWidth, both) + 12;
                    const double w = c.right() - left;
                    if (w >= 40) paintAreaLine(p, QRectF(left, c.top(), w, std::min(56.0, c.height())), counts, Tint::ours(theme));
                }
            },
            "How many ratings we have in " + country, parent));
    }

    // Weekly growth, or the day the first weekly change arrives.
    {
        // A date here means there is no weekly change to show yet. It switches the tile's height,
        // its text and its strip together.
        const std::optional<QDate> until = RatingsRules::collectingUntil(ours, today_);
        const double growth = RatingsRules::weeklyGrowth(ours).value_or(0);
        // Ranked among all rows, unlike the stars, whose total leaves out unrated apps.
        const QString rankText =
            n >= 2 ? RatingsRules::rankText(RatingsRules::growthRank(rows_, ours), n, compact) : QString();
        std::optional<DotStrip> strip;
        if (!until && n >= 2) {
            DotStrip s;
            s.lo = 0;
            s.hi = RatingsRules::growthScaleTop(rows_);
            for (const RivalRow& r : rows_) {
                // An app without a weekly figure is drawn at 0, so each row gets a dot.
                const double v = RatingsRules::weeklyGrowth(r).value_or(0);
                s.dots.push_back({v, r.ours, QString::fromStdString(appName(r.appId, r.name)) + " · " + RatingsRules::pct(v)});
            }
            s.ticks = {{0, "0%"}, {s.hi, QString::number(qlonglong(s.hi)) + "%"}};
            strip = s;
        }
        const QFont metric = Theme::asMetric();
        // The collecting state reserves one emphasis line, a gap of 4 and two caption lines, as
        // the note may wrap in a narrow tile.
        const double height =
            until ? std::max(104.0, cardTop() + lineHeight(Theme::asEmphasis()) + 4 + 2 * lineHeight(Theme::asCaption()) + 12)
                  : std::max(104.0, cardTop() + lineHeight(metric) + (strip ? 8 + DotStrip::kHeight : 0) + 12);
        const QString note = until ? "First weekly change on " + RatingsRules::monthDay(*until) : QString();
        tiles_.push_back(PaintedWidget::tile(
            height, 196,
            [=](QPainter& p, const QRectF& r, const Theme& theme) {
                const QRectF c = paintCard(p, r, compact ? "Growth" : "Weekly growth", place, theme);
                if (until) {
                    drawAt(p, c.left(), c.top() + QFontMetricsF(Theme::asEmphasis()).ascent(), "Collecting",
                           Theme::asEmphasis(), theme.primary);
                    p.setFont(Theme::asCaption());
                    p.setPen(theme.secondary);
                    p.drawText(QRectF(c.left(), c.top() + lineHeight(Theme::asEmphasis()) + 4, c.width(),
                                      c.bottom() - c.top()),
                               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note);
                    // Nothing below applies while collecting; a rank text may have been worked
                    // out, but it is not drawn.
                    return;
                }
                const double baseline = c.top() + QFontMetricsF(metric).ascent();
                // Returns the width drawn, so the unit can follow 6 behind it on the same
                // baseline.
                const double used = paintSignedGrowth(p, QPointF(c.left(), baseline), growth, metric, theme);
                drawAt(p, c.left() + used + 6, baseline, "/ wk", Theme::asMicro(), theme.secondary);
                if (!rankText.isEmpty()) drawRank(p, c.right(), baseline, rankText, theme);
                if (strip)
                    paintDotStrip(p, QRectF(c.left(), c.top() + lineHeight(metric) + 8, c.width(), DotStrip::kHeight),
                                  *strip, theme);
            },
            "Ratings gained this week as % of last week's total", parent));
    }

    auto* row = new TileRow(wc, 196, 12, parent);
    // The order of the blocks above is the order on screen: stars, ratings, growth.
    for (QWidget* tile : tiles_) row->addTile(tile);
    return row;
}

QWidget* RatingsBody::sortRow(QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* label = new QLabel("Sort", view);
    label->setFont(Theme::asCaption());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::of(parent).secondary);
    label->setPalette(palette);
    row->addWidget(label);
    // The picker only reports a choice. setSort stores it and rebuilds, and the next picker is
    // then made with the new order.
    picker_ = new SortPicker(sort_, [this](RatingsSort sort) { setSort(sort); }, view);
    row->addWidget(picker_);
    row->addSpacing(8);
    // The stretch gives the legend all the remaining width, and that width decides whether its log
    // note fits.
    row->addWidget(new Legend(view), 1);
    return view;
}

QWidget* RatingsBody::table(const RivalRow& ours, QWidget* parent) {
    // Both scales are taken over all rows and handed to each line, so bars in different lines can
    // be compared.
    const std::int64_t maxAbs = RatingsRules::maxAbs(rows_);
    const double cMaxLog = RatingsRules::cMaxLog(rows_);
    const auto images = icons();
    auto* card = new TableCard(parent);
    // Grows by 40 with each row: five rows give 28 + 200 + 1 = 229.
    card->setNaturalHeight(28 + 40 * int(rows_.size()) + 1);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(0);
    RatingsRules::Columns columns = RatingsRules::columns(wc_, rows_);
    // The widest name, in the weight our own line gives it, beside its icon.
    const QFontMetricsF names(weighted(Theme::asBody(), QFont::DemiBold));
    // Has to be final before the header and the lines are made, since they all receive these same
    // columns and line up through them. The extra 1 guards against rounding.
    columns.appWant = 26 + names.horizontalAdvance(QString::fromStdString(appName(ours.appId, ours.name))) + 1;
    for (const RivalRow& row : rows_)
        columns.appWant = std::max(columns.appWant,
                                   26 + names.horizontalAdvance(QString::fromStdString(appName(row.appId, row.name))) + 1);
    header_ = new RatingsHeader(columns, card);
    inside->addWidget(header_);
    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    auto add = [&](const RivalRow& row, std::optional<QImage> icon) {
        auto* line = new RatingsLine(row, maxAbs, cMaxLog, std::move(icon), wc_, columns, list);
        lines_.push_back(line);
        lines->addWidget(line);
    };
    // Our line comes first whatever the order, and without an icon image; only the rivals below
    // follow `sort_`.
    add(ours, std::nullopt);
    for (const RivalRow& row : RatingsRules::sortedRivals(rows_, sort_)) {
        const auto found = images.find(row.appId);
        // A rival without a loaded image gets none for now; the rebuild after loading looks it up
        // again.
        add(row, found == images.end() ? std::nullopt : std::optional<QImage>(found->second));
    }
    // Takes up spare height, so a few lines stay together at the top.
    lines->addStretch(1);
    // Only the lines go into the scroller. The header was added to the card itself, so it stays in
    // view while they move.
    QWidget* scroller = makeScroller(list, UiContext::of(parent), card);
    // The lines lie on the card, not on the window's colour.
    if (auto* area = qobject_cast<QScrollArea*>(scroller)) {
        area->viewport()->setAutoFillBackground(false);
        FocusRing::scrollStop(area, "Ratings");
    }
    list->setAutoFillBackground(false);
    inside->addWidget(scroller, 1);
    return card;
}
