#pragma once
// Plain stand-ins for the window chrome (sidebar, tab row, title, country
// pill, trailing tools) that the navigation chrome replaces. They work —
// choosing a row or a tab calls back — but have none of its look.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

#include "app/PopularityStatus.h"
#include "feeds/AppRecords.h"

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class PopularityStatusButton;

// One clickable row of the sidebar: app picture (or none), label, count.
class SidebarRowPlaceholder : public QAbstractButton {
public:
    SidebarRowPlaceholder(std::string key, QString label, std::optional<int> count, QWidget* parent = nullptr);
    const std::string& key() const { return key_; }
    QString label() const { return label_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string key_;
    QString label_;
    std::optional<int> count_;
};

// The app sidebar: the Today row first (when offered), then the apps under
// "My apps" with their top-10 counts, and an add button at the bottom.
class SidebarPlaceholder : public QWidget {
public:
    struct Inputs {
        std::vector<AppRow> apps;
        std::optional<std::string> selection;  // an app id or "today"
        bool showsToday = true;
        std::map<std::string, int> counts;
        bool busy = false;  // the indeterminate progress over the list
    };
    SidebarPlaceholder(std::function<void(const std::string&)> select, std::function<void()> addApp,
                       QWidget* parent = nullptr);
    // Offers "Remove <label>…" in each app row's context menu; none: no removal.
    void setRemove(std::function<void(const std::string& id)> remove) { remove_ = std::move(remove); }

    void setState(const Inputs& inputs);
    // A card below the list, above the add button (the catch-up status).
    void setFooter(QWidget* footer);
    // The rows in order (Today first when shown), for tests.
    std::vector<SidebarRowPlaceholder*> rows() const;
    QLabel* busyLabel() const { return busy_; }
    QPushButton* addButton() const { return add_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static bool sameRows(const Inputs& a, const Inputs& b);

    std::function<void(const std::string&)> select_;
    std::function<void(const std::string&)> remove_;
    std::optional<Inputs> shown_;
    QVBoxLayout* list_ = nullptr;
    QVBoxLayout* footer_ = nullptr;
    QLabel* busy_ = nullptr;
    QPushButton* add_ = nullptr;
    std::vector<SidebarRowPlaceholder*> rows_;
};

// The toolbar's app title: picture and label.
class ShellTitlePlaceholder : public QWidget {
public:
    explicit ShellTitlePlaceholder(QWidget* parent = nullptr);
    void setApp(const AppRow& app);
    QLabel* label() const { return label_; }

private:
    QHBoxLayout* layout_ = nullptr;
    QWidget* icon_ = nullptr;
    QLabel* label_ = nullptr;
};

// The country pill: flag and upper-case code, the flag alone when compact.
class CountryPillPlaceholder : public QPushButton {
public:
    explicit CountryPillPlaceholder(QWidget* parent = nullptr);
    void setCountry(const std::string& cc, bool compact);
    bool compact() const { return compact_; }

private:
    bool compact_ = false;
};

// The trailing toolbar group: the popularity status, then go to, add app,
// sign in, refresh, settings.
class TrailingToolsPlaceholder : public QWidget {
public:
    struct Actions {
        std::function<void()> goTo, addApp, signIn, refresh, settings;
    };
    explicit TrailingToolsPlaceholder(Actions actions, QWidget* parent = nullptr);
    void setStatus(const PopularityStatus& status);
    // A narrow toolbar (below 760) shows the status without its words.
    void setCompact(bool compact);
    PopularityStatusButton* statusButton() const { return status_; }
    // The buttons in the order above, for tests.
    std::vector<QPushButton*> buttons() const { return buttons_; }

private:
    std::vector<QPushButton*> buttons_;
    PopularityStatusButton* status_ = nullptr;
};

// A one-pixel line between chrome pieces (QFrame::HLine or QFrame::VLine).
QFrame* shellDivider(QFrame::Shape shape, QWidget* parent);
