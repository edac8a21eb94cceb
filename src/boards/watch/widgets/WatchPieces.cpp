/*
 * Draws the rival icons, table lines and header of a board from values passed in, with free paint
 * functions doing the shared work and three widgets around them. The widgets keep what their
 * constructors receive and paint from it again on each repaint, so nothing here fetches or changes
 * data. Lines and header both ask WatchRules::lineColumns for their columns, and the tooltip code
 * asks again rather than storing what was painted. For the rival stack, measuring, painting and
 * hit testing each repeat the same three-quarter step between icons, so a change to one must reach
 * the others.
 */
#include "boards/watch/widgets/WatchPieces.h"

#include <algorithm>
#include <array>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "boards/watch/WatchRules.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/RatingViews.h"

namespace Tint {

QColor ours(const Theme& theme) { return theme.accent; }

// Wraps a slot outside the palette back into it. C++ keeps the sign of a remainder, so the added
// kPaletteSize and second modulo are what make negative slots valid: with ten colours, slot 12
// gives 2 and slot -1 gives -1 + 10 = 9. kPaletteSize must not exceed the number of pairs in the
// array, or the index runs past its end.
QColor palette(int slot, const Theme& theme) {
    // The system colours, light and dark.
    static constexpr std::array<std::pair<QRgb, QRgb>, 10> colours = {{{0x5856D6, 0x5E5CE6},
                                                                        {0xFF9500, 0xFF9F0A},
                                                                        {0xAF52DE, 0xBF5AF2},
                                                                        {0x30B0C7, 0x40C8E0},
                                                                        {0xFF2D55, 0xFF375F},
                                                                        {0xA2845E, 0xAC8E68},
                                                                        {0x32ADE6, 0x64D2FF},
                                                                        {0x34C759, 0x30D158},
                                                                        {0x00C7BE, 0x63E6E2},
                                                                        {0xFF3B30, 0xFF453A}}};
    const auto& pair = colours[static_cast<std::size_t>(((slot % kPaletteSize) + kPaletteSize) % kPaletteSize)];
    return Theme::adaptive(pair.first, pair.second, theme.dark);
}

QColor grey() { return QColor(0x8E, 0x8E, 0x93); }

}  // namespace Tint

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Leaves its font and pen set on the painter, so a caller that fills a shape afterwards must
// choose its own pen. The half point of slack keeps rounding from eliding a text that just fits
// its rectangle.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, int(alignment), QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width() + 0.5));
}

QString starsHelp(double avg) { return QString::asprintf("%.2f of 5 stars", avg); }

}  // namespace

void paintTrendLine(QPainter& painter, const QRectF& rect, const std::vector<std::int64_t>& points, const QColor& color,
                    double lineWidth) {
    // trendPoints sees only the size, not the position, so the painter is moved to the rectangle's
    // corner before the points are drawn.
    const auto at = WatchRules::trendPoints(points, rect.size());
    // front() and back() below need at least one point; an empty series draws nothing.
    if (at.empty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    QPainterPath path(at.front());
    for (std::size_t i = 1; i < at.size(); ++i) path.lineTo(at[i]);
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
    // The dot grows with the line: a width of 2 gives a dot 6 across, centred by taking half of
    // that off each coordinate. A single point has no segment to stroke but still gets its dot.
    const double dot = 3 * lineWidth;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(at.back().x() - dot / 2, at.back().y() - dot / 2, dot, dot));
    painter.restore();
}

// The first icon takes its full size and each further one adds three quarters of it: ten icons of
// 22 take 22 + 9 * 16.5 = 170.5. The chip overlaps the last icon by a quarter, so it starts at
// 170.5 - 5.5 = 165, which is where paintRivalStack has arrived after ten steps.
QSizeF RivalStack::naturalSize() const {
    const auto over = WatchRules::overflow(avatars.size(), limit);
    double width = over.shown > 0 ? size + (over.shown - 1) * 0.75 * size : 0;
    if (!over.chip.isEmpty()) {
        const double chip = std::max(size, QFontMetricsF(Theme::asMicro()).horizontalAdvance(over.chip) + 8);
        width += (over.shown > 0 ? -0.25 * size : 0) + chip;
    }
    return {width, size};
}

QString RivalStack::accessibleText() const {
    // All the rivals are named here, including those that the limit hides behind the chip.
    std::vector<std::string> names;
    for (const auto& avatar : avatars) names.push_back(avatar.name);
    return WatchRules::stackLabel(names);
}

