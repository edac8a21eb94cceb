/*
 * Builds and paints the Apple Ads board: summary tiles on top, a list of countries and the
 * keywords of the chosen one. AdsView hosts a loader that makes a new AdsBody for each reply and
 * hands it the country chosen in the old one. AdsBody holds the reply, the choice and the width
 * class, and rebuilds its whole content when the highlighted country or the class changes. Tiles
 * and rows get their values at construction and derive their texts and fractions through
 * AdsFigures. Painting and hover help take their rectangles from the same helpers, so a changed
 * measure has to be changed there.
 */
#include "boards/ads/widgets/AdsBoard.h"

#include <algorithm>
#include <numeric>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include "ui/kit/ActionButton.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/Loader.h"
#include "ui/kit/PointHelp.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

using namespace AdsFigures;

// Country and keyword rows share this height, and the text for an empty keyword list uses it too,
// so that text stands where a first row would.
constexpr double kRowHeight = 46;

QColor secondary(const Theme& theme, double opacity) { return faded(theme.secondary, opacity); }

QFont digits(double size, int weight) { return Theme::font(size, weight); }

// The radius is half the shorter side, so a bar narrower than its height still has a valid shape:
// 3 wide and 7 high gives a radius of 1.5. A width of 0 paints nothing, which is how a missing
// amount shows.
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (rect.width() <= 0) return;
    QPainterPath path;
    const double radius = std::min(rect.height(), rect.width()) / 2;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

void paintTile(QPainter& painter, const QRectF& rect, const Theme& theme) {
    QPainterPath path;
    path.addRoundedRect(rect, 12, 12);
    painter.fillPath(path, secondary(theme, 0.08));
}

// Fixed columns keep their width; the free ones share what is left.
std::vector<QRectF> columnRects(const QRectF& inner, const std::vector<double>& widths, double spacing) {
    // A negative width marks a free column. With an inner width of 300, widths {34, -1, 92} and
    // spacing 8, the fixed part is 16 + 126 = 142, the free column gets 158, and the columns start
    // at 0, 42 and 208. The test for an empty list keeps the unsigned size() - 1 from wrapping
    // around.
    double fixed = spacing * double(widths.empty() ? 0 : widths.size() - 1);
    int free = 0;
    for (double width : widths) {
        if (width < 0) ++free;
        else fixed += width;
    }
    // When the fixed columns alone need more than the inner width, the free ones shrink to 0 and
    // the later columns run past the right edge; none gets a negative width.
    const double share = free ? std::max(0.0, inner.width() - fixed) / free : 0;
    std::vector<QRectF> rects;
    double x = inner.left();
    for (double width : widths) {
        const double w = width < 0 ? share : width;
        rects.emplace_back(x, inner.top(), w, inner.height());
        x += w + spacing;
    }
    return rects;
}

// Long text is cut with an ellipsis to the box's width, and text is centred vertically whatever
// the caller passes in `align`. The painter keeps this font and pen afterwards, so callers set
// their own before drawing directly.
void drawText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment align) {
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

// The chip keeps its own size and sits at the right edge of the box, centred in height, so chips
// of different widths line up under a right-aligned heading.
void paintChip(QPainter& painter, const QRectF& box, std::optional<double> r, const Theme& theme) {
    const RoasChip chip{r, false, false};
    const QSizeF size = chip.size();
    paintRoasChip(painter, QRectF(box.right() - size.width(), box.center().y() - size.height() / 2, size.width(),
                                  size.height()),
                  chip, theme);
}

// Spend against revenue as two bar lines with their amounts.
void paintOutIn(QPainter& painter, const QRectF& box, const OutIn& lines, double label, const Theme& theme) {
    // The two lines and their gap make a block of 2 * 14 + 3 = 31, centred in the box. `label` is
    // the width kept for the amount at the right; the bar gets the rest less a gap of 6.
    const double lineHeight = 14, spacing = 3;
    double y = box.center().y() - (2 * lineHeight + spacing) / 2;
    // Each call moves `y` down to the next line, so the order of the two calls below is the order
    // on screen.
    auto line = [&](double fraction, const QColor& bar, const QString& text, const QColor& textColor) {
        const QRectF area(box.left(), y, std::max(0.0, box.width() - 6 - label), lineHeight);
        fillCapsule(painter, QRectF(area.left(), area.center().y() - 3.5, fillWidth(fraction, area.width(), 3, false), 7),
                    bar);
        drawText(painter, QRectF(box.right() - label, y, label, lineHeight), text, digits(11, QFont::Normal), textColor,
                 Qt::AlignRight);
        y += lineHeight + spacing;
    };
    line(lines.spendFraction, secondary(theme, 0.45), lines.spendText, theme.secondary);
    // Without revenue the fraction is 0, so no bar is drawn and the amount's text stands alone.
    // The bar's colour comes from the return, not from the size of the revenue.
    line(lines.revFraction, Tone::of(lines.roas, theme).solid, lines.revText, theme.primary);
}

// Draws in the track's own coordinates, moved to the left of the box and centred in its height.
// The rail from 3 to 59 has to match trackX, which puts rank 1 at 3 and rank 20 at 59; a change to
// one needs the other.
void paintOrganic(QPainter& painter, const QRectF& box, const Organic& track, const Theme& theme) {
    const QPointF origin(box.left(), box.center().y() - kTrackHeight / 2);
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen rail(secondary(theme, 0.25), 3, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(rail);
    painter.drawLine(QPointF(3, 7), QPointF(59, 7));
    QPen dash(secondary(theme, 0.6), 1, Qt::CustomDashLine, Qt::FlatCap);
    dash.setDashPattern({2, 2});
    painter.setPen(dash);
    // The dashed mark stands at rank 10, at about 29.5, and uses trackX so that a dot for rank 10
    // lies exactly on it.
    painter.drawLine(QPointF(trackX(10), 1), QPointF(trackX(10), 13));
    if (track.dotX) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(track.top10 ? theme.good : theme.secondary);
        painter.drawEllipse(QPointF(*track.dotX, 7), 4, 4);
    }
    // The translation has to be undone before the text is drawn, because the text's box is in the
    // widget's coordinates.
    painter.restore();
    drawText(painter, QRectF(box.left() + kTrackWidth + 6, box.top(), box.width() - kTrackWidth - 6, box.height()),
             track.text, digits(12, QFont::DemiBold), track.top10 ? theme.goodText : theme.secondary, Qt::AlignLeft);
}

// A line one point high. Its opacity multiplies the base tint of 0.25, so the 0.5 used between
// rows paints at 0.125 and stays fainter than the lines around a heading.
class Divider : public QWidget {
public:
    Divider(double opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), secondary(Theme::of(this), 0.25 * opacity_));
    }

