/*
 * Shows tracked keywords in a table that paints its own cells and turns clicks, menu choices and
 * column drags into signals. The table hands rows, flashes and sort order to its model; the
 * delegate reads typed rows straight from that model, and asks the table for the animation levels.
 * Sorting is a round trip: a header click emits the wanted order, and the rows stay as they are
 * until new ones are set. Every model reset drops the selection and the header layout, so the
 * table puts both back by keyword and by column id. Programmatic header changes run under
 * applying_, so they are not stored as the user's.
 */
#include "boards/keywords/widgets/KeywordTable.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include "boards/keywords/widgets/KeywordsLook.h"
#include "boards/keywords/widgets/KeywordsMotion.h"
#include "ui/kit/DeltaLabel.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/KeyboardHeader.h"
#include "ui/kit/KeywordCells.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/PaintCache.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Waiting leaves the switch and shares the final return, so a kind outside the enum would also
// show as waiting.
PopState popOf(const KWPop& pop) {
    switch (pop.kind) {
    case KWPop::Kind::value: return PopState::value(static_cast<int>(pop.score));
    case KWPop::Kind::noData: return PopState::noData();
    case KWPop::Kind::waiting: break;
    }
    return PopState::waiting();
}

// The rank and delta helpers are called with int here. The cast is unchecked, so the value has to
// fit an int; an empty optional stays empty.
std::optional<int> narrow(std::optional<std::int64_t> value) {
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// std::int64_t is long on some platforms and long long on others; this gives the delta helpers one
// fixed type without losing any value.
std::optional<long long> wide(std::optional<std::int64_t> value) {
    return value ? std::optional<long long>(*value) : std::nullopt;
}

constexpr double kPad = 8;

QString keywordLabel(const KWRow& row) {
    QString label = q(row.id);
    if (!row.tags.empty()) label += QStringLiteral(", tagged ") + q(row.tagsText);
    if (!row.note.empty()) label += QStringLiteral(", note: ") + q(row.note);
    return label;
}

// Plain text for the display role. It is terser than the painted cell: rank7d gives the rank
// without its change, history gives nothing, and a popularity still waiting is empty rather than
// "no data". Difficulty is rounded to whole numbers, so 41.6 reads "42".
QString cellText(const KWRow& row, KWColumn column) {
    switch (column) {
    case KWColumn::keyword: return q(row.id);
    case KWColumn::popularity:
        return row.pop.kind == KWPop::Kind::value ? QString::number(row.pop.score)
               : row.pop.kind == KWPop::Kind::noData ? QStringLiteral("no data")
                                                     : QString();
    case KWColumn::rank7d:
    case KWColumn::rank: return rankText(narrow(row.rank));
    case KWColumn::change7d: return deltaText(wide(row.delta));
    case KWColumn::history: return {};
    case KWColumn::difficulty: return row.difficulty ? QString::number(*row.difficulty, 'f', 0) : QString();
    case KWColumn::leader: return row.leader.empty() ? QStringLiteral("\u2013") : q(row.leader);
    case KWColumn::tags: return q(row.tagsText);
    case KWColumn::note: return q(row.note);
    }
    return {};
}

// What a screen reader hears. Unlike cellText it puts empty cells into words, such as "No tags",
// because silence or a dash would tell the listener nothing. Only the popularity column uses
// `resolving`.
QString cellLabel(const KWRow& row, KWColumn column, bool resolving) {
    switch (column) {
    case KWColumn::keyword: return keywordLabel(row);
    case KWColumn::popularity: return popCellLabel(popOf(row.pop), resolving);
    case KWColumn::rank7d: return rankDeltaLabel(narrow(row.rank), narrow(row.delta));
    case KWColumn::rank: return rankLabel(narrow(row.rank));
    case KWColumn::change7d: return deltaAccessibilityText(wide(row.delta), true);
    case KWColumn::history: return rankHistoryLabel(q(row.historyAccessibility()));
    case KWColumn::difficulty: return difficultyLabel(row.difficulty);
    case KWColumn::leader:
        return row.leader.empty() ? QStringLiteral("Number one today unknown")
                                  : QStringLiteral("Number one today: ") + q(row.leader);
    case KWColumn::tags: return row.tags.empty() ? QStringLiteral("No tags") : QStringLiteral("Tags: ") + q(row.tagsText);
    case KWColumn::note: return row.note.empty() ? QStringLiteral("No note") : QStringLiteral("Note: ") + q(row.note);
    }
    return {};
}

void paintText(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color) {
    painter.setFont(Theme::asBody());
    painter.setPen(color);
    PaintCache::drawText(painter, rect, Qt::AlignLeft | Qt::AlignVCenter,
                         PaintCache::elided(Theme::asBody(), text, rect.width()));
}

// The keyword, and below the full set its first tag, "+n" and the note mark.
void paintKeywordCell(QPainter& painter, const QRectF& rect, const KWRow& row, bool marks, const Theme& theme) {
    // The pieces after the keyword are measured first and painted later, because the keyword's
    // width depends on what they need. Each entry is a width and a function that paints into the
    // rectangle it is given. The functions hold the painter and theme by reference, which works as
    // they run before this method returns; `first`, `chip` and `more` are copied since their
    // blocks end earlier.
    std::vector<std::pair<double, std::function<void(const QRectF&)>>> tail;
    if (marks && !row.tags.empty()) {
        QString first = q(row.tags.front());
        QSizeF chip = tagChipSize(first);
        tail.emplace_back(chip.width(), [&, first, chip](const QRectF& r) {
            paintTagChip(painter, QRectF(r.left(), r.center().y() - chip.height() / 2, chip.width(), chip.height()),
                         first, theme);
        });
        if (row.tags.size() > 1) {
            QString more = QStringLiteral("+%1").arg(row.tags.size() - 1);
            double width = PaintCache::advance(Theme::asMicro(), more);
            tail.emplace_back(width, [&, more](const QRectF& r) {
                painter.setFont(Theme::asMicro());
                painter.setPen(theme.secondary);
                PaintCache::drawText(painter, r, Qt::AlignLeft | Qt::AlignVCenter, more);
            });
        }
    }
    if (marks && !row.note.empty())
        tail.emplace_back(12, [&](const QRectF& r) {
            paintSymbol(painter, QRectF(r.left(), r.center().y() - 6, 12, 12), "note.text", theme.secondary);
        });
    // Each piece costs its width plus a gap of 6. In a cell 200 wide with a chip of 50, a "+2" of
    // 14 and the note mark of 12, the tail takes 56 + 20 + 18 = 94, so the keyword gets at most
    // 106 and is elided beyond that. A keyword of 80 keeps its 80, and the chip follows at 86.
    double tailWidth = 0;
    for (const auto& piece : tail) tailWidth += 6 + piece.first;
    const QString keyword = q(row.id);
    double textWidth = std::min(PaintCache::advance(Theme::asBody(), keyword), std::max(0.0, rect.width() - tailWidth));
    paintText(painter, QRectF(rect.left(), rect.top(), textWidth, rect.height()), keyword, theme.primary);
    double x = rect.left() + textWidth;
    for (const auto& piece : tail) {
        x += 6;
        // Reached when the tail alone is wider than the cell and the keyword has shrunk to
        // nothing. In a cell 60 wide the chip of 50 fits at 6 to 56, but the "+2" would end at 76,
        // so it and everything after it are left out.
        if (x + piece.first > rect.right()) break;
        piece.second(QRectF(x, rect.top(), piece.first, rect.height()));
        x += piece.first;
    }
}

// Up to three chips, 4 apart, with the last one narrowed to the space left. A remainder of 8 or
// less is not worth a chip: in a width of 100 two chips of 45 end at 45 and 94, the third would
// start at 98 with 2 left, and the loop stops.
void paintTags(QPainter& painter, const QRectF& rect, const KWRow& row, const Theme& theme) {
    double x = rect.left();
    for (std::size_t i = 0; i < row.tags.size() && i < 3; ++i) {
        QString tag = q(row.tags[i]);
        QSizeF chip = tagChipSize(tag);
        double width = std::min(chip.width(), rect.right() - x);
        if (width <= 8) break;
        paintTagChip(painter, QRectF(x, rect.center().y() - chip.height() / 2, width, chip.height()), tag, theme);
        x += width + 4;
    }
}

}  // namespace

