/*
 * Draws the loading skeleton and builds the empty states, and swaps an empty state for the table
 * when there are no rows to show. The skeleton is painted from fixed measures and holds no data.
 * KeywordTableArea::setContent() passes the rows to the table, asks kindFor() which state applies,
 * and rebuilds the empty widget when that answer changes. The buttons of an empty state travel
 * outward as signals, first from KeywordsEmpty and then from the area, so neither class acts on
 * the filters or the inspector itself.
 */
#include "boards/keywords/widgets/KeywordsPlaceholders.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "base/Countries.h"
#include "boards/keywords/widgets/KeywordTable.h"
#include "boards/keywords/widgets/KeywordsLook.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/KeywordCells.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/Theme.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// A radius of half the height makes both ends full half circles.
void capsule(QPainter& painter, const QRectF& rect, const QColor& fill) {
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(path, fill);
}

// One tile placeholder: a ring, two capsules and a pending bar on the card.
class TilePlaceholder : public QWidget {
public:
    explicit TilePlaceholder(QWidget* parent) : QWidget(parent) {
        // The sum is the painted content from top to bottom: padding 12, capsule 8, gap 6, capsule
        // 14, gap 6, bar 6, padding 12, which makes 64. The vertical policy is fixed, so
        // sizeHint() returns this same height.
        setMinimumHeight(12 + 8 + 6 + 14 + 6 + 6 + 12);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {240, minimumHeight()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        paintTileBackground(painter, QRectF(rect()), 12, theme.card, theme);
        QColor faint = quaternaryStyle(theme);
        double middle = height() / 2.0;
        painter.setPen(QPen(faint, 5));
        // The 5-wide pen is centred on the ellipse's outline, so insetting by 2.5 and drawing 29
        // across gives an outer size of 29 + 5 = 34.
        painter.drawEllipse(QRectF(12 + 2.5, middle - 17 + 2.5, 29, 29));  // stroked inside the 34 frame
        // The three bars and their gaps are 40 high together and are centred as a block. In a tile
        // 64 high, top is 32 - 20 = 12, and the bars cover 12 to 20, 26 to 40 and 46 to 52.
        double x = 12 + 34 + 12, top = middle - (8 + 6 + 14 + 6 + 6) / 2.0;
        capsule(painter, QRectF(x, top, 50, 8), faint);
        capsule(painter, QRectF(x, top + 14, 90, 14), faint);
        paintPendingBar(painter, QRectF(x, top + 34, 110, 6), theme);
    }
};

// Fourteen row placeholders on a card, every odd row shaded.
class TablePlaceholder : public QWidget {
public:
    explicit TablePlaceholder(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumHeight(KeywordsSkeleton::kRows * 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        QRectF card(rect());
        paintTileBackground(painter, card, 12, theme.card, theme);
        QPainterPath clip;
        clip.addRoundedRect(card, 12, 12);
        // The shaded rows are square-cornered and run the full width, so without the clip the last
        // one would paint over the card's rounded bottom corners.
        painter.setClipPath(clip);
        QColor faint = quaternaryStyle(theme);
        for (int i = 0; i < KeywordsSkeleton::kRows; ++i) {
            QRectF row(0, i * 30.0, width(), 30);
            if (i % 2 == 1) painter.fillRect(row, theme.card);
            double middle = row.center().y();
            capsule(painter, QRectF(12, middle - 4, KeywordsSkeleton::barWidth(i), 8), faint);
            // From the trailing edge: 26 × 8, 60 × 2, 30 × 8, then the pending bar, 16 apart.
            double x = row.right() - 12 - 26;
            // x is always the left edge of the next shape, so each step takes off the gap and that
            // shape's own width. In a card 600 wide the four shapes start at 562, 486, 440 and
            // 380.
            capsule(painter, QRectF(x, middle - 4, 26, 8), faint);
            x -= 16 + 60;
            capsule(painter, QRectF(x, middle - 1, 60, 2), faint);
            x -= 16 + 30;
            capsule(painter, QRectF(x, middle - 4, 30, 8), faint);
            x -= 16 + 44;
            paintPendingBar(painter, QRectF(x, middle - 2.5, 44, 5), theme);
        }
    }
};

using KeywordsLook::ink;

}  // namespace

// The widths look irregular but depend on the row alone, so a repaint doesn't make them jump. Row
// 3 gives 80 + 111 = 191 and row 4 gives 80 + 148 % 120 = 108; the result stays within 80 to 199.
double KeywordsSkeleton::barWidth(int row) { return 80 + (37 * row) % 120; }

KeywordsSkeleton::KeywordsSkeleton(WidthClass wc, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    tiles_ = new TileRow(wc, 190, 12, this);
    for (int i = 0; i < 3; ++i) tiles_->addTile(new TilePlaceholder(tiles_));
    column->addWidget(tiles_);
    column->addWidget(new TablePlaceholder(this), 1);
    setAccessibleName(QStringLiteral("Loading keywords"));
}

KeywordsEmpty::KeywordsEmpty(KeywordsEmptyKind kind, const std::string& country, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    // This stretch and the one added last share the spare height equally, which keeps the content
    // centred vertically.
    column->addStretch(1);
    auto* art = kind.filter ? new EmptyArt(QStringLiteral("empty.filter"), BrandIcon::emptyFilter, 56, this)
                            : new EmptyArt(QStringLiteral("empty.keywords"), BrandIcon::emptyKeywords, 64, this);
    column->addWidget(art, 0, Qt::AlignHCenter);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    explanation_ = new QLabel(this);
    explanation_->setTextFormat(Qt::PlainText);
    explanation_->setAlignment(Qt::AlignHCenter);
    explanation_->setWordWrap(true);
    // Wrapped lines need a width to ask their height of.
    explanation_->setFixedWidth(360);
    column->addWidget(explanation_, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    if (kind.filter) {
        title_->setText(QStringLiteral("Nothing matches \u201C%1\u201D").arg(q(kind.text)));
        explanation_->setText(QStringLiteral("The filter looks at keywords and notes."));
        primary_ = new ActionButton(QStringLiteral("Clear filter"), this);
    } else {
        title_->setText(QStringLiteral("No keywords tracked yet"));
        explanation_->setText(QStringLiteral("Track the words people search for. Their rank in %1 is checked every day.")
                                  .arg(q(country)));
        primary_ = new ActionButton(QStringLiteral("Find keywords"), ActionButton::Look::accent, false, this);
        secondary_ = new ActionButton(QStringLiteral("Type your own"), this);
    }
    explanation_->setMinimumHeight(explanation_->heightForWidth(360));
    buttons->addWidget(primary_);
    if (secondary_) buttons->addWidget(secondary_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    connect(primary_, &QPushButton::clicked, this, &KeywordsEmpty::primary);
    // The second button is made just for the nothing-tracked kind, so secondary() is never emitted
    // from a button in the filter kind.
    if (secondary_) connect(secondary_, &QPushButton::clicked, this, &KeywordsEmpty::secondary);
    restyle();
}

void KeywordsEmpty::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void KeywordsEmpty::restyle() {
    const Theme& theme = Theme::of(this);
    ink(title_, theme.primary, Theme::asTitle());
    ink(explanation_, theme.secondary, Theme::asBody());
}

KeywordTableArea::KeywordTableArea(KeywordTable* table, std::string cc, QWidget* parent)
    : TableCard(parent, Fit::clear), table_(table), cc_(std::move(cc)) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    // The first widget added to a stacked layout becomes its current one, so the table shows until
    // setContent() finds a reason for an empty state.
    stack_->addWidget(table_);
}

std::optional<KeywordsEmptyKind> KeywordTableArea::kindFor(std::size_t tracked, std::size_t shown,
                                                           const std::string& filter, const std::string& tagFilter) {
    // The order matters: with nothing tracked, the rows on show are empty too, and a filter must
    // not be blamed for that. With 12 tracked, 0 shown, an empty text filter and the tag filter
    // "brand", the result is the filter kind with the text "brand".
    if (tracked == 0) return KeywordsEmptyKind::none();
    if (shown == 0) return KeywordsEmptyKind::filtered(filter.empty() ? tagFilter : filter);
    return std::nullopt;
}

void KeywordTableArea::setContent(const KWRowList& allRows, const KWRowList& shown,
                                  const std::string& filter, const std::string& tagFilter) {
    std::optional<KeywordsEmptyKind> kind = kindFor(allRows.size(), shown.size(), filter, tagFilter);
    // The table gets its rows before the early return below, because they can change while the
    // kind stays the same.
    table_->setAllRows(allRows);
    table_->setRows(shown);
    // Kinds are compared with their text, so going from one filter without matches to another
    // builds a new empty state that quotes the new filter.
    if (kind == kind_ && (kind || !empty_)) return;
    kind_ = kind;
    if (empty_) {
        stack_->removeWidget(empty_);
        // Deletion is deferred because this call may come from a click on the empty state's own
        // button, whose handler is then still running.
        empty_->deleteLater();
        empty_ = nullptr;
    }
    if (!kind) {
        stack_->setCurrentWidget(table_);
        return;
    }
    empty_ = new KeywordsEmpty(*kind, Countries::name(cc_), this);
    if (kind->filter) {
        connect(empty_, &KeywordsEmpty::primary, this, &KeywordTableArea::clearFilters);
    } else {
        connect(empty_, &KeywordsEmpty::primary, this, &KeywordTableArea::findKeywords);
        connect(empty_, &KeywordsEmpty::secondary, this, &KeywordTableArea::typeYourOwn);
    }
    stack_->addWidget(empty_);
    // Adding a widget to a stack that already has a current one doesn't switch to it.
    stack_->setCurrentWidget(empty_);
}