private:
    double opacity_;
};

// A section of the lower half: outlined, its content clipped to the outline.
class Section : public QWidget {
public:
    explicit Section(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    // The cast holds because the constructor installs a QVBoxLayout; giving a section another kind
    // of layout would break it.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    // Children paint over their parent, so rounded painting alone would leave their square corners
    // showing. The mask cuts the children as well, and it is made anew here because it does not
    // follow the widget's size by itself.
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(secondary(Theme::of(this), 0.2), 1));
        painter.setBrush(Qt::NoBrush);
        // Moved in by half a point so that the pen, 1 wide and centred on its path, falls inside
        // the widget and is not cut in half by its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// The "paid + top 10" swatch: a wash with a stripe along its leading edge.
class Swatch : public QWidget {
public:
    explicit Swatch(QWidget* parent) : QWidget(parent) { setFixedSize(10, 10); }

protected:
    // Uses the same wash and the same stripe of 3 as a flagged keyword row, so the legend and the
    // rows it explains have to change together.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Theme& theme = Theme::of(this);
        painter.fillRect(rect(), theme.wash(theme.warn));
        painter.fillRect(QRectF(0, 0, 3, 10), theme.warn);
    }
};

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setFont(font);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color);
    shown->setPalette(palette);
    return shown;
}

// Installs the layout on `holder` and returns it for the caller to fill. The side inset of 14 is
// also that of the column heads and the rows, which keeps their left edges in one line.
QHBoxLayout* headingRow(QWidget* holder) {
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);
    return row;
}

// The countries as one Tab stop: Up and Down (Home, End) choose the country
// before or after the chosen one, as a click on its row does.
class CountryKeys : public QWidget {
public:
    // The chosen row and the count are fixed for this widget's life. A new choice reaches the
    // screen through a rebuild, which makes a new CountryKeys with the new row.
    CountryKeys(int chosen, int count, std::function<void(int)> choose)
        : chosen_(chosen), count_(count), choose_(std::move(choose)) {
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName("Countries");
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const FocusRing::RowStep step = FocusRing::rowStep(event->key(), chosen_, count_);
        // Keys that are no row step, an empty list and combinations with a modifier go on to the
        // base class, so that other handlers can still get them. The keypad modifier is let
        // through because arrow keys carry it on macOS.
        if (step.kind == FocusRing::RowStep::none || count_ == 0 || (event->modifiers() & ~Qt::KeypadModifier)) {
            QWidget::keyPressEvent(event);
            return;
        }
        // A step that ends on the chosen row is used up without a call. The callback can replace
        // the whole list, this widget included, so nothing may touch members after it.
        if (step.kind == FocusRing::RowStep::move && step.row != chosen_ && choose_) choose_(step.row);
    }
    // The chosen row draws the ring.
    void focusInEvent(QFocusEvent* event) override {
        // The ring depends on this widget's focus but is painted by a child row, so the whole list
        // is repainted when the focus comes or goes.
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    int chosen_, count_;
    std::function<void(int)> choose_;
};

// The rows one under another on `list`, scrolling where the context scrolls.
QWidget* rowsScroller(const std::vector<QWidget*>& rows, const UiContext& context, QWidget* parent,
                      QWidget* list = new QWidget) {
    // `list` becomes the parent of the rows and dividers. The countries pass their CountryKeys
    // here; the default argument makes a fresh plain widget for each call that leaves it out.
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* row : rows) {
        // The direct parent matters: a highlighted country row asks its parent whether to draw the
        // focus ring, and the key handler finds the rows as children of the list.
        row->setParent(list);
        row->setFixedHeight(int(kRowHeight));
        column->addWidget(row);
        column->addWidget(new Divider(0.5, list));
    }
    // Takes up the spare height, so a short list stays at the top and its rows are not spread out.
    column->addStretch(1);
    return makeScroller(list, context, parent);
}

}  // namespace