KeywordTableModel::KeywordTableModel(QObject* parent) : QAbstractTableModel(parent) {
    columns_ = KWColumns::of(set_);
}

// Takes the quiet path when the ids match one by one in order: a dataChanged keeps the selection
// and scroll position, which a reset would lose. Any added, removed or moved keyword means a reset
// and a new index.
void KeywordTableModel::setRows(KWRowList rows) {
    bool sameKeys = rows.size() == rows_.size() &&
                    std::equal(rows.begin(), rows.end(), rows_.begin(),
                               [](const KWRow& a, const KWRow& b) { return a.id == b.id; });
    if (sameKeys) {
        // The new list is kept even when nothing changed, so the rows of an
        // older board are not held beside the screen's.
        const bool same = rows == rows_;
        // The same keywords at the same positions: the index still holds.
        rows_ = std::move(rows);
        // An empty table has no last row to name, so it sends nothing.
        if (!same && !rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    reindex();
    endResetModel();
}

// byId_ lists row positions in the order of their ids, so rowOf can search it by halves. Rows "b",
// "c", "a" give 2, 0, 1. It has to be rebuilt whenever ids change place, and before endResetModel,
// since listeners call rowOf as soon as the reset is announced.
void KeywordTableModel::reindex() {
    // Four bytes a row rather than a hash node: a board can hold many thousand rows.
    byId_.resize(rows_.size());
    std::iota(byId_.begin(), byId_.end(), 0u);
    std::stable_sort(byId_.begin(), byId_.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return rows_[a].id < rows_[b].id; });
}

void KeywordTableModel::setColumns(Columns set) {
    if (set == set_) return;
    beginResetModel();
    set_ = set;
    columns_ = KWColumns::of(set);
    endResetModel();
}

// Repaints just the rows whose flash differs: new, gone, or with the other direction. From {a:
// true, b: false} to {b: true, c: true} all three change; a keyword with the same value in both
// maps sends nothing. flashes_ is replaced before the signals go out, so a view that reads back
// gets the new state.
void KeywordTableModel::setFlashes(std::map<std::string, bool> flashes) {
    std::set<std::string> changed;
    for (const auto& [keyword, good] : flashes) {
        auto old = flashes_.find(keyword);
        if (old == flashes_.end() || old->second != good) changed.insert(keyword);
    }
    for (const auto& [keyword, good] : flashes_)
        if (!flashes.count(keyword)) changed.insert(keyword);
    flashes_ = std::move(flashes);
    for (const std::string& keyword : changed)
        if (auto row = rowOf(keyword)) emit dataChanged(index(*row, 0), index(*row, columnCount() - 1), {FlashRole});
}

// Resolving affects how waiting popularity cells look and read, so one column is announced.
// Nothing is sent when the current set lacks that column or there are no rows.
void KeywordTableModel::setResolving(bool resolving) {
    if (resolving == resolving_) return;
    resolving_ = resolving;
    if (auto section = sectionOf(KWColumn::popularity); section && !rows_.empty())
        emit dataChanged(index(0, *section), index(rowCount() - 1, *section));
}

// Stores the order for the header marks and for the next click; it does not reorder rows_. The
// titles carry the sort mark, so the whole header is announced.
void KeywordTableModel::setSortOrder(std::vector<KWSort> sort) {
    sort_ = std::move(sort);
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Finds a row through the sorted index. Should two rows share an id, the stable sort keeps the
// upper one first and lower_bound lands on it. The search stops at the first id not less than the
// keyword, hence the check for equality afterwards.
std::optional<int> KeywordTableModel::rowOf(const std::string& keyword) const {
    auto found = std::lower_bound(byId_.begin(), byId_.end(), keyword,
                                  [this](std::uint32_t at, const std::string& id) { return rows_[at].id < id; });
    if (found == byId_.end() || rows_[*found].id != keyword) return std::nullopt;
    return static_cast<int>(*found);
}

std::optional<int> KeywordTableModel::sectionOf(KWColumn column) const {
    auto found = std::find(columns_.begin(), columns_.end(), column);
    if (found == columns_.end()) return std::nullopt;
    return static_cast<int>(found - columns_.begin());
}

std::optional<bool> KeywordTableModel::flashOf(const std::string& keyword) const {
    auto found = flashes_.find(keyword);
    if (found == flashes_.end()) return std::nullopt;
    return found->second;
}

// The clicked key becomes the leading one and the earlier keys stay as tie-breakers, three in all.
// From A, B, C a click on D gives D, A, B, while a click on C gives C, A, B: its old entry is
// removed first, so a key never appears twice.
std::vector<KWSort> KeywordTableModel::afterClick(std::vector<KWSort> sort, KWSort::Key key, bool ascending) {
    std::erase_if(sort, [key](const KWSort& s) { return s.key == key; });
    sort.insert(sort.begin(), KWSort{key, ascending});
    if (sort.size() > 3) sort.resize(3);
    return sort;
}

// A valid parent means a cell, and cells of a table have no children; Qt expects zero there.
int KeywordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int KeywordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant KeywordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const KWRow& row = rows_[static_cast<std::size_t>(index.row())];
    KWColumn col = column(index.column());
    switch (role) {
    case Qt::DisplayRole: return cellText(row, col);
    case Qt::AccessibleTextRole:
        // The resolving state belongs to rows still waiting; a row that already has a score, or is
        // known to have none, is read out as it is.
        return cellLabel(row, col, resolving_ && row.pop.kind == KWPop::Kind::waiting);
    case Qt::ToolTipRole:
        // Below the full set the keyword cell shows a mark in place of the note's text, so its
        // tooltip gives the text. In the full set the tooltip belongs to the note column alone.
        if (col == KWColumn::note || (col == KWColumn::keyword && set_ != Columns::full))
            return row.note.empty() ? QVariant() : QVariant(q(row.note));
        if (col == KWColumn::difficulty) return difficultyHelp(row.difficulty, row.difficultyModel);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(KWColumns::spec(col).numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                                : Qt::AlignLeft | Qt::AlignVCenter);
    case FlashRole: {
        auto flash = flashOf(row.id);
        return flash ? QVariant(*flash) : QVariant();
    }
    case KeywordRole: return q(row.id);
    default: return {};
    }
}

QVariant KeywordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const KWColumnSpec& spec = KWColumns::spec(column(section));
    if (role == Qt::DisplayRole) {
        // The leading sort key marks its columns; the style's own indicator
        // would cover right-aligned titles.
        QString title = QString::fromUtf8(spec.title);
        // The comparison is by key and not by column, so every column that sorts by the leading
        // key gets the mark. Keys further down the order are not marked.
        if (!sort_.empty() && sort_.front().key == spec.key)
            title += sort_.front().ascending ? QStringLiteral(" \u25B4") : QStringLiteral(" \u25BE");
        return title;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(spec.numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// Qt's entry point for sorting. It asks for an order and changes nothing itself: sort_ and the
// rows stay until setSortOrder and setRows bring the answer.
void KeywordTableModel::sort(int section, Qt::SortOrder order) {
    if (section < 0 || section >= columnCount()) return;
    emit sortRequested(afterClick(sort_, KWColumns::spec(column(section)).key, order == Qt::AscendingOrder));
}

// A new key starts ascending, and a click on the key that already leads flips its direction. The
// direction comes from sort_ and not from the header, so clicks alternate only once the requested
// order has been handed back through setSortOrder.
void KeywordTableModel::clickHeader(int section) {
    if (section < 0 || section >= columnCount()) return;
    KWSort::Key key = KWColumns::spec(column(section)).key;
    bool ascending = sort_.empty() || sort_.front().key != key || !sort_.front().ascending;
    sort(section, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void KeywordCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const KeywordTableModel*>(index.model());
    // The cells need whole KWRow values, which a foreign or proxy model cannot give; such a model
    // gets the standard painting.
    if (!model) return QStyledItemDelegate::paint(painter, option, index);
    UiContext context = UiContext::of(option.widget);
    const Theme& theme = Theme::of(context.appearance);
    const KWRow& row = model->rows()[static_cast<std::size_t>(index.row())];
    KWColumn column = model->column(index.column());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRectF cell = QRectF(option.rect);
    painter->setClipRect(cell);
    // The flash goes down first so that the content stays on top of it. Its opacity is the table's
    // shared fade level, which makes all flashing rows fade together; in another view it is
    // painted in full. The opacity is set back before the content is drawn.
    if (auto flash = model->flashOf(row.id)) {
        const auto* table = qobject_cast<const KeywordTable*>(option.widget);
        painter->setOpacity(table ? table->flashLevel() : 1.0);
        paintRowFlash(*painter, cell, flash, theme);
        painter->setOpacity(1.0);
    }
    QRectF inner = cell.adjusted(kPad, 0, -kPad, 0);
    switch (column) {
    case KWColumn::keyword: paintKeywordCell(*painter, inner, row, model->columnSet() != Columns::full, theme); break;
    case KWColumn::popularity:
    {
        const auto* table = qobject_cast<const KeywordTable*>(option.widget);
        paintPopCell(*painter, inner, popOf(row.pop), model->resolving() && row.pop.kind == KWPop::Kind::waiting, 40,
                     table ? table->shimmerPhase() : kShimmerStillPhase, theme, context);
    }
        break;
    case KWColumn::rank7d:
        // With neither a rank nor a change there is nothing to pair, so the text for a missing
        // rank stands alone, 34 in from the right edge.
        if (!row.rank && !row.delta)
            paintRankText(*painter, inner.adjusted(0, 0, -34, 0), std::nullopt, theme);
        else
            paintRankDeltaCell(*painter, inner, narrow(row.rank), narrow(row.delta), theme);
        break;
    case KWColumn::rank: paintRankText(*painter, inner, narrow(row.rank), theme); break;
    case KWColumn::change7d:
        paintDeltaLabel(*painter, inner, wide(row.delta), true, Theme::asBody(), theme, Qt::AlignRight | Qt::AlignVCenter);
        break;
    case KWColumn::history:
        paintRankHistory(*painter,
                         QRectF(inner.left(), inner.center().y() - kRankHistoryHeight / 2, inner.width(),
                                kRankHistoryHeight),
                         row.spark, narrow(row.delta), theme);
        break;
    case KWColumn::difficulty: paintDifficultyCell(*painter, inner, row.difficulty, theme); break;
    case KWColumn::leader: paintText(*painter, inner, cellText(row, column), theme.secondary); break;
    case KWColumn::tags: paintTags(*painter, inner, row, theme); break;
    case KWColumn::note: paintText(*painter, inner, q(row.note), theme.secondary); break;
    }
    painter->restore();
}

KeywordTable::KeywordTable(std::string app, std::string cc, QWidget* parent)
    : QTableView(parent), model_(new KeywordTableModel(this)), actions_(std::move(app), std::move(cc)),
      binding_(KWColumnCustomisation::load()), sweep_(new QTimer(this)) {
    // Sorting is a header click; the keyboard reaches the header too.
    setHorizontalHeader(new KeyboardHeader(this));
    // The order matters here. The header is replaced first, as the settings below apply to the
    // current one. setModel creates the selection model that is connected further down, and it
    // connects the view's own reset handlers before ours, so the sections are rebuilt by the time
    // applyColumns runs after a reset.
    setModel(model_);
    flash_ = new Presence(motionMillis(Theme::motion.snappy.response), QEasingCurve::OutCubic,
                          [this](double) { updateFlashedRows(); }, this);
    flash_->setGoing(motionMillis(Theme::motion.pulse.duration), pulseEasing());
    // The model keeps its flashes while they fade out, or the rows would lose their colour at
    // once. They are cleared when the fade has come to rest hidden; coming to rest fully shown
    // leaves them alone.
    flash_->settled = [this] {
        if (!flash_->shown()) model_->setFlashes({});
    };
    // About 30 steps a second. The phase is worked out from the elapsed time and not from a count
    // of ticks, so late ticks make the sweep coarser but not slower.
    sweep_->setInterval(33);
    connect(sweep_, &QTimer::timeout, this, [this] {
        phase_ = shimmerPhaseAt(static_cast<double>(sweepClock_.elapsed()) / 1000.0);
        updateShimmeringCells();
    });
    setItemDelegate(new KeywordCellDelegate(this));
    useKitScrollBars(this);
    FocusRing::oneTabStop(this);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, model_, &KeywordTableModel::clickHeader);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(44);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The model's titles carry the sort mark, so the style's indicator stays hidden.
    horizontalHeader()->setSortIndicatorShown(false);

    connect(model_, &KeywordTableModel::sortRequested, this, &KeywordTable::sortRequested);
    // The keyword column stretches with the table; only the others are sized by hand.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (model_->column(section) != KWColumn::keyword) columnsChangedByUser();
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { columnsChangedByUser(); });
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = buildColumnMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(horizontalHeader()->mapToGlobal(at));
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit keywordsSelected(selectedKeywords()); });
    // A reset lays the header out anew.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        announce();
    });
    // No reset has been signalled yet, so the first layout, sort mark and accessible name are set
    // by hand.
    applyColumns();
    setSortOrder(model_->sortOrder());
    announce();
    restyle();
}

