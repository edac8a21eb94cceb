/*
 * Builds one report's board and builds it anew whenever its inputs change. rebuild retires the old
 * content and picks an arrangement from feed_: with rival rows the tiles, the table card and the
 * legend; without them the empty state, below a rivals tile if any rivals are counted. A new
 * report, a new width class and the arrival of icons all end there, so nothing is patched in
 * place. tiles_, lines_, empty_ and rivalsTile_ point into the current content and change with it.
 * The tiles paint through lambdas that hold copies of their texts and numbers, while the theme
 * reaches them at paint time.
 */
#include "boards/watch/widgets/WatchBody.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QDate>
#include <QEvent>
#include <QLocale>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "boards/watch/WatchRules.h"
#include "boards/watch/widgets/WatchEmpty.h"
#include "boards/watch/widgets/WatchPieces.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/TableCard.h"
#include "ui/kit/Theme.h"

namespace {


// The gain in the metric font: the rank-up mark and the count in `color`, or a grey "0".
double paintGain(QPainter& painter, const QPointF& origin, double lineHeight, std::int64_t gain, const QColor& color,
                 const Theme& theme) {
    // Returns the width used from origin.x, so that a caller can go on to the right of it: the
    // mark takes 14 and the gap 4, so a count 30 wide returns 48. Zero and a fall both take the
    // grey branch, which ignores `color` and draws no mark.
    const QFont metric = Theme::asMetric();
    QFontMetricsF metrics(metric);
    double x = origin.x();
    painter.setFont(metric);
    if (gain < 1) {
        painter.setPen(theme.secondary);
        painter.drawText(QRectF(x, origin.y(), metrics.horizontalAdvance("0") + 1, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, "0");
        return metrics.horizontalAdvance("0");
    }
    paintBrandIcon(painter, QRectF(x, origin.y() + (lineHeight - 14) / 2, 14, 14), BrandIcon::rankUp,
                   BrandIconStyle::templateStyle, theme, color);
    x += 14 + 4;
    const QString text = QLocale().toString(static_cast<qlonglong>(gain));
    // Set again because paintBrandIcon has had the painter; the count then does not depend on what
    // that call leaves behind.
    painter.setFont(metric);
    painter.setPen(color);
    // The extra 1 keeps rounding from cutting the last glyph; it is not part of the returned
    // width.
    painter.drawText(QRectF(x, origin.y(), metrics.horizontalAdvance(text) + 1, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    return x + metrics.horizontalAdvance(text) - origin.x();
}

// Measured from the fonts, so larger ones grow the tile instead of clipping its lines: heights of
// 16 and 24 give 12 + 16 + 2 + 24 + 12 = 66.
double twoLineHeight() {
    return std::max(44.0, 12 + QFontMetricsF(Theme::asCaption()).height() + 2 +
                              QFontMetricsF(Theme::asMetric()).height() + 12);
}

// A tile of two lines: `first` paints line 1 in its rect, `second` line 2.
QWidget* twoLineTile(PaintedWidget::Paint first, PaintedWidget::Paint second, const QString& help, QWidget* parent) {
    // No width of their own: the tiles of a row share it equally.
    return PaintedWidget::tile(twoLineHeight(), 0, [first, second](QPainter& p, const QRectF& r, const Theme& theme) {
        paintTileBackground(p, r, 12, theme.card, theme);
        const double caption = QFontMetricsF(Theme::asCaption()).height();
        const double metric = QFontMetricsF(Theme::asMetric()).height();
        // Centres the pair of lines, so height beyond the text is split evenly above and below.
        const double top = r.top() + (r.height() - caption - 2 - metric) / 2;
        first(p, QRectF(r.left() + 12, top, r.width() - 24, caption), theme);
        second(p, QRectF(r.left() + 12, top + caption + 2, r.width() - 24, metric), theme);
    }, help, parent);
}

// A scroll area as tall as its content when there is room.
class FitScroll : public QScrollArea {
public:
    explicit FitScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        useKitScrollBars(this);
        setWidget(content);
        // Has to follow setWidget, which switches the content's background fill on; done earlier,
        // the content would still paint over the card.
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        FocusRing::scrollStop(this, "Rivals");
    }
    // QScrollArea caps its own hint by the font size, which would make a long list scroll even
    // with room to spare, so the content's full height is asked for.
    QSize sizeHint() const override { return {widget()->sizeHint().width(), widget()->sizeHint().height()}; }
    // Lets the layout squeeze a long list down to 44, where it scrolls; a content only 30 high
    // asks for 30.
    QSize minimumSizeHint() const override { return {0, std::min(44, widget()->sizeHint().height())}; }
};

// The legend: "Ours" and the two explanations, as many as fit.
class Legend : public QWidget {
public:
    explicit Legend(std::int64_t days, QWidget* parent) : QWidget(parent), texts_(WatchRules::legendTexts(days)) {
        setFixedHeight(int(std::ceil(std::max(9.0, QFontMetricsF(Theme::asMicro()).height()))));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // How many of the texts show beside "Ours" at a width.
    int shownTexts(double width) const {
        // Adds up the same steps as paintEvent: dot 9, gap 4, "Ours", then 16 before each text. It
        // stops at the first text that overflows, so the result is a prefix of texts_ and a
        // shorter one further on is not tried. With "Ours" 25 wide and texts of 120 and 130, a
        // width of 300 shows one: 38 + 136 = 174 fits, 174 + 146 = 320 does not.
        QFontMetricsF metrics(Theme::asMicro());
        double used = 9 + 4 + metrics.horizontalAdvance("Ours");
        int shown = 0;
        for (const QString& text : texts_) {
            used += 16 + metrics.horizontalAdvance(text);
            if (used > width) break;
            ++shown;
        }
        // The arrangements are (a) both, (b) the first, (c) none.
        return shown;
    }
    QSize sizeHint() const override { return {400, height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        QFontMetricsF metrics(Theme::asMicro());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tint::ours(theme));
        painter.drawEllipse(QRectF(0, (height() - 9) / 2.0, 9, 9));
        painter.setFont(Theme::asMicro());
        painter.setPen(theme.secondary);
        // The dot and its gap. A change here or to the 16 below belongs in shownTexts too, or its
        // count no longer matches what fits.
        double x = 13;
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance("Ours") + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         "Ours");
        x += metrics.horizontalAdvance("Ours");
        const int shown = shownTexts(width());
        for (int i = 0; i < shown; ++i) {
            x += 16;
            painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(texts_[i]) + 1, height()),
                             Qt::AlignLeft | Qt::AlignVCenter, texts_[i]);
            x += metrics.horizontalAdvance(texts_[i]);
        }
    }

private:
    QStringList texts_;
};

// The engine names an app it has no stored name for by its id; the board
// names the user's own apps by their stored names instead.
WatchFeed named(WatchFeed feed) {
    // Edits its own copy of the feed. The constructor and setState both store the result, so the
    // drawing code finds display names in feed_ already. gapName goes in as both the id and the
    // known name.
    auto name = [](WatchRow& row) { row.name = appName(row.appId, row.name); };
    if (feed.rows)
        for (WatchRow& row : *feed.rows) name(row);
    if (feed.ours) name(*feed.ours);
    if (feed.gapName) feed.gapName = appName(*feed.gapName, feed.gapName);
    return feed;
}

}  // namespace