// Lets each subclass supply its help for a point through helpAt, so one tile can explain several
// areas. An event that is not used up for help goes through the normal QWidget handling.
bool AdsHelpWidget::event(QEvent* event) {
    if (showPointHelp(this, event, [this](QPointF point) { return helpAt(point); })) return true;
    return QWidget::event(event);
}

// The hero: "$ out" and "$ in" against one scale, the return and the campaigns.
AdsHeroTile::AdsHeroTile(Hero hero, QWidget* parent) : AdsHelpWidget(parent), hero_(std::move(hero)) {
    // Fixed in height, so the tile keeps the height of its size hint while its width grows with
    // the row.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

namespace {

constexpr double kLineHeight = 16, kLineSpacing = 8;

// Measures of the block at the right of the hero, the return chip over the campaigns text. The
// size hint and the painting both take them from heroSide, so the space asked for is the space
// used.
struct HeroSide {
    QSizeF chip;
    double captionHeight, width, height;
};

HeroSide heroSide(const Hero& hero) {
    HeroSide side;
    // The chip's flags have to equal those used in paintEvent; otherwise the chip would be painted
    // into a rectangle measured for another one.
    side.chip = RoasChip{hero.roas, true, false}.size();
    QFontMetricsF caption(Theme::asMicro());
    side.captionHeight = caption.height();
    side.width = std::max(side.chip.width(), caption.horizontalAdvance(hero.campaigns));
    side.height = side.chip.height() + 4 + side.captionHeight;
    return side;
}

}  // namespace

QSize AdsHeroTile::sizeHint() const {
    const HeroSide side = heroSide(hero_);
    const double lines = 2 * kLineHeight + kLineSpacing;
    // The width adds the label, bar and amount (34, 120, 92) with gaps of 8, a gap of 18, the side
    // block and two insets of 16. The height is the taller of the lines (2 * 16 + 8 = 40) and the
    // side block, plus two insets of 12.
    return {int(34 + 8 + 120 + 8 + 92 + 18 + side.width + 32), int(std::max(lines, side.height) + 24)};
}

QSize AdsHeroTile::minimumSizeHint() const { return {240, sizeHint().height()}; }

void AdsHeroTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    paintTile(painter, QRectF(rect()), theme);
    const QRectF inner = QRectF(rect()).adjusted(16, 12, -16, -12);
    const HeroSide side = heroSide(hero_);
    const double sideLeft = inner.right() - side.width;
    // The lines take what the side block and its gap of 18 leave, never less than 0, and are
    // centred on the same middle as that block.
    const QRectF lines(inner.left(), inner.center().y() - (2 * kLineHeight + kLineSpacing) / 2,
                       std::max(0.0, sideLeft - 18 - inner.left()), 2 * kLineHeight + kLineSpacing);
    auto bigLine = [&](double top, const HeroLine& line, const QColor& color) {
        const auto boxes = columnRects(QRectF(lines.left(), top, lines.width(), kLineHeight), {34, -1, 92}, 8);
        drawText(painter, boxes[0], line.label, Theme::asCaption(), theme.secondary, Qt::AlignLeft);
        // Here a fraction of 1 or more fills exactly the bar's column, and an amount above 0 shows
        // at least 4 points.
        fillCapsule(painter,
                    QRectF(boxes[1].left(), boxes[1].center().y() - 6, fillWidth(line.fraction, boxes[1].width(), 4, true),
                           12),
                    color);
        drawText(painter, boxes[2], line.value, digits(12, QFont::DemiBold), theme.primary, Qt::AlignRight);
    };
    bigLine(lines.top(), hero_.out, secondary(theme, 0.45));
    // Only the revenue line takes the colour of the return; the spend line stays neutral, so
    // colour speaks of the result.
    bigLine(lines.top() + kLineHeight + kLineSpacing, hero_.in, Tone::of(hero_.roas, theme).solid);

    // The side block is centred by its full height. The chip is then centred on the block's width,
    // because the campaigns text can be the wider of the two.
    const double top = inner.center().y() - side.height / 2;
    const double middle = sideLeft + side.width / 2;
    paintRoasChip(painter, QRectF(middle - side.chip.width() / 2, top, side.chip.width(), side.chip.height()),
                  RoasChip{hero_.roas, true, false}, theme);
    drawText(painter, QRectF(sideLeft, top + side.chip.height() + 4, side.width, side.captionHeight), hero_.campaigns,
             Theme::asMicro(), theme.secondary, Qt::AlignHCenter);
}