// Keeps the selection by keyword over a change of rows. A different count surely resets the model;
// the same count may still reset it if keywords moved, which shows as a selection that no longer
// matches. Keywords that are gone drop out of the selection.
void KeywordTable::setRows(KWRowList rows) {
    std::set<std::string> keep = selectedKeywords();
    bool reset = rows.size() != model_->rows().size();
    model_->setRows(std::move(rows));
    if (reset || selectedKeywords() != keep) setSelectedKeywords(keep);
}

// The rows that menus, note edits and tag edits look keywords up in; they are kept apart from the
// rows on show.
void KeywordTable::setAllRows(KWRowList rows) { allRows_ = std::move(rows); }
// An empty map means fade out: the model's old flashes stay until the fade settles, so they must
// not be cleared here. A non-empty map replaces them at once and fades in.
void KeywordTable::setFlashes(std::map<std::string, bool> flashes) {
    const bool animate = UiContext::of(this).animates();
    if (flashes.empty()) {
        if (!model_->flashes().empty()) flash_->setShown(false, animate);
        return;
    }
    model_->setFlashes(std::move(flashes));
    flash_->setShown(true, animate);
}

double KeywordTable::flashLevel() const { return flash_->value(); }
void KeywordTable::setResolving(bool resolving) {
    model_->setResolving(resolving);
    syncSweep();
}

