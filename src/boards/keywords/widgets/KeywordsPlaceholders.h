#pragma once
// What stands in for the keyword table: the still skeleton of the whole
// screen while its list loads, the empty state (nothing tracked, or nothing
// matching the filters) and the table area that picks between the table and
// the empty states inside one card.

#include <string>
#include <vector>

#include <QWidget>

#include "boards/keywords/KWDerived.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/TableCard.h"

class KeywordTable;
class QLabel;
class QPushButton;
class QStackedLayout;
class TileRow;

class KeywordsSkeleton : public QWidget {
public:
    static constexpr int kRows = 14;

    explicit KeywordsSkeleton(WidthClass wc, QWidget* parent = nullptr);
    TileRow* tiles() const { return tiles_; }

    // The bar of placeholder row i: 80 + (37 × i mod 120).
    static double barWidth(int row);

private:
    TileRow* tiles_;
};

struct KeywordsEmptyKind {
    bool filter = false;  // false: nothing is tracked
    std::string text;     // the filter that matches nothing
    bool operator==(const KeywordsEmptyKind&) const = default;

    static KeywordsEmptyKind none() { return {}; }
    static KeywordsEmptyKind filtered(std::string text) { return {true, std::move(text)}; }
};

class KeywordsEmpty : public QWidget {
    Q_OBJECT
public:
    // `country`: the display name of the country on show.
    KeywordsEmpty(KeywordsEmptyKind kind, const std::string& country, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* explanation() const { return explanation_; }
    QPushButton* primaryButton() const { return primary_; }
    QPushButton* secondaryButton() const { return secondary_; }  // null for the filter kind

signals:
    // "Find keywords" or "Clear filter".
    void primary();
    // "Type your own".
    void secondary();

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* title_;
    QLabel* explanation_;
    QPushButton* primary_;
    QPushButton* secondary_ = nullptr;
};

// The table, or an empty state in its place, on a card with a hairline
// border.
class KeywordTableArea : public TableCard {
    Q_OBJECT
public:
    // The table is owned by the area.
    KeywordTableArea(KeywordTable* table, std::string cc, QWidget* parent = nullptr);

    // Every tracked row, the rows on show and the two filters.
    void setContent(const KWRowList& allRows, const KWRowList& shown, const std::string& filter,
                    const std::string& tagFilter);
    KeywordTable* table() const { return table_; }
    // The empty state on show; null while the table shows.
    KeywordsEmpty* empty() const { return empty_; }
    std::optional<KeywordsEmptyKind> emptyKind() const { return kind_; }

    // The kind for the content: none tracked, no match (the text filter, else
    // the tag filter), or nothing when there are rows to show.
    static std::optional<KeywordsEmptyKind> kindFor(std::size_t tracked, std::size_t shown, const std::string& filter,
                                                    const std::string& tagFilter);

signals:
    // "Find keywords": open the inspector on the suggestions source.
    void findKeywords();
    // "Type your own": open the inspector on the autocomplete source.
    void typeYourOwn();
    // "Clear filter": empty both filters.
    void clearFilters();

private:
    KeywordTable* table_;
    std::string cc_;
    QStackedLayout* stack_;
    KeywordsEmpty* empty_ = nullptr;
    std::optional<KeywordsEmptyKind> kind_;
};