// The installs, the cost per install and the paying customers.
AdsInstallsTile::AdsInstallsTile(InstallsTile tile, QWidget* parent) : AdsHelpWidget(parent), tile_(std::move(tile)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

namespace {

// This font and the next one are used for measuring as well as painting. Setting another font in
// paintEvent alone would shift the text against its capsule and the help area.
QFont chipFont() { return digits(12, QFont::DemiBold); }
QFont installsFont() { return digits(26, QFont::Bold); }

}  // namespace

QSize AdsInstallsTile::sizeHint() const {
    QFontMetricsF big(installsFont()), chip(chipFont());
    // The height is the figure's line, a gap of 6, the chip with 2 points of padding and two
    // insets of 12.
    return {220, int(big.height() + 6 + chip.height() + 2 + 24)};
}

QSize AdsInstallsTile::minimumSizeHint() const { return {160, sizeHint().height()}; }

// Repeats the layout of paintEvent to find the text to the right of the chip: the chip is its text
// plus 16, followed by a gap of 6. The two have to stay in step, since both the drawing and the
// hover help use this rectangle.
QRectF AdsInstallsTile::payingRect() const {
    if (!tile_.paying) return {};
    QFontMetricsF big(installsFont()), chip(chipFont()), micro(Theme::asMicro());
    const QRectF inner = QRectF(rect()).adjusted(14, 12, -14, -12);
    const double height = big.height() + 6 + chip.height() + 2;
    const double top = inner.center().y() - height / 2 + big.height() + 6;
    const double chipWidth = chip.horizontalAdvance(tile_.perInstall) + 16;
    return {inner.left() + chipWidth + 6, top, micro.horizontalAdvance(*tile_.paying), chip.height() + 2};
}

QString AdsInstallsTile::helpAt(const QPointF& point) const {
    // Without paying customers payingRect is empty and contains no point, so the tile's general
    // help answers everywhere.
    if (tile_.payingHelp && payingRect().contains(point)) return *tile_.payingHelp;
    return tile_.help;
}

void AdsInstallsTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    paintTile(painter, QRectF(rect()), theme);
    QFontMetricsF big(installsFont()), chip(chipFont());
    const QRectF inner = QRectF(rect()).adjusted(14, 12, -14, -12);
    const double height = big.height() + 6 + chip.height() + 2;
    const double top = inner.center().y() - height / 2;
    // The glyph and the figure share the first baseline.
    const double baseline = top + big.ascent();
    const QFont glyphFont = Theme::font(15, QFont::Normal);
    painter.setFont(glyphFont);
    painter.setPen(theme.secondary);
    // drawText with a point takes the baseline, not the top, which lets two sizes of text stand on
    // one line.
    painter.drawText(QPointF(inner.left(), baseline), QStringLiteral("⤓"));
    const double glyph = QFontMetricsF(glyphFont).horizontalAdvance(QStringLiteral("⤓"));
    painter.setFont(installsFont());
    painter.setPen(theme.primary);
    painter.drawText(QPointF(inner.left() + glyph + 6, baseline), tile_.installs);

    const QRectF chipRect(inner.left(), top + big.height() + 6, chip.horizontalAdvance(tile_.perInstall) + 16,
                          chip.height() + 2);
    fillCapsule(painter, chipRect, secondary(theme, 0.1));
    drawText(painter, chipRect, tile_.perInstall, chipFont(), theme.primary, Qt::AlignHCenter);
    if (tile_.paying)
        drawText(painter, payingRect(), *tile_.paying, Theme::asMicro(), theme.secondary, Qt::AlignLeft);
}

// Spend and installs split by country, coloured by each country's return.
AdsShareBlock::AdsShareBlock(ShareRow spend, ShareRow installs, QWidget* parent)
    : AdsHelpWidget(parent), spend_(std::move(spend)), installs_(std::move(installs)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Each of the two rows is 29 high: a bar of 12, a gap of 2 and a flag line of 15. Between them lie
// 4 points, and 20 are the insets.
QSize AdsShareBlock::sizeHint() const { return {360, 2 * 29 + 4 + 20}; }

QSize AdsShareBlock::minimumSizeHint() const { return {200, sizeHint().height()}; }

// `index` is 0 for spend and 1 for installs. The 22 taken from the left is the label's 14 and a
// gap of 8. In a tile 82 high the inner middle is at 41, so the rows start at 41 - 31 = 10 and at
// 43.
QRectF AdsShareBlock::rowArea(int index) const {
    const QRectF inner = QRectF(rect()).adjusted(14, 10, -14, -10);
    const double top = inner.center().y() - (2 * 29 + 4) / 2.0 + index * (29 + 4);
    return {inner.left() + 14 + 8, top, std::max(0.0, inner.width() - 22), 29};
}

std::vector<AdsShareBlock::Segment> AdsShareBlock::segments(const ShareRow& row, const QRectF& area) const {
    // One point of each pair's width goes to the gap after it.
    const double w = area.width() - double(row.shares.size());
    std::vector<Segment> out;
    double x = area.left();
    for (std::size_t i = 0; i < row.shares.size(); ++i) {
        // Held at 0 because a very narrow area or a negative amount would otherwise give a bar
        // that runs backwards.
        const double width = std::max(0.0, row.shares[i].share * w);
        out.push_back({QRectF(x, area.top(), width, 12), i});
        x += width + 1;
    }
    // The part for the remaining countries has no index. Painting gives it a neutral colour, and
    // the hover help treats it as no country at all.
    if (row.remainder > 0) out.push_back({QRectF(x, area.top(), row.remainder * w, 12), std::nullopt});
    return out;
}

// Recomputes the segments for the current size and looks for the bar under the point. The flags
// below a bar, the gaps and the remainder are no country's bar, so they get the general help.
QString AdsShareBlock::helpAt(const QPointF& point) const {
    const ShareRow* rows[] = {&spend_, &installs_};
    for (int i = 0; i < 2; ++i)
        for (const Segment& segment : segments(*rows[i], rowArea(i)))
            if (segment.share && segment.bar.contains(point)) return rows[i]->shares[*segment.share].help;
    return QStringLiteral("Share of spend and installs by country · colour = country ROAS");
}

void AdsShareBlock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    paintTile(painter, QRectF(rect()), theme);
    const ShareRow* rows[] = {&spend_, &installs_};
    const QString labels[] = {QStringLiteral("$"), QStringLiteral("⤓")};
    const QFont flagFont = Theme::font(11, QFont::Normal);
    for (int i = 0; i < 2; ++i) {
        const QRectF area = rowArea(i);
        drawText(painter, QRectF(area.left() - 22, area.top(), 14, 12), labels[i], Theme::asCaption(), theme.secondary,
                 Qt::AlignLeft);
        painter.save();
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(area.left(), area.top(), area.width(), 12), 6, 6);
        // The clip rounds the two outer ends of the whole row while the segments between them stay
        // square. It also cuts off bars that would run past the area when the shares add up to
        // more than 1.
        painter.setClipPath(capsule);
        for (const Segment& segment : segments(*rows[i], area)) {
            const QColor color = segment.share ? Tone::of(rows[i]->shares[*segment.share].roas, theme).solid
                                               : secondary(theme, 0.25);
            painter.fillRect(segment.bar, color);
        }
        // The flags lie below the bar and so outside the clip, which is why they are drawn in a
        // second pass after the restore.
        painter.restore();
        for (const Segment& segment : segments(*rows[i], area)) {
            if (!segment.share || !rows[i]->shares[*segment.share].flagged) continue;
            const QRectF box(segment.bar.left(), area.top() + 14, segment.bar.width(), 15);
            painter.setFont(flagFont);
            painter.setPen(theme.primary);
            painter.drawText(box, Qt::AlignCenter,
                             QString::fromStdString(flag(rows[i]->shares[*segment.share].cc)));
        }
    }
}

