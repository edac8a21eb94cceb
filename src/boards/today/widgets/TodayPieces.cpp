/*
 * Draws the tiles of the Today board with QPainter and turns mouse, key and screen-reader input
 * into callbacks. TodayTile is the shared base: a concrete tile supplies paint() and, where parts
 * of it answer separately, areas(), and the base uses those for painting, hover help and clicks.
 * Tiles keep no layout state, so paint() and areas() each work out the geometry from the same rect
 * helpers or the same arithmetic, and a change to one has to be matched in the other. Fixed
 * heights are computed from font metrics and gap constants that mirror the paint steps.
 * makePulse() totals the apps once and builds the four tiles of the pulse strip from the result,
 * while the legend is a plain widget that picks one row or four lines by its width.
 */
#include "boards/today/widgets/TodayPieces.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "boards/today/TodayCards.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/DeltaLabel.h"
#include "ui/kit/PointHelp.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/Symbol.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The radius is half the shorter side, so a 100 by 8 bar gets round ends of radius 4 and a 3 by 8
// sliver gets 1.5. Empty or negative rects draw nothing, which lets callers pass a zero share
// without a test of their own.
void capsule(QPainter& p, const QRectF& rect, const QColor& fill) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    double r = std::min(rect.width(), rect.height()) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, r, r);
}

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// Text from `x` on a line whose box starts at `top`, elided to `width`.
double drawLine(QPainter& p, double x, double top, double width, const QString& text, const QFont& font,
                const QColor& color, Qt::Alignment align = Qt::AlignLeft) {
    p.setFont(font);
    p.setPen(color);
    // Callers subtract icons, flags and gaps from the width, and on a narrow tile that can drop
    // below zero, so it is clamped both for eliding and for the text box.
    QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, width));
    p.drawText(QRectF(x, top, std::max(0.0, width), lineHeight(font)), align | Qt::AlignVCenter, shown);
    // The width after eliding, not the width offered: the ratings row of the app card uses it to
    // place the next text directly behind this one.
    return textWidth(font, shown);
}

// Works on a copy, so a caller can go on using the plain font beside the semibold one, as the rank
// captions do.
QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

// The tightened spacing changes text advances, so code that measures a metric figure has to use
// this font and not the bare Theme::asMetric().
QFont metricFont() {
    QFont font = Theme::asMetric();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    return font;
}

// `text` picks the shade meant for lettering over the one for lines and fills. A move that is
// neither up nor down gets the neutral secondary colour.
QColor moveColor(RankMove move, const Theme& theme, bool text) {
    switch (move) {
        case RankMove::up: return text ? theme.goodText : theme.good;
        case RankMove::down: return text ? theme.badText : theme.bad;
        default: return theme.secondary;
    }
}

// Marks a slope end whose rank is off the chart. The card-coloured disc goes first to hide the
// line end beneath it; y grows downwards, so the middle point at +2.5 makes the chevron point
// down.
void drawChevronMark(QPainter& p, QPointF c, const QColor& accent, const Theme& theme) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme.card);
    p.drawEllipse(c, 5, 5);
    QPen pen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPolygonF chevron{{c.x() - 4, c.y() - 2}, {c.x(), c.y() + 2.5}, {c.x() + 4, c.y() - 2}};
    p.drawPolyline(chevron);
}

// A tile that opens something is a button to a screen reader, named by its
// own name or else by its help.
class TileAccessible : public QAccessibleWidget {
public:
    // The role is settled when the interface is built, from whether `click` is set at that moment,
    // while the action methods below look at `click` on each call.
    explicit TileAccessible(TodayTile* tile)
        : QAccessibleWidget(tile, tile->click ? QAccessible::Button : QAccessible::StaticText) {}
    // Counter tiles set an accessible name and keep it; a tile without one is announced by its
    // help text. Other kinds of text go to the base class.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return tile()->help;
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return tile()->click ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // `click` is tested again here because calling an empty std::function throws.
        if (name == pressAction() && tile()->click) tile()->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor takes nothing but a TodayTile.
    TodayTile* tile() const { return static_cast<TodayTile*>(widget()); }
};

// Matches by qobject_cast, not by the class name passed in, so subclasses of TodayTile are covered
// too. Null tells Qt that this factory does not handle the object, and it goes on to others.
QAccessibleInterface* tileAccessible(const QString&, QObject* object) {
    if (auto* tile = qobject_cast<TodayTile*>(object)) return new TileAccessible(tile);
    return nullptr;
}

}  // namespace

