#pragma once
// The keyword table: a QTableView over a model keyed by keyword, fixed 30-
// pixel rows drawn by the kit's cells, the column set of the width left to
// it, the user's column customisation, row flashes and the rows' context
// menu. It shows what it is given and reports the user's actions.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QStyledItemDelegate>
#include <QTableView>

#include "boards/keywords/KWDerived.h"
#include "boards/keywords/KeywordColumns.h"
#include "boards/keywords/KeywordRowActions.h"
#include "ui/kit/KeywordCells.h"

class Presence;
class QMenu;
class QTimer;

class KeywordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { FlashRole = Qt::UserRole + 1, KeywordRole };

    explicit KeywordTableModel(QObject* parent = nullptr);

    // Rows with the same keywords in the same order update in place, so the
    // selection and the scroll position stay; any other list resets. The
    // model reads the shared rows it is given and copies none.
    void setRows(KWRowList rows);
    void setColumns(Columns set);
    // Only the rows whose flash changed are redrawn.
    void setFlashes(std::map<std::string, bool> flashes);
    void setResolving(bool resolving);
    // The order the rows arrive in; shown by the header's indicator.
    void setSortOrder(std::vector<KWSort> sort);

    const KWRowList& rows() const { return rows_; }
    std::optional<int> rowOf(const std::string& keyword) const;
    Columns columnSet() const { return set_; }
    KWColumn column(int section) const { return columns_[static_cast<std::size_t>(section)]; }
    std::optional<int> sectionOf(KWColumn column) const;
    std::optional<bool> flashOf(const std::string& keyword) const;
    const std::map<std::string, bool>& flashes() const { return flashes_; }
    bool resolving() const { return resolving_; }
    const std::vector<KWSort>& sortOrder() const { return sort_; }

    // A header click: the column's key leads in the asked direction and the
    // earlier keys follow, at most three in all.
    static std::vector<KWSort> afterClick(std::vector<KWSort> sort, KWSort::Key key, bool ascending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Does not reorder: asks for the new order, which comes back as rows.
    void sort(int column, Qt::SortOrder order) override;
    // A click on a column's title: a new column sorts ascending, the leading
    // one turns its direction.
    void clickHeader(int section);

signals:
    void sortRequested(std::vector<KWSort> sort);

private:
    void reindex();

    KWRowList rows_;
    std::vector<std::uint32_t> byId_;  // the rows' positions in keyword order, the first of equal ids first
    std::vector<KWColumn> columns_;
    Columns set_ = Columns::full;
    std::map<std::string, bool> flashes_;
    bool resolving_ = false;
    std::vector<KWSort> sort_{{KWSort::Key::pop, false}};
};

// Draws every cell with the kit's paint functions, the row flash beneath.
class KeywordCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class KeywordTable : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;

    // `app` and `cc` go into the commands of the context menu.
    KeywordTable(std::string app, std::string cc, QWidget* parent = nullptr);

    // The rows on show, filtered and sorted.
    void setRows(KWRowList rows);
    // Every tracked row, for the menu's notes and tags.
    void setAllRows(KWRowList rows);
    // New flashes come in quickly; an empty map fades them all out together,
    // and the rows lose them once the fade has ended.
    void setFlashes(std::map<std::string, bool> flashes);
    void setResolving(bool resolving);
    void setSortOrder(std::vector<KWSort> sort);
    void setSelectedKeywords(const std::set<std::string>& keywords);
    // The width left to the table; picks the column set.
    void setTableWidth(double width);

    KeywordTableModel& tableModel() { return *model_; }
    // Where the shimmer of waiting popularity stands; it sweeps only while
    // popularity is fetched, the table is shown and the context animates.
    double shimmerPhase() const { return phase_; }
    bool sweeping() const;
    // How strongly the flashes are drawn, 0 to 1, and their fade.
    double flashLevel() const;
    const Presence& flashFade() const { return *flash_; }
    std::set<std::string> selectedKeywords() const;
    const KWColumnBinding& columnBinding() const { return binding_; }
    // The keywords a menu opened at a row acts on: the selection when the
    // row is selected, else the row alone; none outside the rows.
    std::set<std::string> menuKeywords(std::optional<int> row) const;
    // The context menu for those keywords; null for none.
    QMenu* buildMenu(const std::set<std::string>& keywords, QWidget* parent);
    // The header's menu of columns to show or hide.
    QMenu* buildColumnMenu(QWidget* parent);

signals:
    void keywordsSelected(std::set<std::string> keywords);
    void sortRequested(std::vector<KWSort> sort);
    void editRequested(TermEdit edit);
    // A label such as "Saving…" and the engine command to run under it.
    void commandRequested(std::string label, std::vector<std::string> command);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyColumns();
    // Widens every shown column whose title, with a sort mark, does not fit
    // the header's font, whatever font the desktop gives it.
    void fitTitles();
    // The width that the column's title needs in the header's font.
    double titleWidth(KWColumn column) const;
    void columnsChangedByUser();
    void announce();
    void restyle();
    void syncSweep();
    // An animation's frame repaints what moves, never the whole viewport:
    // the popularity cells still waiting, the flashed rows.
    void updateShimmeringCells();
    void updateFlashedRows();
    // The visible rows that `picked` names, only in `section` when given.
    void updateVisibleRows(std::optional<int> section, const std::function<bool(const KWRow&)>& picked);

    KeywordTableModel* model_;
    KWRowActions actions_;
    KWRowList allRows_;
    KWColumnBinding binding_;
    bool applying_ = false;
    double phase_ = kShimmerStillPhase;
    QTimer* sweep_;
    QElapsedTimer sweepClock_;
    Presence* flash_;
};