AdsColumnHead::AdsColumnHead(std::vector<AdsColumn> columns, QWidget* parent)
    : AdsHelpWidget(parent), columns_(std::move(columns)) {
    setFixedHeight(26);
}

namespace {

// Mirrors the columns of the rows below, with the same inset of 14 and spacing of 12. A column
// marked keywordSpend ignores its own width and asks keywordSpendWidth for the full row width, as
// the keyword rows do, so head and rows narrow together.
std::vector<QRectF> headRects(const QRect& rect, const std::vector<AdsColumn>& columns) {
    std::vector<double> widths;
    for (const AdsColumn& column : columns)
        widths.push_back(column.keywordSpend ? keywordSpendWidth(rect.width()) : column.width);
    return columnRects(QRectF(rect).adjusted(14, 5, -14, -5), widths, 12);
}

}  // namespace

QString AdsColumnHead::helpAt(const QPointF& point) const {
    const auto rects = headRects(rect(), columns_);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (rects[i].contains(point)) return columns_[i].help;
    // The gaps between columns and the edges have no help.
    return {};
}

void AdsColumnHead::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Theme& theme = Theme::of(this);
    painter.fillRect(rect(), secondary(theme, 0.05));
    const auto rects = headRects(rect(), columns_);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        drawText(painter, rects[i], columns_[i].text, Theme::font(11, QFont::Normal), theme.secondary,
                 columns_[i].align);
}

// `largest` is the spend that a full name bar stands for, and `highlighted` does not change
// afterwards: another choice arrives as a new row from a rebuild.
AdsCountryRow::AdsCountryRow(AdsCountry country, double largest, bool highlighted, std::function<void()> pick,
                             QWidget* parent)
    : AdsHelpWidget(parent), country_(std::move(country)), largest_(largest), highlighted_(highlighted),
      pick_(std::move(pick)) {
    setCursor(Qt::PointingHandCursor);
}

QString AdsCountryRow::helpAt(const QPointF&) const { return countryTip(country_); }

void AdsCountryRow::click() {
    // The callback can rebuild the body and retire this row, so nothing may follow the call.
    if (pick_) pick_();
}

void AdsCountryRow::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only inside the row, so a press can still be called off by dragging away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

void AdsCountryRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    if (highlighted_) painter.fillRect(rect(), faded(theme.accent, 0.16));
    // The list holds the keyboard focus, not the row, so the highlighted row draws the ring for
    // its parent.
    if (highlighted_ && parentWidget() && showsFocusRing(parentWidget()))
        paintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 6, theme);
    // These widths repeat those of the column head in countriesList; a change to one alone moves
    // the cells away from their headings.
    const auto boxes = columnRects(QRectF(rect()).adjusted(14, 0, -14, 0), {130, -1, 44, 58}, 12);

    // Flag and name over a thin bar of spend against the first country's.
    const double blockTop = boxes[0].center().y() - (18 + 3 + 3) / 2.0;
    const QFont flagFont = Theme::font(16, QFont::Normal);
    const QString flagText = QString::fromStdString(flag(country_.cc));
    painter.setFont(flagFont);
    painter.setPen(theme.primary);
    const double flagWidth = QFontMetricsF(flagFont).horizontalAdvance(flagText);
    painter.drawText(QRectF(boxes[0].left(), blockTop, flagWidth, 18), Qt::AlignVCenter, flagText);
    // The name gets what the flag and a gap of 7 leave of the 130; a longer name is cut with an
    // ellipsis.
    drawText(painter, QRectF(boxes[0].left() + flagWidth + 7, blockTop, 130 - flagWidth - 7, 18),
             countryName(country_.cc), Theme::asCaption(), theme.primary, Qt::AlignLeft);
    // 7 * 0.45 gives a bar of 3.15, centred in the slot of 3 under the name, whose middle is at 18
    // + 3 + 1.5.
    const double barHeight = 7 * 0.45;
    paintBar(painter, QRectF(boxes[0].left(), blockTop + 18 + 3 + 1.5 - barHeight / 2, 130, barHeight),
             Bar{nameBarFraction(country_, largest_), theme.secondary, 130, barHeight}, theme);

    paintOutIn(painter, boxes[1], outIn(country_.spend, country_.rev), 44, theme);
    drawText(painter, boxes[2], QString::number(country_.installs), digits(12, QFont::Normal), theme.secondary,
             Qt::AlignRight);
    paintChip(painter, boxes[3], ratio(country_.rev, country_.spend), theme);
}