TodayTile::TodayTile(QWidget* parent) : QWidget(parent) {
    // A function-local static runs its initialiser once, so the factory is registered with the
    // first tile built. The comma expression is there because installFactory() returns void and
    // the static needs a value.
    static const bool installed = (QAccessible::installFactory(tileAccessible), true);
    Q_UNUSED(installed);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Sets the action of the whole tile, shared by mouse, keyboard and screen reader. The money and
// best tiles do not call it: what they open hangs on single areas instead.
void TodayTile::opens(std::function<void()> action) {
    click = std::move(action);
    // The keyboard reaches what a click opens.
    setFocusPolicy(Qt::StrongFocus);
}

void TodayTile::keyPressEvent(QKeyEvent* event) {
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the numeric keypad arrives with KeypadModifier set, so that bit is masked out
    // before testing for modifiers. Ctrl+Enter or Shift+Space still count as modified and go to
    // the base class, as does a key press on a tile with no action.
    if (press && click && !(event->modifiers() & ~Qt::KeypadModifier)) {
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Walks the areas from last to first, so a later area wins where two overlap. An area with empty
// help is passed over, and the tile's own help is the final answer.
QString TodayTile::helpAt(const QPointF& point) const {
    std::vector<Area> list = areas();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->rect.contains(point) && !it->help.isEmpty()) return it->help;
    return help;
}

// Same order as helpAt(), but an area without a click is passed over, so pressing a help-only part
// of a tile still triggers the tile's action. Returns whether something was run.
bool TodayTile::clickAt(const QPointF& point) {
    std::vector<Area> list = areas();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->rect.contains(point) && it->click) {
            it->click();
            return true;
        }
    // Qt keeps sending mouse events to the pressed widget, so a release can land outside it. The
    // bounds test lets the user drag off the tile to cancel.
    if (!click || !QRectF(rect()).contains(point)) return false;
    click();
    return true;
}

bool TodayTile::event(QEvent* event) {
    // Hover help gets the first look at the event; when it reports the event as handled, normal
    // dispatch is skipped.
    if (showPointHelp(this, event, [this](QPointF point) { return helpAt(point); })) return true;
    return QWidget::event(event);
}

void TodayTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) clickAt(event->position());
}

void TodayTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, Theme::of(this));
    // Drawn after paint(), since the tile's background would otherwise cover the ring.
    if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()), 12, Theme::of(this));
}

EventCardView::EventCardView(TodayEvent e, OpenApp open, QWidget* parent) : TodayTile(parent), e_(std::move(e)) {
    setFixedHeight(kHeight);
    help = EventCards::tip(e_);
    std::string id = e_.appId;
    // The lambda owns copies of the callback and the id and does not capture the tile. An empty
    // callback makes the click do nothing instead of throwing.
    opens([open = std::move(open), id] {
        if (open) open(id);
    });
}

