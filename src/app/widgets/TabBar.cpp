/*
 * Draws the section tabs in grouped rows with a pill behind the current one. Data comes in through
 * setState, which rebuilds the tabs only when the allowed sections change and otherwise places the
 * existing ones again. place chooses the labelling that fits, sets each tab's facts and position
 * and records the group rows for painting; movePill must follow it, because it reads the placed
 * tab's geometry. A click or key only asks the owner through the callback: the selection changes
 * when the owner calls setState.
 */
#include "app/widgets/TabBar.h"

#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVariantAnimation>

#include "app/widgets/PopularityStatusButton.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/PaintCache.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

constexpr double kIcon = 15, kSymbol = 13, kGap = 6, kTabSpacing = 2, kRowInset = 2, kHeaderGap = 3;
constexpr double kHeaderInset = 6;

// Sections without a brand picture return nothing, and the tab then paints a symbol instead.
std::optional<BrandIcon> brandIcon(Section section) {
    switch (section) {
        case Section::keywords: return BrandIcon::tabKeywords;
        case Section::discover: return BrandIcon::tabDiscover;
        case Section::ratings: return BrandIcon::tabRatings;
        case Section::watch: return BrandIcon::tabWatch;
        default: return std::nullopt;
    }
}

// The selected title is heavier and so usually wider, which means widths must be measured with the
// tab's own selected state.
QFont titleFont(bool selected) {
    QFont font = Theme::asBody();
    font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    return font;
}

QFont badgeFont() {
    QFont font = Theme::asMicro();
    font.setWeight(QFont::Bold);
    return font;
}

QFont headerFont() {
    QFont font = Theme::asMicro();
    font.setWeight(QFont::DemiBold);
    return font;
}

// The additions are padding: 5 points on either side of the digits and 1 point above and below.
QSizeF badgeSize(std::int64_t count) {
    QFontMetricsF metrics(badgeFont());
    return {metrics.horizontalAdvance(QString::number(count)) + 10, metrics.height() + 2};
}

}  // namespace

SectionTab::SectionTab(const SectionTabs::Tab& tab, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    // Until the bar hands its one Tab stop to a single tab.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(int(TabBar::kTabHeight));
    setFacts(tab);
}

// Every change of label, badge or selection passes through here, so the fixed width always matches
// what paintEvent draws. The button must already be checkable, or setChecked would be ignored.
void SectionTab::setFacts(const SectionTabs::Tab& tab) {
    tab_ = tab;
    setChecked(tab.selected);
    setToolTip(QString::fromStdString(tab.help).toHtmlEscaped());
    setAccessibleName(QString::fromStdString(tab.accessible));
    setFixedWidth(int(std::ceil(naturalWidth(tab, tab.showsTitle))));
    update();
}

// Adds up the same pieces that paintEvent lays out, so the two must change together. An icon alone
// takes 15 + 2 × 8 = 31 points; with a 60-point title it is 15 + 6 + 60 + 2 × 10 = 101, and an
// 18-point badge adds 6 + 18 for 125.
double SectionTab::naturalWidth(const SectionTabs::Tab& tab, bool title) {
    double width = kIcon;
    // Asked for every tab in every labelling the row weighs; the widths are kept.
    if (title) width += kGap + PaintCache::advance(titleFont(tab.selected), QString::fromStdString(tab.title));
    if (tab.badge > 0) width += kGap + badgeSize(tab.badge).width();
    return width + 2 * (title ? 10 : 8);
}

QSize SectionTab::sizeHint() const { return {width(), int(TabBar::kTabHeight)}; }

void SectionTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    double x = tab_.showsTitle ? 10 : 8;
    const double mid = height() / 2.0;
    QColor ink = tab_.selected ? theme.accent : theme.secondary;
    QRectF iconBox(x, mid - kIcon / 2, kIcon, kIcon);
    if (auto brand = brandIcon(tab_.section)) {
        paintBrandIcon(painter, iconBox, *brand, BrandIconStyle::templateStyle, theme, ink);
    } else {
        // The 13-point symbol is centred in the 15-point icon box, so titles start at the same
        // place after either kind of icon.
        QRectF symbolBox(iconBox.center().x() - kSymbol / 2, mid - kSymbol / 2, kSymbol, kSymbol);
        paintSymbol(painter, symbolBox, Sections::icon(tab_.section), ink);
    }
    x += kIcon;
    if (tab_.showsTitle) {
        QFont font = titleFont(tab_.selected);
        QString title = QString::fromStdString(tab_.title);
        double width = QFontMetricsF(font).horizontalAdvance(title);
        painter.setFont(font);
        painter.setPen(tab_.selected ? theme.primary : theme.secondary);
        // The extra point keeps rounding from clipping the last letter; x moves on by the measured
        // width alone, so the badge is not shifted.
        painter.drawText(QRectF(x + kGap, 0, width + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        x += kGap + width;
    }
    if (tab_.badge > 0) {
        QSizeF size = badgeSize(tab_.badge);
        QRectF capsule(x + kGap, mid - size.height() / 2, size.width(), size.height());
        QPainterPath path;
        path.addRoundedRect(capsule, size.height() / 2, size.height() / 2);
        painter.fillPath(path, tab_.badgeRole == SectionTabs::BadgeRole::review ? theme.review : theme.bad);
        painter.setFont(badgeFont());
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, QString::number(tab_.badge));
    }
    if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 6, theme);
}

TabBar::TabBar(std::function<void(Section)> choose, QWidget* parent)
    : QWidget(parent), choose_(std::move(choose)), slide_(new QVariantAnimation(this)) {
    setAccessibleName("Sections");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    slide_->setDuration(int(Theme::motion.smooth.response * 1000));
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pill_ = value.toRectF();
        update();
    });
}

// The pill slides only for a change made while the bar's own click is calling back, so an owner
// that wants the slide must call this before its callback returns. Changes from elsewhere, a
// hidden bar or a pill with no starting place make it jump. The old section is compared before it
// is overwritten.
void TabBar::setState(std::optional<Section> current, const std::vector<Section>& allowed,
                      const std::map<Section, std::int64_t>& badges) {
    bool moved = current != current_;
    bool animate = moved && clicked_ && !pill_.isEmpty() && UiContext::of(this).animates() && isVisible();
    clicked_ = false;
    // With the same sections the tab widgets are kept, and with them the keyboard focus.
    bool sameTabs = allowed == allowed_;
    current_ = current;
    allowed_ = allowed;
    badges_ = badges;
    if (sameTabs && !tabs_.empty()) {
        place();
    } else {
        rebuild();
    }
    movePill(animate);
}

// Fixes the labelling whatever the width; an empty value goes back to choosing by width in place.
void TabBar::setOnly(std::optional<Labels> only) {
    only_ = only;
    place();
    movePill(false);
    updateGeometry();
}

SectionTab* TabBar::tabOf(Section section) const {
    for (SectionTab* tab : tabs_)
        if (tab->facts().section == section) return tab;
    return nullptr;
}

bool TabBar::sliding() const { return slide_->state() == QAbstractAnimation::Running; }

// Follows the same sums as place, rounding each tab up as setFacts does, so a labelling judged to
// fit really fits. Two 31-point tabs make a row of 4 + 31 + 2 + 31 = 68; a heading 70 points wide
// would raise that group to 6 + 70 = 76.
double TabBar::naturalWidth(Labels labels) const {
    double width = 0;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (g > 0) width += SectionTabs::groupSpacing(labels);
        double row = 2 * kRowInset;
        for (std::size_t i = 0; i < groups_[g].sections.size(); ++i) {
            if (i > 0) row += kTabSpacing;
            SectionTabs::Tab tab = SectionTabs::tab(groups_[g].sections[i], current_, labels, badges_);
            row += std::ceil(SectionTab::naturalWidth(tab, tab.showsTitle));
        }
        if (SectionTabs::showsHeaders(groups_))
            row = std::max(row, kHeaderInset + QFontMetricsF(headerFont()).horizontalAdvance(
                                                   QString::fromStdString(TabGroups::title(groups_[g].group)).toUpper()));
        width += row;
    }
    return std::ceil(width);
}

