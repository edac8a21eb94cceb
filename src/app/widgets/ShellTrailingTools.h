#pragma once
// The toolbar's trailing group: the go-to field that opens the quick
// switcher, "Add App", a divider and the popularity status. Below 760 points
// of detail width every tool shows its icon alone.

#include <functional>

#include <QWidget>

#include "app/PopularityStatus.h"
#include "app/ShellToolbar.h"
#include "ui/kit/ChromeButton.h"

class QFrame;
class QHBoxLayout;
class QSpacerItem;
class BrandIconView;
class ChromeText;
class PopularityStatusButton;

// A wide field-like button: the magnifying glass, "Go to app, keyword…" and
// the shortcut hint; the glass alone when compact.
class GoToButton : public ChromeButton {
public:
    explicit GoToButton(QWidget* parent = nullptr);
    void setCompact(bool compact);
    bool compact() const { return compact_; }
    ChromeText* text() const { return text_; }
    ChromeText* hint() const { return hint_; }

private:
    bool compact_ = true;
    ChromeText* text_ = nullptr;
    QSpacerItem* gap_ = nullptr;
    ChromeText* hint_ = nullptr;
};

// The app-add pictogram and "Add App"; the pictogram alone when compact.
class AddAppButton : public ChromeButton {
public:
    explicit AddAppButton(QWidget* parent = nullptr);
    void setCompact(bool compact);
    bool compact() const { return compact_; }
    ChromeText* text() const { return text_; }

private:
    bool compact_ = false;
    ChromeText* text_ = nullptr;
};

class ShellTrailingTools : public QWidget {
public:
    // Each a no-op unless given.
    struct Actions {
        std::function<void()> goTo, addApp, signIn, refresh, settings;
    };
    explicit ShellTrailingTools(Actions actions, QWidget* parent = nullptr);

    void setToolbarLayout(ShellToolbarLayout layout);
    const ShellToolbarLayout& toolbarLayout() const { return layout_; }
    bool compact() const { return layout_.compact(); }
    void setStatus(const PopularityStatus& status);

    GoToButton* goToButton() const { return goTo_; }
    AddAppButton* addAppButton() const { return addApp_; }
    QFrame* divider() const { return divider_; }
    PopularityStatusButton* statusButton() const { return status_; }

private:
    ShellToolbarLayout layout_{1e9};  // none yet: the first layout always applies
    QHBoxLayout* row_ = nullptr;
    GoToButton* goTo_ = nullptr;
    AddAppButton* addApp_ = nullptr;
    QFrame* divider_ = nullptr;
    PopularityStatusButton* status_ = nullptr;
};