// `y` is a running cursor: head, then either the rank slope or the two ads bars, then the
// popularity track. Each block leaves `y` where the next one starts.
void EventCardView::paint(QPainter& p, const Theme& theme) const {
    QRectF card(rect());
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    bool ads = EventCards::isAds(e_);
    RankMove move = EventCards::move(e_);
    // An ads event is coloured by its ROAS tone, another event by the direction its rank moved.
    QColor accent = ads ? Tone::of(e_.roas, theme).solid : moveColor(move, theme, false);

    p.save();
    // The clip makes the 3 px accent strip follow the rounded top corners. It has to be dropped by
    // restore() before the outline is drawn, or it would cut into the stroke's outer edge.
    p.setClipPath(shape);
    p.fillRect(card, theme.card);
    p.fillRect(QRectF(0, 0, card.width(), 3), accent);
    p.restore();
    p.setPen(QPen(theme.cardStroke, 0.5));
    p.setBrush(Qt::NoBrush);
    // Half of the 0.5 pen lies outside the path, so insetting by 0.25 keeps the stroke inside the
    // widget, and the radius shrinks by the same amount, from 12 to 11.75.
    p.drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 11.75, 11.75);

    QRectF inner = card.adjusted(12, 10, -12, -10);
    double w = inner.width(), x = inner.left(), y = inner.top();
    // Head: icon, term, flag.
    QFont body = semibold(Theme::asBody());
    double headH = std::max(16.0, lineHeight(body));
    paintAppIcon(p, QRectF(x, y + (headH - 16) / 2, 16, 16), appIconFace(e_.appId), theme);
    QString flagText = q(flag(e_.cc));
    // The flag is measured first because the term gets what is left: the full width minus 22 for
    // icon and gap, the flag, and a 6 px gap. A long term is therefore elided before it reaches
    // the flag.
    double flagW = textWidth(Theme::asMicro(), flagText);
    drawLine(p, x + w - flagW, y, flagW, flagText, Theme::asMicro(), theme.primary);
    drawLine(p, x + 22, y + (headH - lineHeight(body)) / 2, w - 22 - flagW - 6, q(e_.term), body, theme.primary);
    y += headH + 4;

    if (!ads) {
        // The slope from the rank seven days ago to the rank now.
        QRectF area(x, y, w, EventCards::kSlopeHeight);
        // The ends sit at 10% and 90% of the width, for example 20 and 180 px into a 200 px row,
        // which leaves room for the marks drawn around them.
        double x0 = x + 0.1 * w, x1 = x + 0.9 * w;
        double y0 = y + EventCards::slopeY(e_.from), y1 = y + EventCards::slopeY(e_.to);
        QPen dashed(faded(theme.secondary, 0.4), 1, Qt::CustomDashLine, Qt::FlatCap);
        // Dash lengths count in pen widths, so with a pen of 1 this is 3 px on and 3 px off.
        dashed.setDashPattern({3, 3});
        p.setPen(dashed);
        // Reference line at rank 10, which the legend explains with the same dash pattern.
        double y10 = y + EventCards::slopeY(10);
        p.drawLine(QPointF(area.left(), y10), QPointF(area.right(), y10));
        p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
        // The marks come after the line so that they cover its ends. The start is hollow, filled
        // with the card colour, and the end is solid; an end that is off the chart gets the
        // chevron instead.
        if (EventCards::offChart(e_.from)) {
            drawChevronMark(p, {x0, y0}, accent, theme);
        } else {
            p.setPen(QPen(accent, 2));
            p.setBrush(theme.card);
            p.drawEllipse(QPointF(x0, y0), 4, 4);
        }
        if (EventCards::offChart(e_.to)) {
            drawChevronMark(p, {x1, y1}, accent, theme);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            p.drawEllipse(QPointF(x1, y1), 5, 5);
        }
        y += EventCards::kSlopeHeight + 2;
        QFont caption = Theme::asCaption();
        drawLine(p, x, y, w / 2, EventCards::rankText(e_.from), caption, theme.secondary);
        drawLine(p, x + w / 2, y, w / 2, EventCards::rankText(e_.to), semibold(caption), moveColor(move, theme, true),
                 Qt::AlignRight);
        y += lineHeight(caption) + 4;
    } else {
        y += 4;
        QFont micro = Theme::asMicro();
        // At least 8, the bar height, so that a small font cannot make neighbouring bars overlap.
        double lineH = std::max(8.0, lineHeight(micro));
        // Draws one labelled bar and moves the captured `y` down, so the order of the calls is the
        // order on the card. A missing fraction draws the pending bar, which keeps unknown apart
        // from zero.
        auto bar = [&](const QString& label, std::optional<double> fraction, const QColor& color,
                       const QString& value) {
            drawLine(p, x, y, 30, label, micro, theme.secondary);
            // The label box is 30 wide plus a 6 px gap, hence 36.
            double bx = x + 36, b = w - 36, by = y + (lineH - 8) / 2;
            if (!fraction)
                paintPendingBar(p, QRectF(bx, by, std::max(b - 40, 0.0), 8), theme);
            else
                capsule(p, QRectF(bx, by, EventCards::barLength(b, *fraction), 8), color);
            drawLine(p, bx, y, b, value, micro, theme.primary, Qt::AlignRight);
            y += lineH + 4;
        };
        bar("$ out", EventCards::spendFraction(e_), faded(theme.secondary, 0.45), money(e_.spend, false));
        bar("$ in", EventCards::revenueFraction(e_), accent, money(e_.rev, false));
        y += 2;
        RoasChip chip{e_.roas, false, false};
        QSizeF size = chip.size();
        paintRoasChip(p, QRectF(x, y, size.width(), size.height()), chip, theme);
        drawLine(p, x + size.width() + 6, y + (size.height() - lineHeight(micro)) / 2, w - size.width() - 6,
                 "organic " + EventCards::rankText(e_.rank), micro, theme.secondary);
        y += size.height() + 4;
    }
    if (e_.pop) {
        // The card height is fixed while `y` depends on font heights, so the track is pulled up if
        // needed to stay above the bottom padding. Without a popularity value there is no track at
        // all.
        QRectF track(x, std::min(y, inner.bottom() - 3), w, 3);
        capsule(p, track, faded(theme.secondary, 0.15));
        capsule(p, QRectF(track.left(), track.top(), w * EventCards::popFraction(*e_.pop), 3),
                faded(theme.secondary, 0.6));
    }
}

AppCardView::AppCardView(TodayApp a, OpenApp open, QWidget* parent) : TodayTile(parent), a_(std::move(a)) {
    setFixedHeight(sizeHint().height());
    help = AppCards::help(a_);
    std::string id = a_.appId;
    opens([open = std::move(open), id] {
        if (open) open(id);
    });
}

namespace {
constexpr double kAppHeadH = 22, kAppRowH = 14, kAppAdsH = 12, kAppGap = 5;
// Head, two text rows and the ads row with three gaps between them: 22 + 28 + 12 + 15 = 77.
double appColumnHeight() { return kAppHeadH + 2 * kAppRowH + kAppAdsH + 3 * kAppGap; }
}  // namespace

// The content is the taller of the 74 px ring box and the 77 px column, plus 12 px of padding
// above and below, which gives 101. The constructor fixes the height to this value.
QSize AppCardView::sizeHint() const { return {300, int(std::ceil(24 + std::max(74.0, appColumnHeight())))}; }