bool KeywordTable::sweeping() const { return sweep_->isActive(); }

// Runs the timer only while something can be seen to move: values are being resolved, the table is
// visible and animation is on. Call it after a change to any of these; setResolving and the show
// and hide events do. Stopping puts the phase back to the still one and repaints, or the cells
// would freeze in mid-sweep.
void KeywordTable::syncSweep() {
    bool run = model_->resolving() && isVisible() && UiContext::of(this).animates();
    if (run == sweep_->isActive()) return;
    if (run) {
        sweepClock_.start();
        sweep_->start();
    } else {
        sweep_->stop();
        phase_ = kShimmerStillPhase;
        updateShimmeringCells();
    }
}

void KeywordTable::updateShimmeringCells() {
    if (auto section = model_->sectionOf(KWColumn::popularity))
        updateVisibleRows(section, [](const KWRow& row) { return row.pop.kind == KWPop::Kind::waiting; });
}

void KeywordTable::updateFlashedRows() {
    updateVisibleRows(std::nullopt, [this](const KWRow& row) { return model_->flashOf(row.id).has_value(); });
}

// Asks for a repaint of the picked rows in view, in one column or over the full width. It runs on
// every animation step, so the cost has to follow the height of the viewport and not the number of
// rows.
void KeywordTable::updateVisibleRows(std::optional<int> section, const std::function<bool(const KWRow&)>& picked) {
    if (section && isColumnHidden(*section)) return;
    const int first = rowAt(0);
    if (first < 0) return;
    int last = rowAt(viewport()->height() - 1);
    // rowAt finds nothing below the last row, so when the rows end above the bottom edge the range
    // runs to the last row of the model.
    if (last < 0) last = model_->rowCount() - 1;
    const int left = section ? columnViewportPosition(*section) : 0;
    const int width = section ? columnWidth(*section) : viewport()->width();
    for (int row = first; row <= last; ++row)
        if (picked(model_->rows()[static_cast<std::size_t>(row)]))
            viewport()->update(QRect(left, rowViewportPosition(row), width, rowHeight(row)));
}

