#pragma once
// Plain stand-ins for the window chrome (tab row, title, country pill,
// trailing tools) that the navigation chrome replaces. They work —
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