// Anchor for the right-hand column: paint() derives the head above it and the ratings row below it
// from this rect. On a 300 by 101 card the column starts at y 12, so this row is at y 39, from x
// 98, 190 wide.
QRectF AppCardView::inOutRect() const {
    double top = (height() - appColumnHeight()) / 2 + kAppHeadH + kAppGap;
    return {12 + 74 + 12, top, width() - 12 - 74 - 12 - 12.0, kAppRowH};
}

// Two rows and two gaps further down, skipping the ratings row: 39 + 2 * 19 = 77 on a 101 px card,
// so the row ends at 89, right at the padding.
QRectF AppCardView::adsRect() const {
    QRectF r = inOutRect();
    return {r.left(), r.top() + 2 * (kAppRowH + kAppGap), r.width(), kAppAdsH};
}

// Both areas carry help but no click, so clicking them falls through to the card's own action and
// opens the app.
std::vector<TodayTile::Area> AppCardView::areas() const {
    return {{inOutRect(), "Keywords that entered / left the top 10 this week", {}}, {adsRect(), AppCards::adsHelp(a_), {}}};
}

void AppCardView::paint(QPainter& p, const Theme& theme) const {
    QRectF card(rect());
    paintTileBackground(p, card, 12, theme.card, theme);
    AppTint tint = appColor(a_.appId);

    // The ring: top-10 keywords over tracked ones.
    QRectF box(12, (height() - 74) / 2.0, 74, 74);
    QRectF ring(box.center().x() - 31, box.center().y() - 31, 62, 62);
    paintRing(p, ring, AppCards::coverage(a_), tint.color, theme);
    QFont title = Theme::asTitle();
    title.setWeight(QFont::Bold);
    QFont micro = Theme::asMicro();
    // The 4 px taken off here is the overlap applied between the two lines below, so the pair
    // stays centred in the ring as a whole.
    double stackH = lineHeight(title) + lineHeight(micro) - 4;
    double ty = ring.center().y() - stackH / 2;
    drawLine(p, ring.left(), ty, ring.width(), QString::number(a_.top10), title, theme.primary, Qt::AlignHCenter);
    drawLine(p, ring.left(), ty + lineHeight(title) - 4, ring.width(), "top 10", micro, theme.secondary,
             Qt::AlignHCenter);

    QRectF io = inOutRect();
    double x = io.left(), w = io.width(), top = io.top() - kAppGap - kAppHeadH;
    // Head.
    QFont body = semibold(Theme::asBody());
    paintAppIcon(p, QRectF(x, top + 1, 20, 20), appIconFace(a_.appId), theme);
    QString flagText = q(flag(a_.cc));
    QFont emphasis = Theme::asEmphasis();
    double flagW = textWidth(emphasis, flagText);
    drawLine(p, x + w - flagW, top + (kAppHeadH - lineHeight(emphasis)) / 2, flagW, flagText, emphasis, theme.primary);
    drawLine(p, x + 26, top + (kAppHeadH - lineHeight(body)) / 2, w - 26 - flagW - 6, q(a_.name), body,
             theme.primary);

    // In and out of the top 10.
    std::optional<long long> entered, left;
    if (a_.entered) entered = *a_.entered;
    // Negated so that keywords lost show as a negative change: 3 that left become -3. An unknown
    // count stays empty and does not turn into 0.
    if (a_.left) left = -*a_.left;
    paintDeltaLabel(p, QRectF(x, io.top(), 40, kAppRowH), entered, true, micro, theme, Qt::AlignLeft | Qt::AlignVCenter);
    paintDeltaLabel(p, QRectF(x + w - 40, io.top(), 40, kAppRowH), left, true, micro, theme,
                    Qt::AlignRight | Qt::AlignVCenter);
    // 46 px on each side hold a 40 px label and a 6 px gap, so a 190 px row leaves a 98 px bar.
    QRectF bar(x + 46, io.center().y() - 3.5, std::max(0.0, w - 92), 7);
    // Pending needs both counts to be unknown. If one is known, the other counts as 0 when
    // deciding whether anything moved.
    if (!a_.entered && !a_.left) {
        paintPendingBar(p, bar, theme);
    } else {
        double share = AppCards::enteredShare(a_);
        bool moved = a_.entered.value_or(0) + a_.left.value_or(0) >= 1;
        // With movement the track is tinted red and the entered share is laid over it in green, so
        // the uncovered rest stands for keywords that left. With no movement the track is neutral
        // grey.
        capsule(p, bar, moved ? theme.tint(theme.bad) : faded(theme.secondary, 0.15));
        capsule(p, QRectF(bar.left(), bar.top(), bar.width() * share, bar.height()), theme.good);
    }

    // Ratings.
    double ry = io.top() + kAppRowH + kAppGap;
    if (!a_.stars) {
        drawLine(p, x, ry, w, AppCards::ratingsText(a_), micro, theme.secondary);
    } else {
        QSizeF stars = ratingStarsSize(12);
        paintRatingStars(p, QPointF(x, ry + (kAppRowH - stars.height()) / 2), *a_.stars, 12, theme);
        double tx = x + stars.width() + 6;
        double used = drawLine(p, tx, ry, w - (tx - x), AppCards::ratingsText(a_), micro, theme.secondary);
        // Starts 6 px after the ratings text as it was drawn and gets the rest of the row, so it
        // is elided instead of running past the column.
        if (auto plus = AppCards::newRatingsText(a_))
            drawLine(p, tx + used + 6, ry, w - (tx + used + 6 - x), *plus, micro, theme.goodText);
    }

    // Seven days of ads money.
    QRectF ads = adsRect();
    if (AppCards::spendAmount(a_) > 0) {
        RoasChip chip{AppCards::roas(a_), false, AppCards::floor(a_)};
        QSizeF size = chip.size();
        double laneW = std::max(0.0, ads.width() - size.width() - 6);
        // Two lanes of 4 px with a 2 px gap, centred on the row: spend covers -5 to -1 and revenue
        // +1 to +5 around the middle.
        double ly = ads.center().y() - 5;
        // Spend and revenue are divided by the same scale, so the two lane lengths can be compared
        // directly.
        double scale = AppCards::scale(a_);
        capsule(p, QRectF(ads.left(), ly, laneW, 4), faded(theme.secondary, 0.10));
        capsule(p, QRectF(ads.left(), ly, AppCards::laneLength(laneW, AppCards::spendAmount(a_) / scale), 4),
                faded(theme.secondary, 0.45));
        // Revenue that is not known draws the pending bar, not an empty lane that would read as
        // zero.
        if (!a_.rev) {
            paintPendingBar(p, QRectF(ads.left(), ly + 6, laneW, 4), theme);
        } else {
            // A floor is a lower bound, so its ROAS is not used to colour the lane; Tone::of()
            // gets no value in that case.
            std::optional<double> tone = AppCards::floor(a_) ? std::nullopt : AppCards::roas(a_);
            capsule(p, QRectF(ads.left(), ly + 6, laneW, 4), faded(theme.secondary, 0.10));
            capsule(p, QRectF(ads.left(), ly + 6, AppCards::laneLength(laneW, *a_.rev / scale), 4),
                    faded(Tone::of(tone, theme).solid, 0.85));
        }
        paintRoasChip(p, QRectF(ads.right() - size.width(), ads.center().y() - size.height() / 2, size.width(),
                                size.height()),
                      chip, theme);
    } else {
        QString none = "no ads";
        double noneW = textWidth(micro, none);
        capsule(p, QRectF(ads.left(), ads.center().y() - 2, std::max(0.0, ads.width() - noneW - 6), 4),
                faded(theme.secondary, 0.12));
        drawLine(p, ads.right() - noneW, ads.center().y() - lineHeight(micro) / 2, noneW, none, micro,
                 theme.secondary);
    }
}