// wc_ starts from the context's board width, since a widget that is not laid out yet has no useful
// width of its own; resizeEvent corrects it if the class turns out different. rebuild comes last
// because it needs the layout and reads the other members.
WatchBody::WatchBody(WatchFeed feed, std::string cc, std::optional<std::string> appID,
                     std::optional<std::vector<RivalAvatar>> avatars, bool adding,
                     std::optional<std::string> addFailed, std::function<void()> addRivals, QWidget* parent)
    : QWidget(parent), feed_(named(std::move(feed))), cc_(std::move(cc)), appID_(std::move(appID)), given_(std::move(avatars)),
      adding_(adding), addFailed_(std::move(addFailed)), addRivals_(std::move(addRivals)),
      wc_(::widthClass(UiContext::of(parent ? parent : this).boardWidth)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// A given list wins even when it is empty, and loadIcons then fetches nothing. The reference
// points into this object and must not be kept beyond it.
const std::vector<RivalAvatar>& WatchBody::avatars() const { return given_ ? *given_ : loaded_; }

// Rebuilds without comparing with the old state, so pointers taken earlier from tiles(), lines(),
// empty() or rivalsTile() are stale after this call.
void WatchBody::setState(WatchFeed feed, bool adding, std::optional<std::string> addFailed) {
    feed_ = named(std::move(feed));
    adding_ = adding;
    addFailed_ = std::move(addFailed);
    rebuild();
}

void WatchBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Dragging an edge sends many resize events, but the content changes just when the width
    // crosses into another class. wc_ is set before the rebuild because the tiles and the table
    // read it there.
    const WidthClass wc = ::widthClass(width());
    if (wc == wc_) return;
    wc_ = wc;
    rebuild();
}

