#pragma once
// The country menu in the pill's popover: the countries the app tracks
// keywords in, filtered by a typed code or English name, with a keyboard
// cursor, and the two ways out to the all-countries table and the
// new-country sheet. `CountryMenu` loads the countries feed and shows a
// `CountryMenuList` for its rows.

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "app/CountryMenuModel.h"
#include "feeds/AppRecords.h"

class FeedRunner;
class LoaderView;
class QLineEdit;
class QVBoxLayout;
class ChromeText;

// What the menu asks of its owner; each a no-op unless given.
struct CountryMenuActions {
    std::function<void(const std::string& cc)> select;  // becomes the window's country
    std::function<void()> showAll;
    std::function<void()> newCountry;
    std::function<void()> dismiss;  // closes the popover
};

// One country: flag, name, keyword bar, count and top-10 ring, on the
// accent when it is the current country, washed when under the cursor.
class CountryMenuRow : public QAbstractButton {
public:
    CountryMenuRow(CountryRow row, bool on, double kwMax, QWidget* parent = nullptr);

    const CountryRow& row() const { return row_; }
    const CountryRowFacts& facts() const { return facts_; }
    bool on() const { return on_; }
    bool hover() const { return hover_; }
    void setHover(bool hover);
    QString countText() const;
    // Where the ring stands; its own tooltip shows over it.
    QRectF ringFrame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    CountryRow row_;
    CountryRowFacts facts_;
    bool on_;
    bool hover_ = false;
};

// A plain full-width action at the menu's foot.
class CountryMenuAction : public QAbstractButton {
public:
    explicit CountryMenuAction(QWidget* parent = nullptr);
    void add(QWidget* piece, int stretch = 0);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

class CountryMenuList : public QWidget {
    Q_OBJECT
public:
    CountryMenuList(AppRow app, std::vector<CountryRow> rows, std::string cc, CountryMenuActions actions,
                    QWidget* parent = nullptr);

    const CountryListing& listing() const { return listing_; }
    QLineEdit* field() const { return field_; }
    std::vector<CountryMenuRow*> rows() const { return shownRows_; }
    ChromeText* countText() const { return count_; }
    ChromeText* moreText() const { return more_; }
    ChromeText* emptyText() const { return empty_; }
    CountryMenuAction* allCountriesButton() const { return all_; }
    CountryMenuAction* newCountryButton() const { return new_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void moveCursor(int cursor);
    void pick(const std::string& cc);
    void leaveFor(const std::function<void()>& action);
    void focusByKeys(QWidget* target);

    AppRow app_;
    std::vector<CountryRow> feedRows_;
    std::string cc_;
    CountryMenuActions actions_;
    std::string q_;
    int cursor_ = 0;
    CountryListing listing_;

    QLineEdit* field_ = nullptr;
    ChromeText* count_ = nullptr;
    QVBoxLayout* rowsBox_ = nullptr;
    std::vector<CountryMenuRow*> shownRows_;
    ChromeText* more_ = nullptr;
    ChromeText* empty_ = nullptr;
    CountryMenuAction* all_ = nullptr;
    CountryMenuAction* new_ = nullptr;
};

// The popover's body, 340 by 520: a loader over ["countries", app id] of
// "today.py" whose content is the list of the reply's rows.
class CountryMenu : public QWidget {
public:
    static constexpr int kWidth = 340, kHeight = 520;

    // `runner` defaults to the program's feed runner.
    CountryMenu(AppRow app, std::string cc, CountryMenuActions actions, QWidget* parent = nullptr,
                FeedRunner* runner = nullptr);

    LoaderView* loader() const { return loader_; }
    // The list once the feed has answered, else null.
    CountryMenuList* list() const;

private:
    LoaderView* loader_ = nullptr;
};
