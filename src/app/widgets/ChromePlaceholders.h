#pragma once
// Plain stand-ins for the window chrome (sidebar, tab row) that the
// navigation chrome replaces. They work — choosing a row or a tab calls
// back — but have none of its look.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

#include "feeds/AppRecords.h"

#include <QFrame>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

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

// The section tab row: one checkable tab per title; badges above zero show
// after the title.
class TabRowPlaceholder : public QWidget {
public:
    TabRowPlaceholder(std::vector<std::string> titles, std::function<void(const std::string&)> choose,
                      QWidget* parent = nullptr);
    void setState(const std::string& selected, const std::map<std::string, int>& badges);
    std::vector<QPushButton*> tabs() const { return tabs_; }

private:
    std::vector<std::string> titles_;
    std::string selected_;
    std::map<std::string, int> badges_;
    std::vector<QPushButton*> tabs_;
    QButtonGroup* group_ = nullptr;
};

// A one-pixel line between chrome pieces (QFrame::HLine or QFrame::VLine).
QFrame* shellDivider(QFrame::Shape shape, QWidget* parent);