// Loading waits for the first show, so a body that is built but not shown asks for no icons.
void WatchBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!iconTask_) loadIcons();
}

void WatchBody::loadIcons() {
    // Once per board: the icons stay while it is on screen.
    iconTask_ = true;
    if (given_) return;
    // The id falls back to the report's own app. Without an id, or when the report counts no
    // rivals, nothing is requested.
    std::optional<std::string> id = appID_;
    if (!id && feed_.ours) id = feed_.ours->appId;
    if (!id || feed_.rivals.value_or(0) <= 0) return;
    // The icons are stored before the rebuild, which reads them through avatars(), and the signal
    // comes last, so a listener finds the new widgets in place.
    RivalAvatar::deliver(this, *id, cc_, [this](std::vector<RivalAvatar> avatars) {
        loaded_ = std::move(avatars);
        rebuild();
        emit iconsLoaded();
    });
}

void WatchBody::rebuild() {
    // These point at the outgoing content, so they are dropped before it is retired. The lists
    // must be empty for another reason too: tilesView and table append to them, and tilesView lays
    // out whatever tiles_ holds.
    tiles_.clear();
    lines_.clear();
    empty_ = nullptr;
    rivalsTile_ = nullptr;
    retireContent(content_);
    auto* content = new QWidget(this);
    content_ = content;
    layout()->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 14, 22, 14);
    column->setSpacing(14);
    // Missing rows and an empty list count the same. tilesView and table dereference feed_.rows
    // unchecked, so they may be called under this condition alone.
    const bool hasRows = feed_.rows && !feed_.rows->empty();
    if (hasRows) {
        column->addWidget(tilesView(content));
        column->addWidget(table(content));
        // Takes the spare height, so that a short table stays at the top.
        column->addStretch(1);
    } else {
        // Rivals can be known before there are rows to compare. Their tile then stands on the left
        // above the empty state, no wider than 360.
        const std::int64_t rivals = WatchRules::rivalCount(feed_, avatars().size());
        if (rivals >= 1) {
            rivalsTile_ = makeRivalsTile(false, false, content);
            rivalsTile_->setMaximumWidth(360);
            column->addWidget(rivalsTile_, 0, Qt::AlignLeft);
        }
        empty_ = new WatchEmpty(rivals, feed_.since, adding_, addFailed_, addRivals_, QDate::currentDate(), content);
        column->addWidget(empty_, 1);
    }
    FocusRing::readingOrder(this);
}