// Changes the painter's font and pen without restoring them, so both callers wrap it in save and
// restore. The letter scales with the tile: a side of 22 gives a font size of 10.12.
void paintLetterTile(QPainter& painter, const QRectF& square, const QColor& fill, const std::string& name) {
    painter.fillRect(square, fill);
    painter.setFont(Theme::font(0.46 * square.width(), QFont::Bold));
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter, WatchRules::avatarLetter(name));
}

void paintRivalAvatar(QPainter& painter, const QRectF& square, const RivalAvatar& avatar, std::optional<int> slot,
                      const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double radius = 0.225 * square.width();
    QPainterPath shape;
    shape.addRoundedRect(square, radius, radius);
    painter.setClipPath(shape);
    if (avatar.image && !avatar.image->isNull()) {
        // Scaled to fill, centred.
        QSizeF image = avatar.image->size();
        // Expanding keeps the proportions and covers the whole square, and the clip cuts off the
        // excess. A 60 by 30 image in a square of 22 becomes 44 by 22 and loses 11 on the left and
        // on the right.
        image.scale(square.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(square.center() - QPointF(image.width() / 2, image.height() / 2), image),
                          *avatar.image);
    } else {
        paintLetterTile(painter, square, slot ? Tint::palette(*slot, theme) : Tint::grey(), avatar.name);
    }
    // The ring keeps overlapping icons apart.
    painter.setClipping(false);
    // A pen straddles its path, so the 1.5 wide ring is inset by half its width to end exactly at
    // the square's edge. The radius shrinks by the same 0.75 to keep the corners concentric with
    // the clipped icon.
    painter.setPen(QPen(theme.windowBackground, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(square.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
    painter.restore();
}

void paintRivalStack(QPainter& painter, const QPointF& origin, const RivalStack& stack, const Theme& theme) {
    const auto over = WatchRules::overflow(stack.avatars.size(), stack.limit);
    double x = origin.x();
    // Painting from left to right puts each icon over the right edge of the one before. The
    // tooltip search in RivalStackView::event relies on this order.
    for (int i = 0; i < over.shown; ++i) {
        const RivalAvatar& avatar = stack.avatars[std::size_t(i)];
        std::optional<int> slot = i % Tint::kPaletteSize;
        if (stack.rowSlots) {
            // The colour of the rival's own row, so the strip never points at another app.
            const auto row = stack.rowSlots->find(avatar.id);
            // A rival missing from the map loses its positional colour too and becomes grey, since
            // a colour by position could match some other rival's row.
            slot = row == stack.rowSlots->end() ? std::nullopt : std::optional<int>(row->second);
        }
        paintRivalAvatar(painter, QRectF(x, origin.y(), stack.size, stack.size), avatar, slot, theme);
        x += 0.75 * stack.size;
    }
    if (over.chip.isEmpty()) return;
    // Must stay the same formula as in naturalSize, or the chip no longer fits the width the view
    // asked for. A short text gives a square chip; a longer one widens it, with 8 points to spare
    // around the text.
    const double width = std::max(stack.size, QFontMetricsF(Theme::asMicro()).horizontalAdvance(over.chip) + 8);
    QRectF chip(x, origin.y(), width, stack.size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.card);
    painter.drawRoundedRect(chip, 0.225 * stack.size, 0.225 * stack.size);
    drawLine(painter, chip, over.chip, Theme::asMicro(), theme.secondary, Qt::AlignCenter);
    painter.restore();
}

RivalStackView::RivalStackView(RivalStack stack, QWidget* parent) : QWidget(parent), stack_(std::move(stack)) {
    // Reads the member, because the parameter of the same content has already been moved from.
    setAccessibleName(stack_.accessibleText());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// toSize rounds to the nearest whole number and can lose up to half a point, so one extra point of
// width keeps the right edge from being cut.
QSize RivalStackView::sizeHint() const { return stack_.naturalSize().toSize() + QSize(1, 0); }

void RivalStackView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRivalStack(painter, QPointF(0, (height() - stack_.size) / 2), stack_, Theme::of(this));
}

bool RivalStackView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto over = WatchRules::overflow(stack_.avatars.size(), stack_.limit);
        // The topmost icon under the point: later icons lie over earlier ones.
        for (int i = over.shown - 1; i >= 0; --i) {
            // Neighbours share a quarter of their width, so the search runs from the last icon
            // back. At size 22 the second icon starts at 16.5 and the first ends at 22: a pointer
            // at 18 is inside both and gets the second one's name.
            const double x = i * 0.75 * stack_.size;
            if (help->pos().x() >= x && help->pos().x() < x + stack_.size) {
                QToolTip::showText(help->globalPos(), qs(stack_.avatars[std::size_t(i)].name).toHtmlEscaped(), this);
                return true;
            }
        }
        QToolTip::hideText();
        // Ignoring the event lets Qt offer the tooltip to the parent widget, although true is
        // returned because it was handled here.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void paintDotLabel(QPainter& painter, const QPointF& origin, const QColor& color, const QString& text,
                   const Theme& theme) {
    QFontMetricsF metrics(Theme::asCaption());
    // The taller of dot and text sets the height, so both centre on the same line even with a very
    // small caption font.
    const double height = std::max(9.0, metrics.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(origin.x(), origin.y() + (height - 9) / 2, 9, 9));
    // The text starts 15 points in: 9 for the dot and 6 for the gap. The extra point of width
    // keeps the measured text from being elided.
    drawLine(painter, QRectF(origin.x() + 15, origin.y(), metrics.horizontalAdvance(text) + 1, height), text,
             Theme::asCaption(), theme.secondary);
    painter.restore();
}

WatchLineView::WatchLineView(QString n, WatchRow row, QColor tint, std::int64_t maxGain, std::optional<QImage> icon,
                             WidthClass wc, QWidget* parent)
    : QWidget(parent), n_(std::move(n)), row_(std::move(row)), tint_(std::move(tint)), maxGain_(maxGain),
      icon_(std::move(icon)), wc_(wc) {
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(qs(row_.name));
}

// Recomputes the columns from the current size with the same call as paintEvent, so the help
// follows a resize without stored rectangles. A hidden trend column is skipped before its
// rectangle is tested.
QString WatchLineView::helpAt(const QPointF& point) const {
    const auto columns = WatchRules::lineColumns(width(), height(), wc_ == WidthClass::compact);
    if (columns.app.contains(point)) {
        const QString flagText = WatchRules::flagText(row_.cc);
        const double flagX = columns.app.right() - QFontMetricsF(Theme::asBody()).horizontalAdvance(flagText);
        return point.x() >= flagX ? WatchRules::countryName(row_.cc) : qs(row_.name);
    }
    if (columns.trendShown && columns.trend.contains(point)) return WatchRules::trendHelp(row_.points);
    if (columns.stars.contains(point))
        return WatchRules::showsStars(row_) ? starsHelp(*row_.avg) : QStringLiteral("No ratings yet");
    return {};
}

bool WatchLineView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text.toHtmlEscaped(), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void WatchLineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QRectF line(rect());
    if (row_.ours) {
        painter.fillRect(line, theme.tint(Tint::ours(theme)));
        painter.fillRect(QRectF(0, 0, 3, line.height()), Tint::ours(theme));
    }
    // Drawn after the tint of the app's own row, so the separator stays visible there as well. Its
    // opacity comes to 0.5 * 0.35 = 0.175.
    painter.fillRect(QRectF(0, line.height() - 1, line.width(), 1), faded(theme.secondary, 0.5 * 0.35));

    const auto columns = WatchRules::lineColumns(line.width(), line.height(), wc_ == WidthClass::compact);
    const QFont body = Theme::asBody();
    drawLine(painter, columns.number, n_, body, theme.secondary);

    // App: icon square, name, flag.
    const QRectF square(columns.app.left(), (line.height() - 18) / 2, 18, 18);
    // Three cases in order: a loaded icon, the drawn face for the app itself, and a letter tile
    // for a rival. A null image counts as no icon. The corner radius of 4.05 is 0.225 * 18, the
    // same proportion as in the rival stack.
    if (icon_ && !icon_->isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(square, 4.05, 4.05);
        painter.setClipPath(shape);
        QSizeF image = icon_->size();
        image.scale(square.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(square.center() - QPointF(image.width() / 2, image.height() / 2), image), *icon_);
        painter.restore();
        // A real icon hides the row's colour, so a rival gets a dot in it. The dot is 7 across
        // with its centre 2 points outside the icon's lower right corner, and is drawn after the
        // restore because the icon's clip would cut it. It ends 5.5 points past the icon, short of
        // the name at 8.
        if (!row_.ours) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint_);
            painter.drawEllipse(QRectF(square.right() - 3.5 + 2, square.bottom() - 3.5 + 2, 7, 7));
        }
    } else if (row_.ours) {
        paintAppIcon(painter, square, appIconFace(row_.appId), theme);
    } else {
        // The rival's letter on its colour, as in the rivals tile's stack.
        painter.save();
        QPainterPath shape;
        shape.addRoundedRect(square, 4.05, 4.05);
        painter.setClipPath(shape);
        paintLetterTile(painter, square, tint_, row_.name);
        painter.restore();
    }
    const QString flagText = WatchRules::flagText(row_.cc);
    const double flagWidth = QFontMetricsF(body).horizontalAdvance(flagText);
    const double nameX = square.right() + 8;
    // The flag's width and its gap are reserved before the name is elided, so a long name cannot
    // push the flag out of the column. With an icon ending at 18, a column ending at 200 and a
    // flag 20 wide, the name starts at 26 and gets 200 - 26 - 8 - 20 = 146. In a very narrow
    // column the room stops at zero.
    const double nameRoom = std::max(0.0, columns.app.right() - nameX - 8 - flagWidth);
    const QFont name = weighted(body, QFont::Medium);
    const QString shownName = QFontMetricsF(name).elidedText(qs(row_.name), Qt::ElideRight, nameRoom);
    const double nameWidth = QFontMetricsF(name).horizontalAdvance(shownName);
    drawLine(painter, QRectF(nameX, 0, nameWidth + 1, line.height()), shownName, name, theme.primary);
    drawLine(painter, QRectF(nameX + nameWidth + 8, 0, flagWidth + 1, line.height()), flagText, body, theme.primary);

    if (columns.trendShown)
        paintTrendLine(painter, QRectF(columns.trend.left(), (line.height() - 26) / 2, 120, 26), row_.points, tint_, 2);

    // Gain: bar, "+n", growth.
    const double bar = WatchRules::gainBarLength(row_.gain, maxGain_, columns.gain.width());
    // The text drawn before left its pen on the painter, which would outline the bar.
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint_);
    painter.drawRoundedRect(QRectF(columns.gain.left(), line.height() / 2 - 4, bar, 8), 4, 4);
    const QFont gainFont = weighted(body, QFont::DemiBold);
    const QString gain = WatchRules::gainText(row_.gain);
    // Each piece starts where the one before ends, plus 8 points: with a bar of 50 and a gain text
    // of 30, the gain starts at 58 and the growth at 58 + 30 + 8 = 96 from the column's left edge.
    double x = columns.gain.left() + bar + 8;
    const double gainWidth = QFontMetricsF(gainFont).horizontalAdvance(gain);
    drawLine(painter, QRectF(x, 0, gainWidth + 1, line.height()), gain, gainFont, theme.primary);
    x += gainWidth + 8;
    const QString pct = WatchRules::pctText(row_.pct);
    if (!pct.isEmpty())
        drawLine(painter, QRectF(x, 0, QFontMetricsF(Theme::asMicro()).horizontalAdvance(pct) + 1, line.height()), pct,
                 Theme::asMicro(), theme.secondary);

    // Stars.
    if (WatchRules::showsStars(row_)) {
        // The size is asked for with the same 11 that paints the stars, since both the vertical
        // centring and the start of the number beside them depend on it.
        const QSizeF stars = ratingStarsSize(11);
        paintRatingStars(painter, QPointF(columns.stars.left(), (line.height() - stars.height()) / 2), *row_.avg, 11,
                         theme);
        drawLine(painter, QRectF(columns.stars.left() + stars.width() + 6, 0, 40, line.height()),
                 WatchRules::starsText(*row_.avg), Theme::asMicro(), theme.secondary);
    } else {
        drawLine(painter, columns.stars, QStringLiteral("–"), body, theme.secondary);
    }
}

WatchHeaderView::WatchHeaderView(std::int64_t days, WidthClass wc, QWidget* parent)
    : QWidget(parent), days_(days), wc_(wc) {
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WatchHeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Theme& theme = Theme::of(this);
    painter.fillRect(rect(), theme.card);
    // Same rule and width class as the lines, so the headings stand over their columns as long as
    // header and lines are equally wide, and the trend heading goes when the trend does.
    const auto columns = WatchRules::lineColumns(width(), height(), wc_ == WidthClass::compact);
    const QFont micro = Theme::asMicro();
    drawLine(painter, columns.number, "#", micro, theme.secondary);
    drawLine(painter, columns.app, "App", micro, theme.secondary);
    if (columns.trendShown) drawLine(painter, columns.trend, WatchRules::headerTrend(days_), micro, theme.secondary);
    drawLine(painter, columns.gain, "Ratings gained", micro, theme.secondary);
    drawLine(painter, columns.stars, "Stars", micro, theme.secondary);
}