double TabBar::naturalHeight() const {
    double row = kTabHeight + 2 * kRowInset;
    if (!SectionTabs::showsHeaders(groups_)) return row;
    return row + kHeaderGap + QFontMetricsF(headerFont()).height();
}

QSize TabBar::sizeHint() const { return {int(naturalWidth(only_.value_or(Labels::all))), int(std::ceil(naturalHeight()))}; }

// Without a forced labelling the minimum is that of bare icons, so a layout may squeeze the bar
// and place then drops titles.
QSize TabBar::minimumSizeHint() const {
    return {int(naturalWidth(only_.value_or(Labels::none))), int(std::ceil(naturalHeight()))};
}

void TabBar::rebuild() {
    // A tab may be rebuilt from inside its own click.
    for (SectionTab* tab : tabs_) {
        // The old tabs remain children until the event loop deletes them, so they are hidden to
        // keep them from showing under the new ones.
        tab->hide();
        tab->deleteLater();
    }
    tabs_.clear();
    groups_ = SectionTabs::groupsShown(allowed_);
    for (const auto& group : groups_)
        for (Section section : group.sections) {
            // Tabs are stored in group order, which place relies on when it walks the groups with
            // one running index.
            auto* tab = new SectionTab(SectionTabs::tab(section, current_, Labels::all, badges_), this);
            connect(tab, &QAbstractButton::clicked, this, [this, section] {
                // A checkable button has already toggled itself when clicked arrives, so its state
                // is put back to match the current section.
                tabOf(section)->setChecked(current_ == section);  // the owner decides
                clicked_ = true;
                if (choose_) choose_(section);
                clicked_ = false;
            });
            tab->installEventFilter(this);
            // A child made after its parent is on screen stays hidden until shown.
            tab->show();
            tabs_.push_back(tab);
        }
    // Tabs made after the window joined the end of its Tab order; each comes
    // back in its place, so the stop handed along leads on to what follows the bar.
    FocusRing::readingOrder(this);
    place();
    updateGeometry();
}

// Needs tabs_ and groups_ to agree, as rebuild leaves them. Each tab gets its facts before its
// width is read, because the labelling decides that width. Spare height is split above and below,
// and a bar that is too low starts at 0.
void TabBar::place() {
    labels_ = only_ ? *only_
                    : SectionTabs::labelsFor(naturalWidth(Labels::all), naturalWidth(Labels::selected),
                                             naturalWidth(Labels::none), width());
    const bool headers = SectionTabs::showsHeaders(groups_);
    const double headerHeight = headers ? QFontMetricsF(headerFont()).height() + kHeaderGap : 0;
    const double top = std::max(0.0, (height() - naturalHeight()) / 2);
    placed_.clear();
    double x = 0;
    std::size_t index = 0;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (g > 0) x += SectionTabs::groupSpacing(labels_);
        double tabX = x + kRowInset;
        const double rowTop = top + headerHeight;
        for (std::size_t i = 0; i < groups_[g].sections.size(); ++i, ++index) {
            if (i > 0) tabX += kTabSpacing;
            SectionTab* tab = tabs_[index];
            tab->setFacts(SectionTabs::tab(groups_[g].sections[i], current_, labels_, badges_));
            tab->move(int(tabX), int(rowTop + kRowInset));
            tabX += tab->width();
        }
        // The card spans the tabs and both insets: two 31-point tabs from x = 0 end at tabX = 66,
        // giving 68. A longer heading pushes only the next group along, as the card was already
        // recorded at this width.
        double rowWidth = tabX + kRowInset - x;
        QFontMetricsF metrics(headerFont());
        Placed placed{QRectF(x, rowTop, rowWidth, kTabHeight + 2 * kRowInset),
                      QPointF(x + kHeaderInset, top + metrics.ascent())};
        placed_.push_back(placed);
        if (headers)
            rowWidth = std::max(rowWidth, kHeaderInset + metrics.horizontalAdvance(
                                                             QString::fromStdString(TabGroups::title(groups_[g].group)).toUpper()));
        x += rowWidth;
    }
    rove();
    update();
}

