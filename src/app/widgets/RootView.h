#pragma once
// The main window's content once the first-run gate lets the user in: the
// app sidebar and the detail column, which shows the branch the root model
// chooses (Today, the boards of an app, the start screen, the error box or
// the loading skeleton) under a toolbar row, and the sheets and popovers the
// model opens. It only draws the model and hands the user's choices to it.

#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QWidget>

#include "app/RootModel.h"

class QDialog;
class QFrame;
class QHBoxLayout;
class QStackedLayout;
class AllCountriesView;
class CatchupStrip;
class ConsoleHub;
class CountryMenu;
class CountryPill;
class KeptBoards;
class RankCatchup;
class ReloadBar;
class ShellSidebar;
class ShellTabRow;
class ShellTitle;
class ShellTrailingTools;
class WindowConfigurator;
namespace QuickSwitch {
class Overlay;
}

class RootView : public QWidget {
public:
    struct Hooks {
        std::function<void()> openSignIn;
        std::function<void()> openSettings;
        // The window's own "Go to…" and "Add App…" actions, which the view's
        // buttons trigger; without them the buttons ask the model directly.
        std::function<void()> goTo;
        std::function<void()> addApp;
        // The catch-up the sidebar's status card reports; none: no card.
        RankCatchup* catchup = nullptr;
        // The ads console as the boards see it; none: never connected.
        ConsoleHub* console = nullptr;
    };

    RootView(RootModel& model, Hooks hooks, QWidget* parent = nullptr);
    ~RootView() override;

    RootModel& model() { return model_; }
    // What the detail column shows now, for tests.
    QWidget* content() const { return content_; }
    ShellSidebar* sidebar() const { return sidebar_; }
    ShellTabRow* tabRow() const { return tabs_; }
    ReloadBar* reloadBar() const { return reloadBar_; }
    // The boards of the shown app's sections; null outside an app.
    KeptBoards* keptBoards() const { return boards_; }
    QWidget* toolbar() const { return toolbar_; }
    ShellTitle* titleView() const { return title_; }
    CountryPill* pill() const { return pill_; }
    ShellTrailingTools* tools() const { return tools_; }
    // The country menu while its popover is open, else null.
    CountryMenu* countryMenu() const;
    CatchupStrip* catchupStrip() const { return catchup_; }
    QDialog* openSheet() const { return sheet_; }
    QuickSwitch::Overlay* quickPalette() const { return quick_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void renderSoon();
    void render();
    void renderToolbar(DetailBranch branch);
    void renderContent(DetailBranch branch);
    void renderSheets();
    void renderQuick();
    QWidget* focusAfterQuick() const;
    void pickCountry();
    void closeCountryMenu();
    void goTo();
    void addApp();
    QWidget* appLayout(const AppRow& app);
    void renderTabs();
    void renderAllCountries();
    QWidget* discoverBoard(const AppRow& app, const std::string& cc);
    QWidget* todayBoard();
    QWidget* keywordsBoard(const AppRow& app, const std::string& cc);

    RootModel& model_;
    Hooks hooks_;
    bool launched_ = false;
    bool renderDue_ = false;
    std::unique_ptr<WindowConfigurator> configurator_;

    ShellSidebar* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    QWidget* toolbar_ = nullptr;
    ShellTitle* title_ = nullptr;
    CountryPill* pill_ = nullptr;
    ShellTrailingTools* tools_ = nullptr;
    QPointer<QFrame> countryPopover_;
    CatchupStrip* catchup_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* content_ = nullptr;
    std::string contentKey_;
    ShellTabRow* tabs_ = nullptr;
    ReloadBar* reloadBar_ = nullptr;
    KeptBoards* boards_ = nullptr;
    QWidget* boardArea_ = nullptr;
    AllCountriesView* allCountries_ = nullptr;
    int kwJump_ = 0;
    QPointer<QDialog> sheet_;
    QuickSwitch::Overlay* quick_ = nullptr;
    QPointer<QWidget> beforeQuick_;  // where the focus was when the palette opened
};