// `stacked` puts the icons above the text, and `fill` leaves the width to the row: tilesView
// passes (wide, true), the empty state (false, false). The size is worked out from the same fonts
// and gaps as the painting below, so the two must change together.
QWidget* WatchBody::makeRivalsTile(bool stacked, bool fill, QWidget* parent) {
    const auto tile = WatchRules::rivalsTile(feed_, cc_, avatars().size());
    RivalStack stack{avatars(), stacked ? 20.0 : 22.0, stacked || fill ? 6 : 10, std::nullopt};
    // The same map the tiles and the table use, so a rival keeps one colour across the board;
    // without rows there is nothing to match.
    if (feed_.rows && !feed_.rows->empty()) stack.rowSlots = Tint::map(*feed_.rows);
    // Without avatars one 22-point icon stands in for the stack, and the sums below use its size.
    const bool art = !stack.avatars.empty();
    const double artSize = art ? stack.size : 22;
    const double artWidth = art ? stack.naturalSize().width() : 22;
    const QFont titleFont = weighted(Theme::asBody(), QFont::DemiBold);
    const double textHeight = QFontMetricsF(titleFont).height() + 2 + QFontMetricsF(Theme::asMicro()).height();
    // The 15 is the globe's 11 and a gap of 4. The wider line decides: a title of 60 over a place
    // of 50 gives max(60, 65) = 65.
    const double textWidth = std::max(QFontMetricsF(titleFont).horizontalAdvance(tile.title),
                                      15 + QFontMetricsF(Theme::asMicro()).horizontalAdvance(tile.place));
    // Side by side the taller part counts: 22 of art beside 30 of text gives 12 + 30 + 12 = 54,
    // and the painting lowers the art by (30 − 22) ÷ 2 = 4 to centre it. Stacked, both heights add
    // up with 6 between them.
    const double height = stacked ? 12 + artSize + 6 + textHeight + 12 : 12 + std::max(artSize, textHeight) + 12;
    const double width = stacked ? 24 + std::max(artWidth, textWidth) : 24 + artWidth + 12 + textWidth;
    // Captured by value, because repaints call this long after the locals here are gone.
    auto paint = [tile, stack, art, artSize, stacked, textHeight, titleFont](QPainter& p, const QRectF& r,
                                                                            const Theme& theme) {
        paintTileBackground(p, r, 12, theme.card, theme);
        QPointF artAt, textAt;
        if (stacked) {
            const double top = r.top() + (r.height() - (artSize + 6 + textHeight)) / 2;
            artAt = QPointF(r.left() + 12, top);
            textAt = QPointF(r.left() + 12, top + artSize + 6);
        } else {
            const double rowHeight = std::max(artSize, textHeight);
            const double top = r.top() + (r.height() - rowHeight) / 2;
            artAt = QPointF(r.left() + 12, top + (rowHeight - artSize) / 2);
            const double artWidth = art ? stack.naturalSize().width() : 22;
            textAt = QPointF(r.left() + 12 + artWidth + 12, top + (rowHeight - textHeight) / 2);
        }
        if (art) paintRivalStack(p, artAt, stack, theme);
        else paintBrandIcon(p, QRectF(artAt, QSizeF(22, 22)), BrandIcon::emptyWatch, BrandIconStyle::color, theme);
        // What remains up to the right padding. A filled tile may be narrower than its text, hence
        // the elided title and place.
        const double room = r.right() - 12 - textAt.x();
        QFontMetricsF title(titleFont), micro(Theme::asMicro());
        p.setFont(titleFont);
        p.setPen(theme.primary);
        p.drawText(QRectF(textAt.x(), textAt.y(), room, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   title.elidedText(tile.title, Qt::ElideRight, room));
        const double y = textAt.y() + title.height() + 2;
        paintBrandIcon(p, QRectF(textAt.x(), y + (micro.height() - 11) / 2, 11, 11), BrandIcon::globeMeridian,
                       BrandIconStyle::templateStyle, theme, theme.secondary);
        p.setFont(Theme::asMicro());
        p.setPen(theme.secondary);
        p.drawText(QRectF(textAt.x() + 15, y, room - 15, micro.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   micro.elidedText(tile.place, Qt::ElideRight, room - 15));
    };
    auto* view = PaintedWidget::tile(height, fill ? 0 : width, paint, tile.help, parent);
    view->setAccessibleName(tile.title + ", " + tile.place);
    if (!stacked && !fill) view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return view;
}

QWidget* WatchBody::tilesView(QWidget* parent) {
    const std::vector<WatchRow>& rows = *feed_.rows;
    const auto tints = Tint::map(rows);
    const std::int64_t days = WatchRules::periodDays(feed_);
    const bool wide = wc_ == WidthClass::wide;

    tiles_.push_back(makeRivalsTile(wide, true, parent));
    if (!rows.empty()) {
        // The report's first row is presented as the fastest; nothing here looks for the largest
        // gain, so the tile relies on the order of the rows.
        const WatchRow first = rows.front();
        const auto slot = tints.find(first.appId);
        // Tint::map gives the app's own rows no slot, so the lookup can fail: the dot is then grey
        // and the gain takes the primary text colour.
        const std::optional<int> index = slot == tints.end() ? std::nullopt : std::optional<int>(slot->second);
        auto colour = [index](const Theme& theme, bool forText) {
            if (index) return Tint::palette(*index, theme);
            return forText ? theme.primary : Tint::grey();
        };
        const QString label = WatchRules::nameWithFlag(first);
        tiles_.push_back(twoLineTile(
            [colour, label](QPainter& p, const QRectF& r, const Theme& theme) {
                paintDotLabel(p, r.topLeft(), colour(theme, false), label, theme);
            },
            [colour, gain = first.gain](QPainter& p, const QRectF& r, const Theme& theme) {
                paintGain(p, r.topLeft(), r.height(), gain, colour(theme, true), theme);
            },
            WatchRules::fastestHelp(first, days), parent));
    }
    if (feed_.ours) {
        const WatchRow ours = *feed_.ours;
        const QString label = WatchRules::nameWithFlag(ours);
        const QString range = WatchRules::oursRange(ours);
        tiles_.push_back(twoLineTile(
            [label](QPainter& p, const QRectF& r, const Theme& theme) {
                paintDotLabel(p, r.topLeft(), Tint::ours(theme), label, theme);
            },
            [gain = ours.gain, range](QPainter& p, const QRectF& r, const Theme& theme) {
                const double used = paintGain(p, r.topLeft(), r.height(), gain,
                                              gain >= 1 ? theme.goodText : theme.secondary, theme);
                // On the metric's baseline.
                QFontMetricsF metric(Theme::asMetric()), caption(Theme::asCaption());
                // Text drawn at a point has its baseline there, so the smaller range sits level
                // with the count. paintGain centres its line in r, hence the metric's top plus its
                // ascent: with r and the metric both 24 high and an ascent of 19, the baseline
                // lies 19 below the top of r.
                const double baseline = r.top() + (r.height() - metric.height()) / 2 + metric.ascent();
                p.setFont(Theme::asCaption());
                p.setPen(theme.secondary);
                p.drawText(QPointF(r.left() + used + 10, baseline), range);
            },
            WatchRules::oursHelp(days, cc_), parent));
    }
    if (feed_.gap) {
        const QString title = WatchRules::gapTitle(cc_);
        // The words and the colour come from the same number and so agree: 0.8 reads "We lead" in
        // the good colour, 3 reads "×3" in the warning colour.
        const QString value = WatchRules::gapText(*feed_.gap);
        tiles_.push_back(twoLineTile(
            [title](QPainter& p, const QRectF& r, const Theme& theme) {
                p.setFont(Theme::asCaption());
                p.setPen(theme.secondary);
                p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetricsF(Theme::asCaption()).elidedText(title, Qt::ElideRight, r.width()));
            },
            [value, lead = WatchRules::weLead(*feed_.gap)](QPainter& p, const QRectF& r, const Theme& theme) {
                p.setFont(Theme::asMetric());
                p.setPen(lead ? theme.goodText : theme.warnText);
                p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, value);
            },
            WatchRules::gapHelp(feed_, cc_), parent));
    }

    auto* view = new QWidget(parent);
    auto* stack = new QVBoxLayout(view);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    // Runs on across the rows without a bounds check, so the counts from tileRows must add up to
    // tiles_.size(). Three tiles on a narrower board come as 2 and 1, and the last row gets the
    // filler.
    std::size_t next = 0;
    for (int count : WatchRules::tileRows(int(tiles_.size()), wide)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (int i = 0; i < count; ++i) row->addWidget(tiles_[next++], 1);
        // A filler widget rather than a stretch: the layout puts its spacing
        // beside widgets only, and the lone tile keeps exactly half the row.
        if (!wide && count == 1) {
            auto* filler = new QWidget(view);
            filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            row->addWidget(filler, 1);
        }
        // Joining the outer layout moves the row's tiles from `parent` to `view`.
        stack->addLayout(row);
    }
    return view;
}