// Keeps one tab in the Tab order: the focused one, else the current one, else the first. The last
// case also covers a current section that is not among the tabs.
void TabBar::rove() {
    SectionTab* stop = nullptr;
    for (SectionTab* tab : tabs_)
        if (tab->hasFocus()) stop = tab;
    if (!stop && current_) stop = tabOf(*current_);
    if (!stop && !tabs_.empty()) stop = tabs_.front();
    for (SectionTab* tab : tabs_) tab->setFocusPolicy(tab == stop ? Qt::TabFocus : Qt::NoFocus);
}

// Moves the focus without choosing a section; only Return and Enter click. Movement stops at the
// ends and does not wrap, so Left on the first tab stays there. A true result means the key was
// used up.
bool TabBar::step(SectionTab* from, int key) {
    const auto at = std::find(tabs_.begin(), tabs_.end(), from);
    if (at == tabs_.end()) return false;
    const int index = int(at - tabs_.begin()), last = int(tabs_.size()) - 1;
    int next = index;
    switch (key) {
        case Qt::Key_Left: next = std::max(0, index - 1); break;
        case Qt::Key_Right: next = std::min(last, index + 1); break;
        case Qt::Key_Home: next = 0; break;
        case Qt::Key_End: next = last; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: from->click(); return true;
        default: return false;
    }
    SectionTab* tab = tabs_[std::size_t(next)];
    tab->setFocus(Qt::TabFocusReason);
    rove();
    // In the scrolling strip, the focused tab comes into view.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* scroller = qobject_cast<QScrollArea*>(up)) {
            // The 24-point side margin also brings part of the neighbouring tab into view, where
            // there is one.
            scroller->ensureWidgetVisible(tab, 24, 0);
            break;
        }
    return true;
}

bool TabBar::eventFilter(QObject* watched, QEvent* event) {
    // The cast holds because rebuild installs this filter on tabs only; watching any other object
    // would break it.
    auto* tab = static_cast<SectionTab*>(watched);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys with Ctrl, Alt or Meta are left for shortcuts, and unused keys go on to the tab
        // itself.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && step(tab, key->key()))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // Left for elsewhere, the stop goes back to the current tab.
        rove();
    }
    return QWidget::eventFilter(watched, event);
}

// A slide starts from the pill's present rectangle, so a second click midway continues from there.
// Without a current tab the pill becomes empty, which paintEvent skips and which keeps the next
// move from sliding.
void TabBar::movePill(bool animate) {
    SectionTab* tab = current_ ? tabOf(*current_) : nullptr;
    QRectF target = tab ? QRectF(tab->geometry()) : QRectF();
    if (animate && !target.isEmpty()) {
        slide_->stop();
        slide_->setStartValue(pill_);
        slide_->setEndValue(target);
        slide_->start();
        return;
    }
    // A slide still running would overwrite the rectangle set below.
    slide_->stop();
    pill_ = target;
    update();
}

// A new width can change the labelling and so move the current tab; the pill jumps along with it,
// since a slide would lag behind the resize.
void TabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
    movePill(false);
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const bool headers = SectionTabs::showsHeaders(groups_);
    for (std::size_t g = 0; g < placed_.size(); ++g) {
        const Placed& placed = placed_[g];
        QPainterPath row;
        // Drawn a quarter point inside, so the half-point stroke stays within the row's rectangle.
        row.addRoundedRect(placed.row.adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
        painter.fillPath(row, theme.card);
        painter.setPen(QPen(theme.cardStroke, 0.5));
        painter.drawPath(row);
        if (headers) {
            painter.setFont(headerFont());
            painter.setPen(tertiaryLabel(theme));
            painter.drawText(placed.header, QString::fromStdString(TabGroups::title(groups_[g].group)).toUpper());
        }
    }
    // Painted over the cards but still beneath the icons and titles, because the tabs are child
    // widgets and paint after the bar.
    if (pill_.isEmpty()) return;
    // The system control colour on a faint shadow.
    QPainterPath pill;
    pill.addRoundedRect(pill_, 6, 6);
    painter.fillPath(pill.translated(0, 0.5), QColor(0, 0, 0, int(255 * 0.14)));
    painter.fillPath(pill, theme.dark ? QColor(0x5A, 0x5A, 0x5E) : QColor(Qt::white));
}