// Mirrors the money tile, the one with the most rows: caption, metric line, two 8 px bars, the
// gaps, and 24 px of padding. With a caption line of 14 and a metric line of 26 that is 74 + 24 =
// 98. The other pulse tiles take the same height so that the strip lines up.
int pulseTileHeight() {
    double content = lineHeight(Theme::asCaption()) + 6 + lineHeight(metricFont()) + 6 + 8 + 6 + 8;
    return int(std::ceil(content + 24));
}

namespace {

// The spend, "out", the arrow, the revenue and "in" on one baseline.
void paintMoneyRow(QPainter& p, double x, double top, double width, const QString& out, const QColor& outColor,
                   const std::optional<QString>& in, const QColor& inColor, const Theme& theme) {
    QFont metric = metricFont(), caption = Theme::asCaption();
    QFontMetricsF mm(metric), cm(caption);
    // One baseline taken from the larger font; centring the small words by their own boxes would
    // leave them out of line with the figures.
    double baseline = top + mm.ascent();
    // Draws a piece and moves `x` past it plus a 6 px gap, so the calls must follow reading order.
    auto put = [&](const QString& text, const QFont& font, const QColor& color) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(QPointF(x, baseline), text);
        x += QFontMetricsF(font).horizontalAdvance(text) + 6;
    };
    put(out, metric, outColor);
    put("out", caption, theme.secondary);
    double arrow = cm.height();
    paintSymbol(p, QRectF(x, baseline - cm.ascent() + (cm.ascent() - arrow) / 2 + 1, arrow, arrow), "arrow.right",
                theme.secondary);
    x += arrow + 6;
    // No revenue value shows a dash in the secondary colour, so it cannot be mistaken for a real
    // amount of zero.
    put(in ? *in : QStringLiteral("–"), metric, in ? inColor : theme.secondary);
    put("in", caption, theme.secondary);
    (void)width;
}

}  // namespace