void KeywordTable::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    syncSweep();
}

void KeywordTable::hideEvent(QHideEvent* event) {
    QTableView::hideEvent(event);
    syncSweep();
}

void KeywordTable::setSortOrder(std::vector<KWSort> sort) {
    if (!sort.empty()) {
        for (KWColumn column : KWColumns::of(model_->columnSet()))
            if (KWColumns::spec(column).key == sort.front().key) {
                // Setting the indicator makes the header signal a change of sort; blocked, so an
                // order that was handed in does not come back as a request. The section exists
                // because the column comes from the model's current set.
                QSignalBlocker quiet(horizontalHeader());
                horizontalHeader()->setSortIndicator(*model_->sectionOf(column),
                                                     sort.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
                break;
            }
    }
    model_->setSortOrder(std::move(sort));
}

// Replaces the selection; keywords without a row are skipped. Whole rows are selected because
// selectedRows reports only rows selected in every column.
void KeywordTable::setSelectedKeywords(const std::set<std::string>& keywords) {
    QItemSelection selection;
    for (const std::string& keyword : keywords)
        if (auto row = model_->rowOf(keyword))
            selection.select(model_->index(*row, 0), model_->index(*row, model_->columnCount() - 1));
    // With its signals blocked, the selection model does not trigger keywordsSelected, so a
    // restored selection is not reported as the user's choice. The view is not told either, which
    // is why the viewport is repainted by hand.
    QSignalBlocker quiet(selectionModel());
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    viewport()->update();
}

// Acts only when the width falls into another column set, so dragging the window edge is cheap.
// Changing the set resets the model, so the selection is taken before and restored after; the sort
// is set again because its column may now be another section.
void KeywordTable::setTableWidth(double width) {
    Columns set = KWColumns::setFor(width);
    if (set == model_->columnSet()) return;
    std::set<std::string> keep = selectedKeywords();
    std::vector<KWSort> sort = model_->sortOrder();
    model_->setColumns(set);
    applyColumns();
    setSortOrder(sort);
    setSelectedKeywords(keep);
}

std::set<std::string> KeywordTable::selectedKeywords() const {
    std::set<std::string> keywords;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        keywords.insert(model_->rows()[static_cast<std::size_t>(index.row())].id);
    return keywords;
}

// A click inside the selection acts on all of it, a click outside on that row alone. With "a" and
// "b" selected, a click on "b" gives both and a click on "c" gives just "c", leaving the selection
// as it is. No row gives an empty set.
std::set<std::string> KeywordTable::menuKeywords(std::optional<int> row) const {
    if (!row || *row < 0 || *row >= model_->rowCount()) return {};
    const std::string& keyword = model_->rows()[static_cast<std::size_t>(*row)].id;
    std::set<std::string> selected = selectedKeywords();
    if (selected.count(keyword)) return selected;
    return {keyword};
}

// Returns null when there are no actions; otherwise the caller shows the menu and sees to its
// deletion. The handlers hold their own copy of the keywords, so a later change of selection does
// not alter what the menu acts on, while allRows_ is read at the moment of the click.
QMenu* KeywordTable::buildMenu(const std::set<std::string>& keywords, QWidget* parent) {
    std::vector<KWRowAction> items = KWRowActions::menu(keywords, allRows_);
    if (items.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    for (const KWRowAction& item : items) {
        QString title = q(item.title);
        switch (item.kind) {
        case KWRowAction::Kind::separator: menu->addSeparator(); break;
        case KWRowAction::Kind::editNote:
            menu->addAction(title, this,
                            [this, keywords] { emit editRequested(actions_.noteEdit(*keywords.begin(), allRows_)); });
            break;
        case KWRowAction::Kind::addTag:
            menu->addAction(title, this, [this, keywords] { emit editRequested(actions_.tagEdit(keywords)); });
            break;
        case KWRowAction::Kind::removeTag: {
            QMenu* tags = menu->addMenu(title);
            for (const std::string& tag : item.tags)
                tags->addAction(q(tag), this, [this, tag, keywords] {
                    emit commandRequested("Saving\u2026", actions_.untag(tag, keywords));
                });
            break;
        }
        case KWRowAction::Kind::copy:
            menu->addAction(title, this, [keywords] {
                QClipboard* clipboard = QGuiApplication::clipboard();
                clipboard->clear();
                clipboard->setText(q(KWRowActions::copyText(keywords)));
            });
            break;
        case KWRowAction::Kind::stopTracking:
            menu->addAction(title, this,
                            [this, keywords] { emit commandRequested("Removing\u2026", actions_.untrack(keywords)); });
            break;
        }
    }
    return menu;
}

QMenu* KeywordTable::buildColumnMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (int section = 0; section < model_->columnCount(); ++section) {
        KWColumn column = model_->column(section);
        QAction* action = menu->addAction(QString::fromUtf8(KWColumns::spec(column).title));
        action->setCheckable(true);
        action->setChecked(!horizontalHeader()->isSectionHidden(section));
        action->setEnabled(column != KWColumn::keyword);  // the keyword column always shows
        // Connected after setChecked, so filling in the initial ticks does not count as a change
        // by the user. The handler holds a logical section, which stays right when columns are
        // dragged.
        connect(action, &QAction::toggled, this, [this, section](bool on) {
            horizontalHeader()->setSectionHidden(section, !on);
            columnsChangedByUser();
        });
    }
    return menu;
}

void KeywordTable::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse event reaches the table through its viewport, in the viewport's
    // coordinates; the menu key names the current row.
    QModelIndex at = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    QMenu* menu = buildMenu(menuKeywords(at.isValid() ? std::optional<int>(at.row()) : std::nullopt), this);
    if (!menu) return;
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void KeywordTable::applyColumns() {
    // Moving, hiding and resizing sections emit the same signals as a user's drag. While this is
    // set columnsChangedByUser returns at once; without it a half-applied layout would be stored.
    applying_ = true;
    QHeaderView* header = horizontalHeader();
    KWColumnCustomisation shown = binding_.shownFor(model_->columnSet());
    // Columns the customisation names come first in its order, the rest after in the table's order.
    std::vector<KWColumn> order;
    for (const KWColumnState& state : shown.perColumn)
        if (auto column = KWColumns::byId(state.id); column && model_->sectionOf(*column)) order.push_back(*column);
    for (KWColumn column : KWColumns::of(model_->columnSet()))
        if (std::find(order.begin(), order.end(), column) == order.end()) order.push_back(column);
    // Places the columns from left to right, so a move never disturbs those already placed. With
    // A, B, C, D on screen and C, A, B, D wanted, the first step moves C from 2 to 0 and the
    // others are already right. moveSection takes visual positions, hence the lookup from the
    // logical index.
    for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
        int logical = *model_->sectionOf(order[static_cast<std::size_t>(visual)]);
        header->moveSection(header->visualIndex(logical), visual);
    }
    for (KWColumn column : order) {
        int section = *model_->sectionOf(column);
        const KWColumnSpec& spec = KWColumns::spec(column);
        const KWColumnState* state = shown.find(spec.id);
        // A column without a stored state is shown at its ideal width. The keyword column
        // stretches, so the header decides its width and not the size given below.
        header->setSectionHidden(section, state && !state->visible);
        header->setSectionResizeMode(section, column == KWColumn::keyword ? QHeaderView::Stretch
                                                                          : QHeaderView::Interactive);
        header->resizeSection(section, static_cast<int>(state && state->width ? *state->width : spec.idealWidth));
    }
    applying_ = false;
    fitTitles();
}