// The flag is worked out once from the member and not from the parameter, which has been moved
// from by then. The name is qualified because it is the free function that is meant.
AdsKeywordRow::AdsKeywordRow(AdsKeyword keyword, QWidget* parent)
    : AdsHelpWidget(parent), keyword_(std::move(keyword)), flagged_(AdsFigures::flagged(keyword_)) {}

namespace {

// One source for painting, termRect and organicRect, so the organic help answers exactly over the
// organic column. The free first column is the keyword itself.
std::vector<QRectF> keywordBoxes(const QRect& rect) {
    return columnRects(QRectF(rect).adjusted(14, 0, -14, 0), {-1, keywordSpendWidth(rect.width()), 44, 64, 104}, 12);
}

}  // namespace

// A keyword row keeps its fixed columns (230, 44, 64, 104) while the word
// keeps room for a usual phrase; a narrower row narrows the spend column.
double keywordSpendWidth(double rowWidth) {
    // The other columns, gaps and insets take 28 + 48 + 212 = 288. The spend column gets what is
    // left after kKeywordRoom, so it has its full 230 from a row of 518 plus that room, and stops
    // shrinking at 150, from where the keyword gives way.
    const double others = 2 * 14 + 4 * 12 + 44 + 64 + 104;
    return std::clamp(rowWidth - others - kKeywordRoom, 150.0, 230.0);
}

// Side by side, the countries take 500 where the keywords still get their
// room beside them, and give up to 80 of that on a narrower wide board.
double wideCountriesWidth(double boardWidth) {
    // The board's two insets of 22 and the gap of 16 leave its width less 60. The keywords want
    // 518 plus kKeywordRoom, so the countries reach 500 at a board of 1078 plus that room and are
    // at 420 from 998 plus it downwards.
    const double lists = boardWidth - 2 * 22 - 16;
    const double keywords = 2 * 14 + 4 * 12 + 44 + 64 + 104 + kKeywordRoom + 230;
    return std::clamp(lists - keywords, 420.0, 500.0);
}

QRectF AdsKeywordRow::termRect() const { return keywordBoxes(rect())[0]; }

QRectF AdsKeywordRow::organicRect() const { return keywordBoxes(rect())[4]; }

QString AdsKeywordRow::helpAt(const QPointF& point) const {
    // The organic column explains the rank mark; the rest of the row gives the keyword's full
    // figures.
    if (organicRect().contains(point)) return organic(keyword_.rank, keyword_.rankDay.has_value()).help;
    return kwTip(keyword_);
}

void AdsKeywordRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    // Painted first so that the texts and bars lie over the wash.
    if (flagged_) {
        painter.fillRect(rect(), theme.wash(theme.warn));
        painter.fillRect(QRectF(0, 0, 3, height()), theme.warn);
    }
    const auto boxes = keywordBoxes(rect());
    drawText(painter, boxes[0], QString::fromStdString(keyword_.term), Theme::font(13, QFont::Medium), theme.primary,
             Qt::AlignLeft);
    paintOutIn(painter, boxes[1], outIn(keyword_.spend, keyword_.rev), 40, theme);
    drawText(painter, boxes[2], QString::number(keyword_.installs), digits(12, QFont::Normal), theme.secondary,
             Qt::AlignRight);
    paintChip(painter, boxes[3], ratio(keyword_.rev, keyword_.spend), theme);
    paintOrganic(painter, boxes[4], organic(keyword_.rank, keyword_.rankDay.has_value()), theme);
}

// The body has no real width yet, so the first width class comes from the board width in the
// context. resizeEvent corrects it if the actual width falls into another class. The layout must
// be in place before rebuild, which adds the content to it.
AdsBody::AdsBody(AdsBoardFeed feed, QWidget* parent)
    : QWidget(parent), feed_(std::move(feed)), wc_(::widthClass(UiContext::of(parent ? parent : this).boardWidth)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// The comparison is with the country now highlighted, which can be the default. Selecting that
// default stores it without a rebuild, and the stored choice then survives a reload that puts
// another country first.
void AdsBody::select(const std::string& cc) {
    const bool same = highlightedCountry(feed_, chosen_) == cc;
    chosen_ = cc;
    if (!same) rebuild();
}

void AdsBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const WidthClass wc = ::widthClass(width());
    if (wc == wc_) {
        // Within the wide class only the split between the two lists depends on the width, so it
        // is adjusted in place and scroll positions are kept.
        if (wc_ == WidthClass::wide && countries_) countries_->setFixedWidth(int(wideCountriesWidth(width())));
        return;
    }
    // Set before the rebuild, which reads the class to choose the layout.
    wc_ = wc;
    rebuild();
}