MoneyTileView::MoneyTileView(PulseTotals totals, bool unknown, OpenApp open, QWidget* parent)
    : TodayTile(parent), totals_(std::move(totals)), unknown_(unknown), open_(std::move(open)) {
    setFixedHeight(pulseTileHeight());
    help = Pulse::moneyHelp(totals_, unknown_);
}

// The step of 14 is the 8 px bar plus a 6 px gap. With line heights of 14 and 26, row 0 is at y 64
// and row 1 at 78, ending at 86, which is 12 above the bottom of a 98 px tile.
QRectF MoneyTileView::barRect(int row) const {
    double top = 12 + lineHeight(Theme::asCaption()) + 6 + lineHeight(metricFont()) + 6;
    return {12, top + row * 14, width() - 24.0, 8};
}

// Repeats the walk over the stack that paint() does, with the same order, widths and 1 px gap. If
// the two differ, a click opens a different app from the segment under the pointer. While the
// figures are unknown or nothing was spent there are no areas, and the tile's general help
// applies.
std::vector<TodayTile::Area> MoneyTileView::areas() const {
    std::vector<Area> list;
    if (unknown_ || totals_.spending.empty()) return list;
    QRectF stack = barRect(0);
    double x = stack.left();
    for (const TodayApp& app : Pulse::stackOrder(totals_.spending)) {
        double w = Pulse::segmentWidth(stack.width(), app.spend, totals_.stackTotal());
        std::string id = app.appId;
        OpenApp open = open_;
        list.push_back({QRectF(x, stack.top(), w, stack.height()), Pulse::segmentHelp(app), [open, id] {
                            if (open) open(id);
                        }});
        x += w + 1;
    }
    // With joined revenue the area covers just the filled length, so hovering the rest of the row
    // gives the tile's help. Without any, the whole pending bar explains itself.
    QRectF revenue = barRect(1);
    if (totals_.joined.empty())
        list.push_back({revenue, "Revenue is not joined yet, so it is unknown rather than $0", {}});
    else
        list.push_back({QRectF(revenue.left(), revenue.top(), Pulse::revenueWidth(revenue.width(), totals_), 8),
                        totals_.floor ? "Revenue floor on the same scale as spend above"
                                      : "Revenue on the same scale as spend above",
                        {}});
    return list;
}

void MoneyTileView::paint(QPainter& p, const Theme& theme) const {
    paintTileBackground(p, QRectF(rect()), 12, theme.card, theme);
    double x = 12, y = 12, w = width() - 24.0;
    QFont caption = Theme::asCaption();
    drawLine(p, x, y, w, "Apple Ads · 7 days", caption, theme.secondary);
    // There is no return to show while the figures are unknown or nothing was spent, so the chip
    // is left out.
    if (!totals_.spending.empty() && !unknown_) {
        RoasChip chip{totals_.roas, false, totals_.floor};
        QSizeF size = chip.size();
        paintRoasChip(p, QRectF(x + w - size.width(), y + (lineHeight(caption) - size.height()) / 2, size.width(),
                                size.height()),
                      chip, theme);
    }
    y += lineHeight(caption) + 6;
    QRectF stack = barRect(0), revenue = barRect(1);
    // Unknown is handled before the empty spending list, so a feed without usable figures shows
    // dashes and pending bars and never the "No Apple Ads spend" message.
    if (unknown_) {
        paintMoneyRow(p, x, y, w, "–", theme.secondary, std::nullopt, theme.secondary, theme);
        paintPendingBar(p, stack, theme);
        paintPendingBar(p, revenue, theme);
        return;
    }
    if (totals_.spending.empty()) {
        QFont metric = metricFont();
        QFontMetricsF mm(metric);
        p.setFont(metric);
        p.setPen(theme.secondary);
        QString zero = money(0.0, false);
        p.drawText(QPointF(x, y + mm.ascent()), zero);
        p.setFont(caption);
        p.drawText(QPointF(x + mm.horizontalAdvance(zero) + 6, y + mm.ascent()), "out");
        drawLine(p, x, y + mm.height() + 6, w, "No Apple Ads spend this week", caption, theme.secondary);
        return;
    }
    // Stays empty until some app has joined revenue, and paintMoneyRow() then draws a dash. A
    // floor is shown with a leading "≥" and in a neutral colour, because the real amount may be
    // higher.
    std::optional<QString> in;
    if (!totals_.joined.empty())
        in = (totals_.floor ? "≥ " : "") + money(totals_.joinedRevenue, false);
    QColor inColor = totals_.floor ? theme.secondary : Tone::of(totals_.roas, theme).text;
    paintMoneyRow(p, x, y, w, money(totals_.totalSpend, false), theme.primary, in, inColor, theme);

    // The stack: one segment per spending app, clipped to a capsule.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(stack, 4, 4);
    p.setClipPath(clip);
    // Same stepping as in areas(): the segment width plus 1 px, which leaves a thin gap between
    // apps.
    double sx = stack.left();
    for (const TodayApp& app : Pulse::stackOrder(totals_.spending)) {
        double sw = Pulse::segmentWidth(stack.width(), app.spend, totals_.stackTotal());
        p.fillRect(QRectF(sx, stack.top(), sw, stack.height()), appColor(app.appId).color);
        sx += sw + 1;
    }
    p.restore();
    if (totals_.joined.empty()) {
        paintPendingBar(p, revenue, theme);
    } else {
        std::optional<double> tone = totals_.floor ? std::nullopt : totals_.roas;
        capsule(p, QRectF(revenue.left(), revenue.top(), Pulse::revenueWidth(revenue.width(), totals_), 8),
                faded(Tone::of(tone, theme).solid, 0.85));
    }
}