// The least width that shows a title whole. The sort mark is counted even when absent, so a column
// need not grow when it becomes the leading key. A text of 43.2 gives 44 + 18 = 62. The 8 has to
// match the horizontal padding restyle passes to the header sheet.
double KeywordTable::titleWidth(KWColumn column) const {
    // The section's horizontal padding (the header style sheet) and the sort mark.
    constexpr double kPadding = 2 * 8 + 2;
    const QString title = QString::fromUtf8(KWColumns::spec(column).title) + QStringLiteral(" \u25BE");
    return std::ceil(PaintCache::advance(horizontalHeader()->font(), title)) + kPadding;
}

// Widens visible columns whose title would be cut and never narrows one. The earlier value of
// applying_ is put back rather than cleared, so a caller that is itself applying keeps its guard.
void KeywordTable::fitTitles() {
    QHeaderView* header = horizontalHeader();
    const bool was = applying_;
    applying_ = true;
    for (int section = 0; section < model_->columnCount(); ++section) {
        const KWColumn column = model_->column(section);
        if (column == KWColumn::keyword || header->isSectionHidden(section)) continue;
        const int need = static_cast<int>(titleWidth(column));
        if (header->sectionSize(section) < need) header->resizeSection(section, need);
    }
    applying_ = was;
}

