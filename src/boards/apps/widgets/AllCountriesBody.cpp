/*
 * Shows how one app does across countries: three tiles of totals, a table that can be sorted and
 * searched, and a footer with the count. AllCountriesBody holds the feed, the query, the sort and
 * the current country; the heads and the rows read them back through a pointer each time they
 * paint. A click on a head, typed text or choices taken over from another body change that state
 * and end in refresh(), which builds the rows anew before it updates the widgets. Heads and rows
 * work out their columns by the same call, which keeps them aligned. Picking, adding and going
 * back leave through the Actions callbacks.
 */
#include "boards/apps/widgets/AllCountriesBody.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolTip>
#include <QVBoxLayout>

#include "base/Countries.h"
#include "boards/apps/widgets/CountriesText.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

using AllCountries::Col;

using CountriesText::grouped;
using CountriesText::nameOf;
using CountriesText::shade;

QColor tertiary(const Theme& theme) { return faded(theme.secondary, 0.6); }

using AllCountries::Columns;

// The corner radius is half the height, which gives round ends. It leaves the painter without a
// pen, so text drawn afterwards must set one first.
void paintCapsule(QPainter& p, const QRectF& r, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// A bar as wide as its rect, filled from the leading edge by the fraction.
void paintTrack(QPainter& p, const QRectF& r, double fraction, const QColor& fill, const QColor& track) {
    // The whole track goes down first and the filled part is painted over its leading end, so both
    // share the same rounded start.
    paintCapsule(p, r, track);
    const double filled = AllCountries::trackFill(fraction, r.width());
    if (filled > 0) paintCapsule(p, QRectF(r.left(), r.top(), filled, r.height()), fill);
}

// The entered and left counts after their arrows; the width drawn.
double paintMoves(QPainter& p, const QPointF& at, double lineHeight, std::int64_t entered, std::int64_t left,
                  double size, const QFont& font, const Theme& theme) {
    double x = at.x();
    const std::pair<BrandIcon, std::int64_t> groups[] = {{BrandIcon::rankUp, entered}, {BrandIcon::rankDown, left}};
    for (int i = 0; i < 2; ++i) {
        const auto [icon, count] = groups[i];
        // The first group counts entries and is green, the second counts losses and is red; a zero
        // in either is grey, so that it does not read as a change.
        const QColor ink = count > 0 ? (i == 0 ? theme.goodText : theme.badText) : theme.secondary;
        paintBrandIcon(p, QRectF(x, at.y() + (lineHeight - size) / 2, size, size), icon, BrandIconStyle::templateStyle,
                       theme, ink);
        x += size + 2;
        p.setFont(font);
        p.setPen(ink);
        const QString text = QString::number(count);
        // The width of 100 is only room to draw in. The next position comes from the measured
        // text, so the second group follows closely whatever the number of digits.
        p.drawText(QRectF(x, at.y(), 100, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += QFontMetricsF(font).horizontalAdvance(text);
        if (i == 0) x += 6;
    }
    // The gap of 6 was added between the groups but not after the last, so the width ends at the
    // last digit. With a size of 9 it is 2 × 11 + 6 = 28 plus the digits.
    return x - at.x();
}

}  // namespace

// The column heads; a click sorts.
class CountriesHead : public QWidget {
public:
    explicit CountriesHead(AllCountriesBody* body) : QWidget(body), body_(body) {
        setObjectName("countryHeads");
        setFixedHeight(int(QFontMetricsF(Theme::asMicro()).height() + 14));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // These three arrays run in parallel, and their index is also the column index in Columns. A
    // column added or moved must change in all of them at once.
    static constexpr const char* kTitles[] = {"Country", "Keywords", "Top 10", "This week", "Ratings"};
    static constexpr const char* kHelp[] = {"Sort by name", "Sort by keywords tracked",
                                            "Sort by keywords in the top 10 · bar = share of tracked",
                                            "Sort by net movement this week", "Sort by ratings count"};
    static constexpr Col kCols[] = {Col::name, Col::keywords, Col::top10, Col::week, Col::ratings};

    // Finds the column under x from the same layout the painting uses, and skips columns that
    // layout leaves out. The right edge is excluded, so a shared border belongs to one column; a
    // spot between columns gives -1.
    int columnAt(double x) const {
        const Columns c = AllCountries::columns(width(), body_->boardWidth());
        for (int i = 0; i < 5; ++i)
            if (c.has(i) && x >= c.x[i] && x < c.x[i] + c.w[i]) return i;
        return -1;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        p.fillRect(rect(), shade(theme, 0.05));
        const Columns c = AllCountries::columns(width(), body_->boardWidth());
        for (int i = 0; i < 5; ++i) {
            if (!c.has(i)) continue;
            const bool active = body_->sort() == AllCountries::raw(kCols[i]);
            // The active title is bolder and therefore wider, so it is measured with the very font
            // it is drawn in.
            const QFont font = weighted(Theme::asMicro(), active ? QFont::DemiBold : QFont::Normal);
            QFontMetricsF m(font);
            const QString title = kTitles[i];
            // The active head adds 3 of gap and 8 of chevron, so that title and chevron are placed
            // as one piece.
            double textWidth = m.horizontalAdvance(title) + (active ? 3 + 8 : 0);
            // Only "This week" is centred, to sit over its centred cells. In a column 200 wide, a
            // title of 50 with its chevron takes 61 and starts 69.5 in.
            double x = i == 3 ? c.x[i] + (c.w[i] - textWidth) / 2 : c.x[i];
            const QRectF line(x, 0, textWidth + 2, height());
            p.setFont(font);
            p.setPen(active ? theme.primary : theme.secondary);
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
            if (active)
                paintSymbol(p, QRectF(x + m.horizontalAdvance(title) + 3, height() / 2 - 4, 8, 8),
                            body_->asc() ? "chevron.up" : "chevron.down", theme.primary);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const int column = columnAt(event->position().x());
        if (column >= 0) body_->clickHead(kCols[column]);
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int column = columnAt(help->pos().x());
            if (column >= 0)
                QToolTip::showText(help->globalPos(), kHelp[column], this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

private:
    AllCountriesBody* body_;
};

// The rows, or the empty state when none shows. One Tab stop: the arrows
// move a ringed current row, Return or Space picks it as a click does.
class CountryRowsView : public QWidget {
public:
    explicit CountryRowsView(AllCountriesBody* body) : QWidget(body), body_(body) {
        setObjectName("countryRows");
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName("Countries");
    }

    int current() const { return current_; }

    // The taller row makes room for a second line in the country cell: 5 above, 17 for the name, 1
    // between and 14 for the week's line come to 37 of the 42.
    double rowHeight() const { return body_->boardWidth() >= 1000 ? 31 : 42; }

    QSize sizeHint() const override {
        const auto& rows = body_->rows();
        // The empty state needs a height of its own, since no rows would give zero and leave its
        // icon and text no place.
        if (rows.empty()) return {400, 200};
        // Thirty rows of 31 ask for 930. The widget is as tall as the whole list, and the scroller
        // around it shows a part.
        return {400, int(std::ceil(rows.size() * rowHeight()))};
    }
    // The least height is the full height, so that a short window scrolls the rows instead of
    // squeezing them.
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

protected:
    // At a height of 31, a y of 100 falls in row 3. Below the last row, or with no rows, the
    // result is -1; any other result is a valid index into rows().
    int rowAt(double y) const {
        const int index = int(y / rowHeight());
        return index >= 0 && index < int(body_->rows().size()) ? index : -1;
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        const auto& rows = body_->rows();
        if (rows.empty()) {
            paintEmpty(p, theme);
            return;
        }
        const Columns c = AllCountries::columns(width(), body_->boardWidth());
        // Both maxima come from the whole feed, not from the filtered rows, so a bar keeps its
        // length while the user types a query.
        const std::int64_t kwMax = AllCountries::kwMax(body_->feed());
        const std::int64_t mvMax = AllCountries::mvMax(body_->feed());
        // Inside the scroll area only the band on screen is exposed.
        const QRect band = event->rect();
        // QRect::bottom() is the last pixel inside the rect, so the 1 turns it into the end of the
        // band. Painting only the rows in that span keeps scrolling cheap in a long list.
        const auto [first, end] = AllCountries::rowSpan(band.top(), band.bottom() + 1, rowHeight(), rows.size());
        for (std::size_t i = first; i < end; ++i)
            paintRow(p, QRectF(0, i * rowHeight(), width(), rowHeight()), rows[i], c, kwMax, mvMax, theme);
        // Painted after the rows so that they do not cover it. A filter may have left fewer rows
        // than current_ counts on; then no ring is drawn.
        if (showsFocusRing(this) && current_ < int(rows.size()))
            paintFocusRing(p, QRectF(0, current_ * rowHeight(), width(), rowHeight()).adjusted(1, 1, -1, -1), 6, theme);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int count = int(body_->rows().size());
        // rowStep() turns the key into a move, a press or neither, given the current row and the
        // count. Keys it has no use for go on to the base class and from there to the parents.
        const auto step = FocusRing::rowStep(event->key(), current_, count);
        if (step.kind == FocusRing::RowStep::move) {
            moveTo(step.row);
        } else if (step.kind == FocusRing::RowStep::press) {
            // The list may have shrunk since current_ was set, so the index is checked before use.
            if (current_ < count) body_->pick(body_->rows()[std::size_t(current_)].cc);
        } else {
            QWidget::keyPressEvent(event);
        }
    }

    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        // Brings a stale index back into the list: 12 becomes 4 when five rows are left. The inner
        // max keeps the upper bound at 0 for an empty list, because std::clamp needs a lower bound
        // that is not above the upper one.
        moveTo(std::clamp(current_, 0, std::max(0, int(body_->rows().size()) - 1)));
    }

    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        // The ring depends on the focus, so the row has to be painted again without it.
        update();
    }

    void paintEmpty(QPainter& p, const Theme& theme) {
        // Tells a feed without countries from a query that matches none, since the advice differs.
        // A feed whose rows are missing altogether counts as one without countries.
        const bool none = body_->feed().rows.value_or(std::vector<CountryRow>{}).empty();
        const QString title = none ? "No countries tracked yet" : "No country matches";
        const QString line = none ? "Add a country to start tracking its keywords." : "Try another filter or name.";
        const double top = height() / 2.0 - 40;
        paintBrandIcon(p, QRectF(width() / 2.0 - 14, top, 28, 28), BrandIcon::globeMeridian, BrandIconStyle::color,
                       theme);
        p.setFont(Theme::asEmphasis());
        p.setPen(theme.primary);
        p.drawText(QRectF(0, top + 36, width(), 22), Qt::AlignCenter, title);
        p.setFont(Theme::asCaption());
        p.setPen(theme.secondary);
        p.drawText(QRectF(0, top + 60, width(), 18), Qt::AlignCenter, line);
    }

    // Paints the ground first, then the cells from left to right at the places in c. kwMax and
    // mvMax are passed in because they are the same for the whole list and need working out just
    // once per paint.
    void paintRow(QPainter& p, const QRectF& r, const CountryRow& row, const Columns& c, std::int64_t kwMax,
                  std::int64_t mvMax, const Theme& theme) {
        // The country the app is being viewed in gets a tint and a stripe of 3 at the leading
        // edge. This is apart from the keyboard's current row, which gets a ring.
        if (row.cc == body_->cc()) {
            p.fillRect(r, faded(theme.accent, 0.12));
            p.fillRect(QRectF(r.left(), r.top(), 3, r.height()), theme.accent);
        }
        p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), shade(theme, 0.08));
        const QFont caption = Theme::asCaption();
        const QFont micro = Theme::asMicro();
        const double mid = r.center().y();

        // Country: flag, name and code, and on a narrow board the week's line.
        QFont flagFont = caption;
        flagFont.setPixelSize(c.wide ? 16 : 18);
        p.setFont(flagFont);
        p.setPen(theme.primary);
        const double flagWidth = 24;
        p.drawText(QRectF(c.x[0], r.top(), flagWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(flag(row.cc)));
        const double textX = c.x[0] + flagWidth + 8;
        const double textWidth = c.w[0] - flagWidth - 8;
        const QString code = QString::fromStdString(row.cc).toUpper();
        const double codeWidth = QFontMetricsF(micro).horizontalAdvance(code);
        const double nameTop = c.wide ? r.top() : r.top() + 5;
        const double nameHeight = c.wide ? r.height() : 17;
        p.setFont(caption);
        // The code's width and a gap of 6 are set aside before the name is shortened, so the code
        // stays whole. With 120 for the text and a code of 14, the name may take 100.
        const QString name = QFontMetricsF(caption).elidedText(nameOf(row.cc), Qt::ElideRight, textWidth - codeWidth - 6);
        p.drawText(QRectF(textX, nameTop, textWidth, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
        p.setFont(micro);
        p.setPen(tertiary(theme));
        // Placed after the name as it was drawn, shortened or not, so the code follows it directly
        // instead of standing at a fixed place.
        p.drawText(QRectF(textX + QFontMetricsF(caption).horizontalAdvance(name) + 6, nameTop, codeWidth + 2, nameHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, code);
        // Without the wide layout the week has no column, so its movement goes under the name.
        if (!c.wide) {
            const QRectF line(textX, nameTop + nameHeight + 1, textWidth, 14);
            const auto movement = AllCountries::movement(row);
            p.setFont(micro);
            p.setPen(theme.secondary);
            if (movement == AllCountries::Movement::moves) {
                // The moves case is relied on to mean that entered holds a value. left may be
                // missing and then counts as 0.
                const double drawn =
                    paintMoves(p, line.topLeft(), line.height(), *row.entered, row.left.value_or(0), 9, micro, theme);
                const QString rest = "this week";
                // The words are dropped whole when they do not fit after the counts and a gap of
                // 4; the counts matter more.
                if (drawn + 4 + QFontMetricsF(micro).horizontalAdvance(rest) <= line.width()) {
                    p.setPen(theme.secondary);
                    p.drawText(line.adjusted(drawn + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, rest);
                }
            } else {
                QString text = AllCountries::subtitle(movement, true);
                // Tries one wording first and takes the other when the line is too short for it.
                // The second is drawn without a further check.
                if (QFontMetricsF(micro).horizontalAdvance(text) > line.width())
                    text = AllCountries::subtitle(movement, false);
                p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text);
            }
        }

        // Keywords: the share of the largest country, then the count.
        const QRectF kw(c.x[1], mid - 2.5, c.w[1] - 48, 5);
        // The bar leaves 48 at the end of the column: 40 for the right-aligned count and 8 of gap.
        // With a maximum of 200, a country with 50 keywords fills a quarter. The division relies
        // on kwMax being above zero.
        paintTrack(p, kw, double(row.keywords) / double(kwMax), shade(theme, 0.55),
                   shade(theme, 0.12));
        p.setFont(caption);
        p.setPen(theme.secondary);
        p.drawText(QRectF(c.x[1] + c.w[1] - 40, r.top(), 40, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                   grouped(row.keywords));

        // Top 10: the share of the country's keywords.
        const double share = row.keywords >= 1 ? double(row.top10.value_or(0)) / double(row.keywords) : 0.0;
        // Six of 24 keywords in the top 10 fill a quarter of the bar. A country without keywords
        // has a share of 0, which avoids dividing by zero.
        paintTrack(p, QRectF(c.x[2], mid - 4, c.w[2] - 44, 8), share, theme.accent, faded(theme.accent, 0.13));
        p.setFont(weighted(caption, QFont::DemiBold));
        p.setPen(row.top10 ? theme.primary : theme.secondary);
        // A missing count shows a grey dash, a real zero shows as "0"; the two mean different
        // things.
        p.drawText(QRectF(c.x[2] + c.w[2] - 36, r.top(), 36, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                   row.top10 ? grouped(*row.top10) : QStringLiteral("–"));

        if (c.wide) paintWeek(p, QRectF(c.x[3], r.top(), c.w[3], r.height()), row, mvMax, theme);

        // Ratings.
        const QRectF rating(c.x[4], r.top(), c.w[4], r.height());
        // Stars are drawn only when there is at least one rating behind them; an average without a
        // count, or a count of zero, falls to the dash.
        if (row.stars && row.ratings && *row.ratings > 0) {
            const double size = c.wide ? 10 : 9;
            const QSizeF stars = ratingStarsSize(size);
            paintRatingStars(p, QPointF(rating.left(), mid - stars.height() / 2), *row.stars, size, theme);
            p.setFont(caption);
            p.setPen(theme.secondary);
            p.drawText(rating.adjusted(stars.width() + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::asprintf("%.1f", *row.stars) + " · " + grouped(*row.ratings));
        } else {
            p.setFont(caption);
            p.setPen(theme.secondary);
            p.drawText(rating, Qt::AlignLeft | Qt::AlignVCenter, "–");
        }
    }

    void paintWeek(QPainter& p, const QRectF& cell, const CountryRow& row, std::int64_t mvMax, const Theme& theme) {
        const QFont micro = Theme::asMicro();
        const double mid = cell.center().y();
        const auto movement = AllCountries::movement(row);
        // With no rank to compare with, a count of 0 would read as "nothing changed", so the cell
        // says why it has no figures.
        if (movement == AllCountries::Movement::noRankWeekAgo) {
            p.setFont(micro);
            p.setPen(tertiary(theme));
            p.drawText(cell, Qt::AlignCenter, "No rank a week ago");
            return;
        }
        if (movement == AllCountries::Movement::none) {
            // The words alone: a track under them showed through wherever the row's ground is not the card's.
            p.setFont(micro);
            p.setPen(theme.secondary);
            p.drawText(cell, Qt::AlignCenter, "No movement this week");
            return;
        }
        // Each count hugs its own bar, so the entered count stays clear of the top-10 count before it.
        const std::int64_t entered = *row.entered, left = row.left.value_or(0);
        // The entered count is aligned right and the left count aligned left, each in a box of 26
        // at its end of the cell, so both stand next to the bars between them.
        p.setFont(Theme::asCaption());
        p.setPen(entered >= 1 ? theme.goodText : theme.secondary);
        p.drawText(QRectF(cell.left(), cell.top(), 26, cell.height()), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(entered));
        p.setPen(left >= 1 ? theme.badText : theme.secondary);
        p.drawText(QRectF(cell.right() - 26, cell.top(), 26, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(left));
        const double half = (cell.width() - 2 * 26 - 4 * 6 - 1) / 2;
        const double leftStart = cell.left() + 26 + 6;
        const double centre = leftStart + half + 6;
        p.fillRect(QRectF(centre, mid - 6, 1, 12), shade(theme, 0.3));
        // Both directions and all rows share one maximum, so bar lengths can be compared across
        // the table. With a half of 50 and a maximum of 20, five entered keywords give 12.5.
        const double inWidth = half * double(entered) / double(mvMax);
        const double outWidth = half * double(left) / double(mvMax);
        p.setPen(Qt::NoPen);
        if (inWidth > 0) {
            p.setBrush(theme.good);
            // The entered bar keeps its right end 6 before the centre line and grows to the left;
            // the other one starts 6 after the line and grows to the right.
            p.drawRoundedRect(QRectF(centre - 6 - inWidth, mid - 3.5, inWidth, 7), 4, 4);
        }
        if (outWidth > 0) {
            p.setBrush(theme.bad);
            p.drawRoundedRect(QRectF(centre + 1 + 6, mid - 3.5, outWidth, 7), 4, 4);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const int index = rowAt(event->position().y());
        if (index >= 0) body_->pick(body_->rows()[std::size_t(index)].cc);
    }

    // The current row, kept in sight inside the scroller.
    void moveTo(int row) {
        current_ = row;
        update();
        // The scroll area is not the direct parent, as its viewport lies between, so the search
        // climbs up and stops at the nearest one. Outside a scroller nothing is scrolled.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                // Aims at the middle of the row with a margin of one row height. Row 10 at 31
                // gives 325 ± 31, which takes in the whole row from 310 to 341 and a little of its
                // neighbours.
                area->ensureVisible(0, int((row + 0.5) * rowHeight()), 0, int(rowHeight()));
                break;
            }
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            // The rows are painted on one widget, so the tip is chosen by position. Below the last
            // row a tip that is still showing is hidden.
            const int index = rowAt(help->pos().y());
            if (index >= 0)
                QToolTip::showText(help->globalPos(), AllCountries::tip(body_->rows()[std::size_t(index)]), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

private:
    AllCountriesBody* body_;
    // A place in the list, not a country: after a new sort or filter the same index stands for
    // whichever row is there now.
    int current_ = 0;
};

// The count, "New country" and the keyboard hint that fits.
class CountriesFooter : public QWidget {
public:
    CountriesFooter(AllCountriesBody* body, std::function<void()> addCountry) : QWidget(body) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 7, 14, 7);
        row->setSpacing(16);
        count_ = new QLabel(this);
        count_->setTextFormat(Qt::PlainText);
        count_->setFont(Theme::asMicro());
        row->addWidget(count_);
        auto* add = new ActionButton("New country", ActionButton::Look::link, true, this);
        add->setLeadingSymbol("plus");
        add_ = add;
        add_->setToolTip("Track keywords in a country not listed yet");
        connect(add_, &QPushButton::clicked, this, [addCountry] {
            // The callback may be empty, in which case the button does nothing.
            if (addCountry) addCountry();
        });
        row->addWidget(add_);
        row->addSpacing(8);
        row->addStretch(1);
        hint_ = new QLabel(this);
        hint_->setFont(Theme::asMicro());
        hint_->setTextFormat(Qt::PlainText);
        row->addWidget(hint_);
        restyle();
    }

    // A longer count takes room from the hint, so the hint has to be fitted again whenever the
    // count changes, not just on a resize.
    void setCount(const QString& text) {
        count_->setText(text);
        fitHint();
    }
    QPushButton* addButton() const { return add_; }
    QString hint() const { return hint_->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Theme& theme = Theme::of(this);
        p.fillRect(rect(), shade(theme, 0.05));
    }
    void resizeEvent(QResizeEvent*) override { fitHint(); }
    void changeEvent(QEvent* event) override {
        if (UiContext::mayChangeAppearance(*event)) restyle();
        QWidget::changeEvent(event);
    }

private:
    // One palette serves both labels, so they stay the same colour. It runs at the end of the
    // constructor, when both exist, and again when the look changes.
    void restyle() {
        const Theme& theme = Theme::of(this);
        QPalette palette = count_->palette();
        palette.setColor(QPalette::WindowText, theme.secondary);
        count_->setPalette(palette);
        hint_->setPalette(palette);
    }

    void fitHint() {
        const QFontMetricsF m(Theme::asMicro());
        // Takes off the side margins of 2 × 14, one spacing of 16, the count, the button and 24
        // more. At a width of 900 with a count of 100 and a button of 110, that leaves 622.
        const double room = width() - 28 - 16 - m.horizontalAdvance(count_->text()) - add_->sizeHint().width() - 24;
        QString text;
        // The candidates go from long to short and the first that fits wins. If neither fits, the
        // hint stays empty rather than being cut off.
        for (const char* candidate : {"Click a row to switch country · Ctrl+0 opens · Esc closes", "Ctrl+0 opens · Esc closes"})
            if (m.horizontalAdvance(candidate) <= room) {
                text = candidate;
                break;
            }
        hint_->setText(text);
    }

    QLabel* count_;
    QPushButton* add_;
    QLabel* hint_;
};

namespace {

// The values index the help texts in CountriesTile, so the order here and there must stay the
// same, and a new kind needs a text of its own.
enum class TileKind { keywords, top10, movement };

// One summary tile, painted according to its kind. The totals are set at construction and do not
// change, so typing a query or sorting leaves the tiles as they are.
class CountriesTile : public QWidget {
public:
    CountriesTile(TileKind kind, AllCountries::Totals totals, QWidget* parent)
        : QWidget(parent), kind_(kind), totals_(totals) {
        // The 46 is the ring's diameter and the 24 the padding of 12 above and below; together
        // they give the 70 of sizeHint().
        setMinimumHeight(46 + 24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        static const char* help[] = {"Keywords tracked in every country together",
                                     "Tracked keywords ranking 1–10, all countries",
                                     "Keywords that entered / left the top 10 this week, countries with a rank a week ago"};
        setToolTip(help[int(kind)]);
    }
    QSize sizeHint() const override { return {240, 70}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        paintTileBackground(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, theme.card, theme);
        const QRectF in = QRectF(rect()).adjusted(12, 12, -12, -12);
        const QFont metric = Theme::asMetric();
        const QFont micro = Theme::asMicro();
        const double metricHeight = QFontMetricsF(metric).height();
        // Draws a figure with its caption below, centred in height as one block. With a figure 26
        // high and a caption of 14, the block starts 20 above the middle. It leaves the caption's
        // font and pen set.
        auto column = [&](double x, const QString& figure, const QString& caption) {
            const double top = in.center().y() - (metricHeight + 14) / 2;
            p.setFont(metric);
            p.setPen(theme.primary);
            p.drawText(QRectF(x, top, in.right() - x, metricHeight), Qt::AlignLeft | Qt::AlignVCenter, figure);
            p.setFont(micro);
            p.setPen(theme.secondary);
            p.drawText(QRectF(x, top + metricHeight, in.right() - x, 14), Qt::AlignLeft | Qt::AlignVCenter, caption);
        };
        switch (kind_) {
            case TileKind::keywords:
                paintBrandIcon(p, QRectF(in.left(), in.center().y() - 11, 22, 22), BrandIcon::termTracked,
                               BrandIconStyle::color, theme);
                column(in.left() + 34, grouped(totals_.keywords), AllCountries::keywordsIn(totals_.countries));
                break;
            case TileKind::top10: {
                // The ring fills the tile's inner height at 70: 23 above and 23 below the middle.
                const QRectF ring(in.left(), in.center().y() - 23, 46, 46);
                paintRing(p, ring, totals_.share(), theme.accent, theme);
                p.setFont(weighted(micro, QFont::DemiBold));
                p.setPen(theme.primary);
                p.drawText(ring, Qt::AlignCenter, QString::number(totals_.percent()) + "%");
                column(ring.right() + 12, grouped(totals_.top10), "in the top 10");
                break;
            }
            case TileKind::movement: {
                const bool still = totals_.entered + totals_.left == 0;
                // Without movement a third line comes below the bar, so the block starts higher to
                // stay roughly in the middle.
                const double top = in.center().y() - (still ? 24 : 16);
                const QFont bold = weighted(Theme::asEmphasis(), QFont::Bold);
                paintMoves(p, QPointF(in.left(), top), 20, totals_.entered, totals_.left, 13, bold, theme);
                p.setFont(micro);
                p.setPen(theme.secondary);
                p.drawText(QRectF(in.left(), top, in.width(), 20), Qt::AlignRight | Qt::AlignVCenter, "this week");
                const QRectF split(in.left(), top + 26, in.width(), 8);
                if (still) {
                    paintCapsule(p, split, shade(theme, 0.15));
                    p.setPen(theme.secondary);  // the capsule left no pen
                    p.drawText(QRectF(in.left(), split.bottom() + 6, in.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
                               "No movement this week");
                } else {
                    // The red ground stands for the keywords that left, and green is laid over it
                    // for those that entered: 3 entered and 1 left cover three quarters. The still
                    // case was taken above, so the sum divided by is not zero.
                    paintCapsule(p, split, faded(theme.bad, 0.35));
                    const double share = double(totals_.entered) / double(totals_.entered + totals_.left);
                    if (share > 0)
                        paintCapsule(p, QRectF(split.left(), split.top(), split.width() * share, split.height()),
                                     theme.good);
                }
                break;
            }
        }
    }

private:
    TileKind kind_;
    AllCountries::Totals totals_;
};

// The board's title: globe, name, the app, and the rank day under it.
class CountriesTitle : public QWidget {
public:
    CountriesTitle(AppRow app, QString day, QWidget* parent) : QWidget(parent), app_(std::move(app)), day_(std::move(day)) {
        // Built from day_, because the parameter day has already been moved from.
        setToolTip("Ranks " + day_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const double title = QFontMetricsF(weighted(Theme::asEmphasis(), QFont::DemiBold)).horizontalAdvance("All countries");
        const double label = QFontMetricsF(Theme::asBody()).horizontalAdvance(QString::fromStdString(appLabel(app_)));
        // The sum follows paintEvent() piece by piece: icon and gap, title, a gap of 10, the app's
        // icon and gap, the label, and 4 to spare. A change to the painting has to be repeated
        // here, or the label is shortened too early.
        return {int(16 + 6 + title + 4 + 6 + 16 + 6 + label + 4), 38};
    }
    QSize minimumSizeHint() const override { return {200, 38}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        const QFont title = weighted(Theme::asEmphasis(), QFont::DemiBold);
        double x = 0;
        paintBrandIcon(p, QRectF(x, 3, 16, 16), BrandIcon::globeMeridian, BrandIconStyle::color, theme);
        x += 22;
        p.setFont(title);
        p.setPen(theme.primary);
        p.drawText(QRectF(x, 0, 300, 22), Qt::AlignLeft | Qt::AlignVCenter, "All countries");
        x += QFontMetricsF(title).horizontalAdvance("All countries") + 10;
        paintAppIcon(p, QRectF(x, 3, 16, 16), appIconFace(app_.id), theme);
        x += 22;
        p.setFont(Theme::asBody());
        p.setPen(theme.secondary);
        // The label gets what is left of the width and ends in dots when it is too long. On a very
        // narrow bar x can pass the right edge, so the width is held at zero.
        p.drawText(QRectF(x, 0, std::max(0.0, width() - x), 22), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(Theme::asBody()).elidedText(QString::fromStdString(appLabel(app_)), Qt::ElideRight,
                                                             std::max(0.0, width() - x)));
        p.setFont(Theme::asMicro());
        p.drawText(QRectF(0, 22, width(), 16), Qt::AlignLeft | Qt::AlignVCenter, "Ranks " + day_);
    }

private:
    AppRow app_;
    QString day_;
};

// The search box: the field, or its placeholder in a snapshot.
QWidget* searchBox(bool snapshot, double boardWidth, std::function<void(const std::string&)> changed, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName("countrySearch");
    box->setFixedSize(boardWidth < 800 ? 150 : 200, 28);
    box->setToolTip("Type a country or code");
    const Theme& theme = Theme::of(parent);
    // The rule selects the box by its object name, so its border and background do not spread to
    // the label and the field inside.
    box->setStyleSheet(QString("#countrySearch { background: %1; border: 0.5px solid %2; border-radius: 6px; }")
                           .arg(theme.dark ? "#1E1E1E" : "#FFFFFF", theme.cardStroke.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    auto* glass = new QLabel(box);
    QPixmap lens(28, 28);
    // A ratio of 2 makes the 28 pixels count as 14 units, so the glass of 12 fits with 1 around it
    // and stays sharp on dense screens.
    lens.setDevicePixelRatio(2);
    lens.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the pixmap before
        // the label takes it.
        QPainter p(&lens);
        p.setRenderHint(QPainter::Antialiasing);
        paintSymbol(p, QRectF(1, 1, 12, 12), "magnifyingglass", theme.secondary);
    }
    glass->setPixmap(lens);
    row->addWidget(glass);
    if (snapshot) {
        auto* placeholder = new QLabel("Country or code", box);
        placeholder->setFont(Theme::asBody());
        QPalette palette = placeholder->palette();
        palette.setColor(QPalette::WindowText, tertiary(theme));
        placeholder->setPalette(palette);
        row->addWidget(placeholder);
        row->addStretch(1);
        return box;
    }
    auto* field = new QLineEdit(box);
    field->setObjectName("countryQuery");
    field->setPlaceholderText("Country or code");
    field->setAccessibleName("Country or code");
    field->setFrame(false);
    field->setFont(Theme::asBody());
    field->setStyleSheet("background: transparent;");
    // textChanged also fires for setText(), unlike textEdited. So keepChoices() sends its restored
    // text through here too, where setQuery() finds it unchanged and stops.
    QObject::connect(field, &QLineEdit::textChanged, box,
                     [changed](const QString& text) { changed(text.toStdString()); });
    row->addWidget(field, 1);
    FocusRing::aroundField(box, field, 8);
    return box;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    const Theme& theme = Theme::of(parent);
    line->setStyleSheet(QString("background: %1; border: none;").arg(theme.cardStroke.name(QColor::HexArgb)));
    return line;
}

// The table's frame: rounded corners and a thin border around its parts.
class TableFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        p.setPen(QPen(theme.cardStroke, 0.5));
        p.setBrush(Qt::NoBrush);
        // The inset is half the pen's width, so the stroke stays inside the widget. The table's
        // layout keeps a margin of 1, which leaves the straight edges of this border uncovered by
        // the parts.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 12, 12);
    }
};

}  // namespace

// Takes its arguments by value and moves them into the members, so the body below must use the
// members. Nothing here follows a later change of the feed; the tiles and the title are built from
// it once.
AllCountriesBody::AllCountriesBody(AppRow app, CountriesFeed feed, std::string cc, Actions actions, QWidget* parent)
    : QWidget(parent), app_(std::move(app)), feed_(std::move(feed)), cc_(std::move(cc)), actions_(std::move(actions)) {
    const UiContext context = UiContext::of(parent ? parent : this);
    // Filled before the list is made, because the list reads rows() for its size as soon as
    // something asks for it.
    rows_ = AllCountries::rows(feed_, query_, sort_, asc_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(22, 10, 22, 10);
    barRow->setSpacing(12);
    auto* back = new ActionButton("Back", bar);
    back->setObjectName("back");
    back->setToolTip("Back to the board you came from (Esc)");
    back->setLeadingSymbol("chevron.left");
    connect(back, &QPushButton::clicked, this, [this] {
        if (actions_.close) actions_.close();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape counts only while the focus is in this body or one of its children. It clicks the
    // back button, so the key and the mouse take the same path.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, back, &QPushButton::click);
    barRow->addWidget(back);
    barRow->addWidget(new CountriesTitle(app_, AllCountries::day(feed_.rankDay), bar), 1);
    barRow->addWidget(searchBox(context.snapshot, context.boardWidth, [this](const std::string& q) { setQuery(q); }, bar));
    column->addWidget(bar);
    column->addWidget(divider(this));

    auto* area = new QWidget(this);
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(22, 14, 22, 12);
    areaColumn->setSpacing(12);
    auto* tiles = new TileRow(widthClass(context.boardWidth), 190, 12, area);
    const auto totals = AllCountries::totals(feed_);
    for (TileKind kind : {TileKind::keywords, TileKind::top10, TileKind::movement})
        tiles->addTile(new CountriesTile(kind, totals, tiles));
    areaColumn->addWidget(tiles);

    auto* table = new TableFrame(area);
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(1, 1, 1, 1);
    tableColumn->setSpacing(0);
    // Heads and list are created with the body as parent and then taken over by the table's layout
    // and the scroller. That is why they hold a body_ pointer and do not rely on parentWidget().
    head_ = new CountriesHead(this);
    tableColumn->addWidget(head_);
    tableColumn->addWidget(divider(table));
    list_ = new CountryRowsView(this);
    // Only the scroller gets a stretch, so spare height goes to the rows while heads, lines and
    // footer keep theirs.
    tableColumn->addWidget(makeScroller(list_, context, table), 1);
    tableColumn->addWidget(divider(table));
    footer_ = new CountriesFooter(this, [this] {
        if (actions_.addCountry) actions_.addCountry();
    });
    tableColumn->addWidget(footer_);
    areaColumn->addWidget(table, 1);
    column->addWidget(area, 1);
    // Needs footer_, list_ and head_, so it can only come after they are made.
    refresh();
}

// Looked up on each call and not stored, so that row height and columns go by the present width
// each time they are asked for.
double AllCountriesBody::boardWidth() const { return UiContext::of(this).boardWidth; }

void AllCountriesBody::setQuery(const std::string& query) {
    // An unchanged query ends here, without sorting the rows again. keepChoices() counts on this
    // when it restores the field's text.
    if (query == query_) return;
    query_ = query;
    refresh();
}

// Carries sort, query, typed text and focus over from another body, so that a new one can take its
// place without the user losing them. The single refresh() at the end applies them together.
void AllCountriesBody::keepChoices(const AllCountriesBody& before) {
    sort_ = before.sort_;
    asc_ = before.asc_;
    // Set first, so the field's echo of the same text does not filter again.
    query_ = before.query_;
    auto* field = findChild<QLineEdit*>("countryQuery");
    const auto* typed = before.findChild<QLineEdit*>("countryQuery");
    // A body built for a snapshot has no field, so either lookup may be null. The query and the
    // sort are still taken over.
    if (field && typed) {
        field->setText(typed->text());
        if (typed->hasFocus()) field->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

void AllCountriesBody::clickHead(AllCountries::Col col) {
    // The helper changes sort_ and asc_ in place; the rows are stale until the refresh() that
    // follows.
    AllCountries::clickHead(sort_, asc_, col);
    refresh();
}

void AllCountriesBody::pick(const std::string& code) {
    // Mouse and keyboard both end here. The body only reports the choice: cc_ stays as it is, so
    // this call alone does not move the highlight.
    if (actions_.pick) actions_.pick(code);
}

QString AllCountriesBody::footerText() const {
    // Gives the rows that pass the query and the number in the feed; a feed without rows counts as
    // 0.
    return AllCountries::footerCount(rows_.size(), feed_.rows ? feed_.rows->size() : 0);
}

void AllCountriesBody::refresh() {
    // Must come first: the footer's count and the list's size are both read from rows_.
    rows_ = AllCountries::rows(feed_, query_, sort_, asc_);
    footer_->setCount(footerText());
    // The number of rows sets the list's height, so the layout is told and the widget resized. A
    // new order alone keeps the size and would not cause a repaint, hence the update() after it.
    list_->updateGeometry();
    list_->adjustSize();
    list_->update();
    // The heads show which column is sorted and in which direction, so they are painted again too.
    head_->update();
}