BestTileView::BestTileView(PulseTotals totals, bool unknown, OpenApp open, QWidget* parent)
    : TodayTile(parent), totals_(std::move(totals)), unknown_(unknown), open_(std::move(open)) {
    setFixedHeight(pulseTileHeight());
    help = "Highest 7-day ROAS among apps with ads and a revenue join";
}

// Covers the 34 px row with icon, name and chip, starting at the same `y` that paint() uses. Its
// help is empty, so hovering there still shows the tile's help, and without a best app nothing can
// be clicked.
std::vector<TodayTile::Area> BestTileView::areas() const {
    if (!totals_.best) return {};
    std::string id = totals_.best->appId;
    OpenApp open = open_;
    double top = 12 + lineHeight(Theme::asCaption()) + 6;
    return {{QRectF(12, top, width() - 24.0, 34), {}, [open, id] {
                 if (open) open(id);
             }}};
}

void BestTileView::paint(QPainter& p, const Theme& theme) const {
    paintTileBackground(p, QRectF(rect()), 12, theme.card, theme);
    double x = 12, y = 12, w = width() - 24.0;
    QFont caption = Theme::asCaption();
    drawLine(p, x, y, w, "Best return", caption, theme.secondary);
    y += lineHeight(caption) + 6;
    if (!totals_.best) {
        QFont metric = metricFont();
        drawLine(p, x, y, w, "–", metric, theme.secondary);
        drawLine(p, x, y + lineHeight(metric), w, Pulse::bestMissingText(totals_, unknown_), Theme::asMicro(),
                 theme.secondary);
        return;
    }
    const TodayApp& best = *totals_.best;
    paintAppIcon(p, QRectF(x, y + 2, 30, 30), appIconFace(best.appId), theme);
    RoasChip chip{Pulse::ownReturn(best), false, false};
    QSizeF size = chip.size();
    // y + 17 is the middle of the 34 px row; the icon, the chip and the two text lines are all
    // centred on it.
    paintRoasChip(p, QRectF(x + w - size.width(), y + 17 - size.height() / 2, size.width(), size.height()), chip,
                  theme);
    // The text starts after the 30 px icon and an 8 px gap and stops 8 px before the chip, so a
    // long name is elided and does not run under it.
    double tx = x + 38, tw = w - 38 - size.width() - 8;
    QFont body = semibold(Theme::asBody());
    double textH = lineHeight(body) + 1 + lineHeight(caption);
    double ty = y + 17 - textH / 2;
    drawLine(p, tx, ty, tw, q(best.name), body, theme.primary);
    drawLine(p, tx, ty + lineHeight(body) + 1, tw, Pulse::bestLine(best), caption, theme.secondary);
}

CounterTileView::CounterTileView(Kind kind, std::optional<std::int64_t> count, OpenSection openSection,
                                 QWidget* parent)
    : TodayTile(parent), kind_(kind), count_(count) {
    setFixedHeight(pulseTileHeight());
    setCursor(Qt::PointingHandCursor);
    Section section = kind == Kind::decisions ? Section::decisions : Section::reviews;
    help = kind == Kind::decisions ? "Decisions waiting · click to open" : "Reviews to answer · click to open";
    opens([openSection = std::move(openSection), section] {
        if (openSection) openSection(section);
    });
    // The figure as drawn, for accessibility and tests.
    setProperty("count", Pulse::countText(count_));
    // Carries the figure itself; without a name the screen reader would fall back to the help
    // text, which has no count in it.
    setAccessibleName((kind == Kind::decisions ? "Decisions waiting: " : "Reviews to answer: ") +
                      Pulse::countText(count_));
}

void CounterTileView::paint(QPainter& p, const Theme& theme) const {
    paintTileBackground(p, QRectF(rect()), 12, theme.card, theme);
    bool decisions = kind_ == Kind::decisions;
    QFont caption = Theme::asCaption();
    double x = 12, y = 12, w = width() - 24.0, h = lineHeight(caption);
    paintSymbol(p, QRectF(x, y + (h - 14) / 2, 14, 14), decisions ? "checkmark.circle" : "text.bubble",
                decisions ? theme.bad : theme.review);
    drawLine(p, x + 20, y, w - 20, decisions ? "Decisions waiting" : "Reviews to answer", caption, theme.secondary);
    QColor own = decisions ? theme.badText : theme.reviewText;
    // The tile's own colour is kept for counts that stand out; others are drawn in the secondary
    // grey.
    drawLine(p, x, y + h + 6, w, Pulse::countText(count_), metricFont(),
             Pulse::countStandsOut(count_) ? own : theme.secondary);
}