void KeywordTable::columnsChangedByUser() {
    if (applying_) return;
    QHeaderView* header = horizontalHeader();
    // Keep a dragged width inside the column's limits.
    for (int section = 0; section < model_->columnCount(); ++section) {
        const KWColumnSpec& spec = KWColumns::spec(model_->column(section));
        int width = header->sectionSize(section);
        const KWColumn column = model_->column(section);
        // The title can need more than the column's own minimum. It can even exceed the maximum,
        // and std::clamp requires the lower bound not to be above the upper, so the upper one is
        // raised to match: minimum 40, title 62 and maximum 60 give exactly 62.
        const double least = column == KWColumn::keyword ? spec.minWidth : std::max(spec.minWidth, titleWidth(column));
        int limited = static_cast<int>(std::clamp<double>(width, least, std::max(least, spec.maxWidth.value_or(1e6))));
        // A hidden section reports a size of 0, which must not be "corrected" to the minimum. The
        // guard stops the resize from calling this method again.
        if (!header->isSectionHidden(section) && limited != width) {
            applying_ = true;
            header->resizeSection(section, limited);
            applying_ = false;
        }
    }
    KWColumnCustomisation written;
    // Columns of other sets keep what was stored for them.
    for (const KWColumnState& state : binding_.stored().perColumn)
        if (auto column = KWColumns::byId(state.id); column && !model_->sectionOf(*column))
            written.perColumn.push_back(state);
    // Walks the visual positions, so the stored sequence is the order on screen, which
    // applyColumns later follows. A hidden column is stored without a width, as its 0 would
    // otherwise come back as its size.
    for (int visual = 0; visual < model_->columnCount(); ++visual) {
        int section = header->logicalIndex(visual);
        const KWColumnSpec& spec = KWColumns::spec(model_->column(section));
        KWColumnState state{spec.id, !header->isSectionHidden(section), std::nullopt};
        if (state.visible) state.width = header->sectionSize(section);
        written.perColumn.push_back(std::move(state));
    }
    // The binding needs the new state as well as the saved copy: applyColumns reads the binding at
    // the next reset and would otherwise put the older layout back.
    binding_.write(written, model_->columnSet());
    KWColumnCustomisation::save(written);
}

