#pragma once
// The all-countries board itself: the top bar, three tiles and the table of
// countries with its footer. It keeps its own search and sort; the view
// that loads the reply and the snapshot renderer both build it.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "boards/apps/CountriesRules.h"
#include "feeds/AppRecords.h"
#include "feeds/CountryRecords.h"

class QLineEdit;
class QLabel;
class CountryRowsView;
class CountriesHead;
class CountriesFooter;

class AllCountriesBody : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::string&)> pick;
        std::function<void()> close;
        std::function<void()> addCountry;
    };

    AllCountriesBody(AppRow app, CountriesFeed feed, std::string cc, Actions actions = {}, QWidget* parent = nullptr);

    void setQuery(const std::string& query);
    // A body built for a reloaded reply takes over the search and sort the
    // user chose in the one it replaces (and the field's focus).
    void keepChoices(const AllCountriesBody& before);
    void clickHead(AllCountries::Col col);
    // A click on the row of this code.
    void pick(const std::string& code);
    const std::vector<CountryRow>& rows() const { return rows_; }
    const std::string& sort() const { return sort_; }
    bool asc() const { return asc_; }
    const CountriesFeed& feed() const { return feed_; }
    const std::string& cc() const { return cc_; }
    double boardWidth() const;
    QString footerText() const;

private:
    void refresh();

    AppRow app_;
    CountriesFeed feed_;
    std::string cc_;
    Actions actions_;
    std::string query_;
    std::string sort_ = "keywords";
    bool asc_ = false;
    std::vector<CountryRow> rows_;
    CountriesHead* head_ = nullptr;
    CountryRowsView* list_ = nullptr;
    CountriesFooter* footer_ = nullptr;
};