// Returns the strip with its layout and tiles parented to it, so they are deleted along with it.
QWidget* makePulse(const std::vector<TodayApp>& apps, bool unknown, std::optional<std::int64_t> waiting,
                   std::optional<std::int64_t> needReply, const OpenApp& open, const OpenSection& openSection,
                   bool compact, QWidget* parent) {
    auto* strip = new QWidget(parent);
    strip->setObjectName("pulse");
    PulseTotals totals = PulseTotals::of(apps);
    auto* money = new MoneyTileView(totals, unknown, open, strip);
    auto* best = new BestTileView(totals, unknown, open, strip);
    auto* decisions = new CounterTileView(CounterTileView::Kind::decisions, waiting, openSection, strip);
    auto* reviews = new CounterTileView(CounterTileView::Kind::reviews, needReply, openSection, strip);
    // The compact grid returns before the fixed widths below are set, so they hold for the single
    // row alone.
    if (compact) {
        auto* grid = new TileGridLayout(260, 12, strip);
        for (QWidget* tile : {static_cast<QWidget*>(money), static_cast<QWidget*>(best),
                              static_cast<QWidget*>(decisions), static_cast<QWidget*>(reviews)})
            grid->addWidget(tile);
        return strip;
    }
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Best and the two counters take 250 + 160 + 160 plus three 12 px gaps, 606 in all, and the
    // money tile stretches over the rest: 394 px in a 1000 px strip.
    best->setFixedWidth(250);
    decisions->setFixedWidth(160);
    reviews->setFixedWidth(160);
    row->addWidget(money, 1);
    row->addWidget(best);
    row->addWidget(decisions);
    row->addWidget(reviews);
    return strip;
}

TodayLegend::TodayLegend(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // sizePolicy() returns a copy, so it is changed and set back. Without the height-for-width
    // flag a layout would not ask heightForWidth(), and the four-line form would get the wrong
    // height.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The order matters: itemWidths() and paintEvent() give the first two entries a mark by index. The
// count of four is also built into fits() and heightForWidth().
QStringList TodayLegend::items() {
    return {"rank 10", "popularity", "ring = keywords in top 10", "bar = ad spend vs revenue, 7 days"};
}

std::vector<double> TodayLegend::itemWidths() const {
    QFont micro = Theme::asMicro();
    std::vector<double> widths;
    QStringList texts = items();
    // The 18 px are the 14 px mark and the 4 px gap before its text.
    for (int i = 0; i < texts.size(); ++i) widths.push_back((i < 2 ? 18 : 0) + textWidth(micro, texts[i]));
    return widths;
}

bool TodayLegend::fits(double width) const {
    // Three 16 px gaps between four items. Widths of 60, 75, 140 and 190 need 465 + 48 = 513, so
    // they fit in 600 but not in 500.
    double total = 3 * 16;
    for (double w : itemWidths()) total += w;
    return total <= width;
}

int TodayLegend::heightForWidth(int width) const {
    double line = lineHeight(Theme::asMicro());
    // One line, or four lines with three gaps of 3 px: a 13 px line gives 52 + 9 = 61. The gap has
    // to match the step in paintEvent().
    return int(std::ceil(fits(width) ? line : 4 * line + 3 * 3));
}

QSize TodayLegend::sizeHint() const { return {600, heightForWidth(width())}; }

void TodayLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QFont micro = Theme::asMicro();
    double line = lineHeight(micro);
    // The same test as in heightForWidth(), so the arrangement drawn is the one the height was
    // computed for.
    bool row = fits(width());
    std::vector<double> widths = itemWidths();
    QStringList texts = items();
    double x = 0, y = 0;
    for (int i = 0; i < texts.size(); ++i) {
        double tx = x;
        if (i == 0) {
            QPen dashed(theme.secondary, 1, Qt::CustomDashLine, Qt::FlatCap);
            dashed.setDashPattern({3, 3});
            p.setPen(dashed);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(x, y + line / 2 - 0.5, 14, 1));
            tx += 18;
        } else if (i == 1) {
            // The same 3 px height and shade as the popularity fill on the event cards, so the key
            // matches what it explains.
            capsule(p, QRectF(x, y + line / 2 - 1.5, 14, 3), faded(theme.secondary, 0.6));
            tx += 18;
        }
        drawLine(p, tx, y, width() - tx, texts[i], micro, theme.secondary);
        if (row)
            x += widths[i] + 16;
        else
            y += line + 3;
    }
}