void KeywordTable::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

// The view's own backgrounds (rows, alternate rows, selection) and the
// header's look follow the theme of the surroundings.
void KeywordTable::restyle() {
    const Theme& theme = Theme::of(this);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, theme.windowBackground);
    colours.setColor(QPalette::AlternateBase, faded(theme.secondary, theme.dark ? 0.1 : 0.06));
    colours.setColor(QPalette::Highlight, theme.tint(theme.accent));
    colours.setColor(QPalette::HighlightedText, theme.primary);
    colours.setColor(QPalette::Text, theme.primary);
    // Setting a palette sends a change event, which can lead back here through changeEvent.
    // Comparing first ends that loop, and spares a repaint when nothing changed; the style sheet
    // below is compared likewise.
    if (colours != palette()) setPalette(colours);
    QString sheet = KeywordsLook::headerSheet(theme, QStringLiteral("4px 8px"));
    if (horizontalHeader()->styleSheet() != sheet) {
        horizontalHeader()->setStyleSheet(sheet);
        horizontalHeader()->setFont(Theme::asMicro());
        // Title widths are measured with the header's font, so the columns are checked again once
        // the font is set.
        fitTitles();
    }
    setFrameShape(QFrame::NoFrame);
}

// The name carries the row count, so it is renewed after each reset. The quiet path of the model's
// setRows keeps the count and needs no call.
void KeywordTable::announce() {
    setAccessibleName(QStringLiteral("Tracked keywords, %1 rows").arg(model_->rowCount()));
}