// Replaces the whole content from the reply, the choice and the width class. Widgets from before
// the call are retired, so callers have to fetch pointers to the lists anew afterwards.
void AdsBody::rebuild() {
    // A click on a row rebuilds from inside that row's own event handler.
    retireContent(content_);
    const UiContext context = UiContext::of(this);
    const bool wide = wc_ == WidthClass::wide;
    auto* board = new QWidget;
    auto* column = new QVBoxLayout(board);
    const int side = wc_ == WidthClass::compact ? 14 : 22;
    column->setContentsMargins(side, 18, side, 18);
    column->setSpacing(14);
    column->addWidget(tiles(board));

    auto* lists = new AdaptiveStack(!wide, 16, board);
    QWidget* countries = countriesList(lists);
    // Without any country this falls back to "us", so the keyword list always has a code for its
    // heading, while the countries list highlights nothing.
    QWidget* keywords = keywordsList(selectedCountry(feed_, chosen_), lists);
    // Kept so that resizeEvent can adjust the width without a rebuild.
    countries_ = countries;
    if (wide) {
        countries->setFixedWidth(int(wideCountriesWidth(width() > 0 ? width() : context.boardWidth)));
    } else {
        // Stacked lists get fixed heights, with spare room going to the stretch below; side by
        // side they share the height that the column's stretch gives them.
        countries->setFixedHeight(300);
        keywords->setFixedHeight(460);
    }
    lists->addWidget(countries);
    lists->addWidget(keywords);
    // The sections fill the stack's width when stacked and its height when
    // side by side, rather than sitting at the leading or top edge.
    lists->boxLayout()->setAlignment(countries, Qt::Alignment());
    lists->boxLayout()->setAlignment(keywords, Qt::Alignment());
    if (wide) {
        column->addWidget(lists, 1);
    } else {
        column->addWidget(lists);
        column->addStretch(1);
    }
    content_ = makeBoardScroll(!wide, board, context, this);
    layout()->addWidget(content_);
    // Runs last because the order can be set only for widgets that are already in the tree.
    FocusRing::readingOrder(this);
}

// Makes the three tiles without a parent, since the width class decides which container takes
// them: a TileRow when compact, a plain row otherwise.
QWidget* AdsBody::tiles(QWidget* parent) {
    auto* hero = new AdsHeroTile(AdsFigures::hero(feed_));
    auto* installs = new AdsInstallsTile(installsTile(feed_));
    auto* shares = new AdsShareBlock(spendShares(feed_), installShares(feed_));
    if (wc_ == WidthClass::compact) {
        auto* row = new TileRow(WidthClass::compact, 300, 12, parent);
        row->addTile(hero);
        row->addTile(installs);
        row->addTile(shares);
        return row;
    }
    auto* row = new QWidget(parent);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    for (QWidget* tile : {static_cast<QWidget*>(hero), static_cast<QWidget*>(installs), static_cast<QWidget*>(shares)})
        tile->setParent(row);
    installs->setMaximumWidth(220);
    installs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    shares->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The hero keeps its own height at the top, while the other two are set to expand and fill the
    // height of the row. The hero and the shares split the spare width evenly; the installs tile
    // stops at 220.
    line->addWidget(hero, 1, Qt::AlignTop);
    line->addWidget(installs, 0);
    line->addWidget(shares, 1);
    return row;
}

QWidget* AdsBody::countriesList(QWidget* parent) {
    auto* section = new Section(parent);
    const Theme& theme = Theme::of(parent);
    auto* heading = new QWidget(section);
    QHBoxLayout* row = headingRow(heading);
    row->addWidget(new BrandIconView(BrandIcon::globeMeridian, 16, BrandIconStyle::color, heading));
    row->addWidget(label("Countries", Theme::font(13, QFont::DemiBold), theme.primary, heading));
    row->addStretch(1);
    QLabel* right = label("$ ▾", Theme::asMicro(), theme.secondary, heading);
    right->setToolTip("Sorted by spend");
    row->addWidget(right);
    section->column()->addWidget(heading);
    section->column()->addWidget(new Divider(1, section));
    // Widths as in AdsCountryRow's painting, where -1 is the free column.
    section->column()->addWidget(new AdsColumnHead({{"", 130, Qt::AlignLeft, {}},
                                                    {"$ out · $ in", -1, Qt::AlignLeft, {}},
                                                    {"⤓", 44, Qt::AlignRight, {}},
                                                    {"ROAS", 58, Qt::AlignRight, {}}},
                                                   section));
    section->column()->addWidget(new Divider(1, section));

    const double largest = largestSpend(feed_);
    const auto highlighted = highlightedCountry(feed_, chosen_);
    std::vector<QWidget*> rows;
    std::vector<std::string> codes;
    // Stays 0 when the highlighted country is not in this reply, as can happen with a choice kept
    // over a reload; the keys then step from the first row.
    int chosen = 0;
    for (const AdsCountry& country : AdsFigures::countries(feed_)) {
        // The click handler outlives the loop, so it captures its own copy of the code.
        const std::string cc = country.cc;
        if (highlighted == cc) chosen = int(codes.size());
        codes.push_back(cc);
        rows.push_back(new AdsCountryRow(country, largest, highlighted == cc, [this, cc] { select(cc); }));
    }
    // The row number indexes `codes`, copied into the callback in the order of the rows. After
    // select has rebuilt the board, countryKeys_ is the new list and no longer the one whose key
    // press is being handled.
    countryKeys_ = new CountryKeys(chosen, int(codes.size()), [this, codes](int row) {
        // The new list takes the keys on, with its chosen row in sight.
        select(codes[std::size_t(row)]);
        if (!countryKeys_) return;
        // Marks the focus change as made from the keyboard, as Qt does for Tab, before the focus
        // moves to the new list.
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        countryKeys_->setFocus(Qt::TabFocusReason);
        // The rows were given to the list in order, so the position among its children is the row
        // number. The size is checked before the index is used.
        if (const auto shown = countryKeys_->findChildren<AdsCountryRow*>(); std::size_t(row) < shown.size())
            FocusRing::bringIntoView(shown[std::size_t(row)]);
    });
    // Passing countryKeys_ as the list makes it the parent of the rows, which the focus ring and
    // the lookup above depend on.
    section->column()->addWidget(rowsScroller(rows, UiContext::of(parent), section, countryKeys_), 1);
    return section;
}

