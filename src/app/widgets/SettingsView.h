#pragma once
// The settings window's content: the Apple Ads tab (session, popularity and
// the keep-alive agent, with sign-in and sign-out), the Updates tab and the
// General tab (usage-data preference, keep-alive agent, data folder). The
// chosen tab is kept under "settings.tab". Drawn with the kit: a row of tab
// buttons over grouped form sections, as tall as the shown tab needs.

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "app/PopularityStatus.h"
#include "app/SettingsTab.h"
#include "app/widgets/AgentRegistration.h"

class FormSection;
class QAbstractButton;
class QLabel;
class QStackedWidget;
class StatusDot;
class TextButton;
class ToggleSwitch;
class Updater;

class SettingsView : public QWidget {
public:
    using Tab = SettingsTab;

    // What the window reads and reaches; each read happens when a tab comes
    // on screen (and on refresh()).
    struct Deps {
        std::function<std::optional<bool>()> connected;
        std::function<PopularityStatus(std::optional<bool> connected)> popularity;
        std::function<KeepAliveStatus()> keepAlive;
        std::function<AgentRegistration::Result()> registerAgain;
        Updater* updater = nullptr;
        std::function<void()> signIn;
        // Asks, then signs out without waiting; the view shows the answer when refreshed.
        std::function<void()> signOut;
        std::function<void()> revealDataFolder;
        std::string version;
        std::string build;
        // Opens on this tab and keeps no choice (the snapshot renderer).
        std::optional<Tab> fixedTab;
    };

    static constexpr int kWidth = 520;
    // The line under the tab row.
    static constexpr int kHairline = 1;

    explicit SettingsView(Deps deps, QWidget* parent = nullptr);

    Tab tab() const;
    void setTab(Tab tab);
    // The button that shows `tab`.
    QAbstractButton* tabButton(Tab tab) const;
    // Reads the session, popularity and agent states again (the console changed).
    void refresh();
    // Shows the outcome of a registration run under the agent rows.
    void showRegistration(const AgentRegistration::Result& result);
    // Says under the data folder's button what became of revealing it.
    void showDataNote(const QString& text);
    // The height the shown tab needs at the window's width.
    int fittedHeight() const;
    // Told the fitted height whenever it may have changed (the window sizes itself to it).
    std::function<void(int height)> fit;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* adsTab();
    QWidget* updatesTab();
    QWidget* generalTab();
    void refreshUpdates();
    // Runs the agent's registration again and shows how it went.
    void registerAgain();
    void restyle();
    void fitTab();

    Deps deps_;
    QWidget* strip_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::vector<QAbstractButton*> tabButtons_;
    KeepAliveStatus keepAlive_;
    PopularityStatus::Level level_ = PopularityStatus::Level::off;

    StatusDot* statusDot_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* popularity_ = nullptr;
    StatusDot* refreshDot_ = nullptr;
    QLabel* refresh_ = nullptr;
    TextButton* approve_ = nullptr;
    TextButton* signIn_ = nullptr;
    TextButton* signOut_ = nullptr;

    QWidget* reasonRow_ = nullptr;
    QLabel* reason_ = nullptr;
    QWidget* automaticRow_ = nullptr;
    ToggleSwitch* automatic_ = nullptr;
    QWidget* lastCheckedRow_ = nullptr;
    QLabel* lastChecked_ = nullptr;
    QWidget* checkNowRow_ = nullptr;
    TextButton* checkNow_ = nullptr;
    QLabel* checkNote_ = nullptr;

    ToggleSwitch* usage_ = nullptr;
    StatusDot* agentDot_ = nullptr;
    QLabel* agent_ = nullptr;
    TextButton* registerAgain_ = nullptr;
    QLabel* registration_ = nullptr;
    QLabel* dataNote_ = nullptr;
};