QWidget* WatchBody::table(QWidget* parent) {
    const std::vector<WatchRow>& rows = *feed_.rows;
    const auto tints = Tint::map(rows);
    // One scale for the rivals' lines and ours, so that the lengths of their bars can be compared.
    const std::int64_t maxGain = WatchRules::largestGain(feed_);
    const std::int64_t days = WatchRules::periodDays(feed_);
    std::map<std::string, QImage> icons;
    // An avatar without an image is left out, and its line gets no icon. If an id comes twice, its
    // first image stays.
    for (const RivalAvatar& avatar : avatars())
        if (avatar.image) icons.try_emplace(avatar.id, *avatar.image);
    const Theme& theme = Theme::of(parent);

    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* card = new TableCard(view);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(0);
    inside->addWidget(new WatchHeaderView(days, wc_, card));

    // Has no parent yet: the card adopts it for a snapshot, the scroll area otherwise.
    auto* rivals = new QWidget;
    auto* list = new QVBoxLayout(rivals);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WatchRow& row = rows[i];
        const auto slot = tints.find(row.appId);
        const QColor tint = slot == tints.end() ? Tint::grey() : Tint::palette(slot->second, theme);
        const auto icon = icons.find(row.appId);
        auto* line = new WatchLineView(QString::number(i + 1), row, tint, maxGain,
                                       icon == icons.end() ? std::nullopt : std::optional<QImage>(icon->second), wc_,
                                       rivals);
        lines_.push_back(line);
        list->addWidget(line);
    }
    // A still picture cannot be scrolled, so the list goes straight into the card at its full
    // height.
    if (UiContext::of(parent).snapshot) {
        rivals->setParent(card);
        inside->addWidget(rivals);
    } else {
        inside->addWidget(new FitScroll(rivals, card));
    }
    if (feed_.ours) {
        // Added to the card rather than the list, so it stays in view while the rivals scroll. It
        // carries neither a number nor an icon.
        auto* ours = new WatchLineView({}, *feed_.ours, Tint::ours(theme), maxGain, std::nullopt, wc_, card);
        lines_.push_back(ours);
        inside->addWidget(ours);
    }
    column->addWidget(card);
    column->addWidget(new Legend(days, view));
    return view;
}