// Shows the keywords of one country in the reply's order, or a single line of text when there are
// none. It is built anew for each chosen country.
QWidget* AdsBody::keywordsList(const std::string& cc, QWidget* parent) {
    auto* section = new Section(parent);
    const Theme& theme = Theme::of(parent);
    auto* heading = new QWidget(section);
    QHBoxLayout* row = headingRow(heading);
    row->addWidget(label(QString::fromStdString(flag(cc)), Theme::font(15, QFont::Normal), theme.primary, heading));
    row->addWidget(label("Keywords", Theme::font(13, QFont::DemiBold), theme.primary, heading));
    row->addStretch(1);
    auto* legend = new QWidget(heading);
    auto* legendRow = new QHBoxLayout(legend);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(5);
    legendRow->addWidget(new Swatch(legend));
    legendRow->addWidget(label("paid + top 10", Theme::asMicro(), theme.secondary, legend));
    legend->setToolTip("Paying for a word we already rank top 10 on");
    row->addWidget(legend);
    section->column()->addWidget(heading);
    section->column()->addWidget(new Divider(1, section));
    // The last value in the second column marks it as the keyword spend column, so its width of
    // 230 gives way to the computed one. The others have to match keywordBoxes.
    section->column()->addWidget(new AdsColumnHead({{"", -1, Qt::AlignLeft, {}},
                                                    {"$ out ▾ · $ in", 230, Qt::AlignLeft, {}, true},
                                                    {"⤓", 44, Qt::AlignRight, {}},
                                                    {"ROAS", 64, Qt::AlignRight, {}},
                                                    {"organic", 104, Qt::AlignLeft, "Organic rank today · dashed = rank 10"}},
                                                   section));
    section->column()->addWidget(new Divider(1, section));

    const auto& keywords = keywordRows(feed_, cc);
    // An empty list returns early with the heading and column head in place, so the section keeps
    // its look while the choice moves between countries.
    if (keywords.empty()) {
        QLabel* empty =
            label("No keyword spend in this country in the last 7 days", Theme::asCaption(), theme.secondary, section);
        // Where a first row's text would stand: the heading's inset, a row's
        // height. The label's own contents margins would not hold: QFrame
        // sets them from its frame when the label is first shown.
        empty->setFixedHeight(int(kRowHeight));
        auto* inset = new QVBoxLayout;
        inset->setContentsMargins(14, 0, 14, 0);
        inset->addWidget(empty);
        section->column()->addLayout(inset);
        section->column()->addStretch(1);
        return section;
    }
    std::vector<QWidget*> rows;
    for (const AdsKeyword& keyword : keywords) rows.push_back(new AdsKeywordRow(keyword));
    QWidget* scroller = rowsScroller(rows, UiContext::of(parent), section);
    // The scroller becomes a stop for the keyboard only when it is a QScrollArea; the cast gives
    // null for another kind of widget.
    if (auto* area = qobject_cast<QScrollArea*>(scroller)) FocusRing::scrollStop(area, "Keywords");
    section->column()->addWidget(scroller, 1);
    return section;
}

AdsView::AdsView(const AppRow& app, QWidget* parent, FeedRunner* runner) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A reload builds a new body with the country the user chose, even one
    // the new reply leaves out: its keywords list then says it had no spend
    // there, and the choice is still there when a later reply lists it again.
    auto shown = std::make_shared<QPointer<AdsBody>>();
    // The loader's callback keeps the last body in a QPointer, which turns null when that body is
    // deleted. The shared pointer around it lets all copies of the callback see the same one.
    layout->addWidget(new Loader<AdsBoardFeed>(
        {"adsboard", app.id}, "feed.py",
        [shown](const AdsBoardFeed& feed, std::function<void()>) -> QWidget* {
            // Read before the new body is made and stored below; from then on the old choice could
            // no longer be reached. On the first load there is no body and so no choice.
            std::optional<std::string> chosen = *shown ? (*shown)->chosen() : std::nullopt;
            auto* body = new AdsBody(feed);
            // Rebuilds the fresh body only if the choice differs from the country it highlights by
            // default.
            if (chosen) body->select(*chosen);
            *shown = body;
            return body;
        },
        this, runner));
}
