#pragma once
// The quick switcher's state: one search text over the window's apps, the
// countries and the current app's tracked keywords, the selected result, and
// the keyword list it loads once when it opens. A new one is made each time
// the palette opens; the widgets only draw it and hand keys and clicks back.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>

#include "app/RootModel.h"
#include "feeds/AppRecords.h"

class FeedRunner;

namespace QuickSwitch {

// One result row.
struct Hit {
    // What choosing the row does: open an app, switch to a country, or open
    // the keywords board on a keyword; `text` is the app id, the lower-case
    // country code or the keyword term.
    struct Kind {
        enum class Case { app, country, keyword };
        Case kase;
        std::string text;
        bool operator==(const Kind&) const = default;
    };

    std::string id;  // "a" + app id, "c" + code, "k" + term
    Kind kind;
    std::string title;
    std::string sub;
    bool operator==(const Hit&) const = default;
};

// Rows laid out at most, however many results there are.
constexpr std::size_t kShownRows = 20;

// The results for the query `q`: matching apps (all of them, in list order),
// then the first 6 matching countries, then the first 8 terms containing it;
// only the apps while the query is blank, and no keywords without an app.
std::vector<Hit> hits(const std::vector<AppRow>& apps, bool hasApp, const std::vector<std::string>& terms,
                      const std::string& cc, const std::string& q);

// The window's pick for a chosen kind.
RootModel::QuickPick quickPick(const Hit::Kind& kind);

}  // namespace QuickSwitch

class QuickSwitchModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::vector<AppRow> apps;
        std::optional<AppRow> app;  // the app whose keywords are offered
        std::string cc;             // lower-case code
        std::function<void(const QuickSwitch::Hit::Kind&)> pick;
        std::function<void()> close;  // null: closing does nothing
    };

    // `feeds` null: FeedRunner::shared().
    QuickSwitchModel(Inputs inputs, FeedRunner* feeds = nullptr, QObject* parent = nullptr);
    ~QuickSwitchModel() override;

    // Loads the current app's keywords once; without an app nothing is asked.
    void start();

    const std::string& query() const { return q_; }
    const std::vector<std::string>& terms() const { return terms_; }
    const std::vector<QuickSwitch::Hit>& results() const { return hits_; }
    std::size_t shownCount() const;
    int selection() const { return sel_; }
    // The highlighted row, or -1 when the selection lies outside the shown rows.
    int highlighted() const;
    bool isClosed() const { return closed_; }

    // Any change of the text puts the selection back on the first row.
    void setQuery(const std::string& q);
    // The window's app list changed while the palette is open; the selection stays.
    void setApps(std::vector<AppRow> apps);
    void down();
    void up();
    // Return: picks the selected result when there is one; false when nothing happened.
    bool activate();
    // A click on a shown row, whatever is selected.
    void click(std::size_t row);
    // Closes without picking; a keyword reply after this changes nothing.
    void close();

signals:
    void changed();
    // The selection moved (the view scrolls the row into sight).
    void selectionChanged();

private:
    void choose(const QuickSwitch::Hit& hit);
    void recompute();

    Inputs inputs_;
    FeedRunner* feeds_;
    std::string q_;
    std::vector<std::string> terms_;
    std::vector<QuickSwitch::Hit> hits_;
    int sel_ = 0;
    bool started_ = false;
    bool closed_ = false;
    QFuture<KWList> loading_;
};
