#pragma once
// The Ratings board's content for one reply: three tiles about our app, the
// sort row and the table of our app and its rivals; the empty state while
// our app has no ratings count in the country. It loads the rival icons
// itself unless its creator hands them over.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "boards/ratings/RatingsRules.h"
#include "feeds/RatingRecords.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/RivalAvatar.h"

class RatingsHeader;
class RatingsLine;

// The three segments of the sort control.
class SortPicker : public QWidget {
public:
    SortPicker(RatingsSort sort, std::function<void(RatingsSort)> pick, QWidget* parent = nullptr);
    RatingsSort sort() const { return sort_; }
    void choose(int segment);
    QSize sizeHint() const override { return {220, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    RatingsSort sort_;
    std::function<void(RatingsSort)> pick_;
};

class RatingsBody : public QWidget {
    Q_OBJECT
public:
    // `rows`: the reply's rows that have a count. `today` dates the
    // collecting state when our row names no day.
    RatingsBody(std::vector<RivalRow> rows, std::string cc, std::optional<std::vector<RivalAvatar>> avatars,
                QDate today, QWidget* parent = nullptr);

    // New rows from a reload; the sort and the loaded icons stay.
    void setRows(std::vector<RivalRow> rows);
    void setSort(RatingsSort sort);
    RatingsSort sort() const { return sort_; }
    WidthClass widthClass() const { return wc_; }
    // App id → image: the creator's icons, else those loaded; the first image of an id wins.
    std::map<std::string, QImage> icons() const;

    // What is on screen, for tests.
    bool empty() const { return empty_; }
    const std::vector<RatingsLine*>& lines() const { return lines_; }
    const std::vector<QWidget*>& tiles() const { return tiles_; }
    SortPicker* picker() const { return picker_; }
    RatingsHeader* header() const { return header_; }

signals:
    void iconsLoaded();
    void sortChanged(RatingsSort sort);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* emptyState(QWidget* parent);
    QWidget* tileRow(const RivalRow& ours, QWidget* parent);
    QWidget* sortRow(QWidget* parent);
    QWidget* table(const RivalRow& ours, QWidget* parent);
    void loadIcons();

    std::vector<RivalRow> rows_;
    std::string cc_;
    std::optional<std::vector<RivalAvatar>> given_;
    std::vector<RivalAvatar> loaded_;
    QDate today_;
    RatingsSort sort_ = RatingsSort::week;
    WidthClass wc_;
    bool iconTask_ = false;
    bool empty_ = false;
    QPointer<QWidget> content_;
    std::vector<RatingsLine*> lines_;
    std::vector<QWidget*> tiles_;
    SortPicker* picker_ = nullptr;
    RatingsHeader* header_ = nullptr;
};
