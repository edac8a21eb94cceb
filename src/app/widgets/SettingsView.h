#pragma once
// The settings window's content: the Apple Ads tab (session, popularity and
// the keep-alive agent, with sign-in and sign-out), the Updates tab and the
// General tab (usage-data preference, keep-alive agent, data folder). The
// chosen tab is kept under "settings.tab".

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "app/PopularityStatus.h"
#include "app/SettingsTab.h"
#include "app/widgets/AgentRegistration.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class StatusDot;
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

    explicit SettingsView(Deps deps, QWidget* parent = nullptr);

    Tab tab() const;
    void setTab(Tab tab);
    // Reads the session, popularity and agent states again (the console changed).
    void refresh();
    // Shows the outcome of a registration run under the agent rows.
    void showRegistration(const AgentRegistration::Result& result);

    QTabWidget* tabs() const { return tabs_; }

private:
    QWidget* adsTab();
    QWidget* updatesTab();
    QWidget* generalTab();
    void refreshUpdates();

    Deps deps_;
    QTabWidget* tabs_ = nullptr;
    KeepAliveStatus keepAlive_;

    StatusDot* statusDot_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* popularity_ = nullptr;
    StatusDot* refreshDot_ = nullptr;
    QLabel* refresh_ = nullptr;
    QPushButton* approve_ = nullptr;
    QPushButton* signIn_ = nullptr;
    QPushButton* signOut_ = nullptr;

    QCheckBox* automatic_ = nullptr;
    QLabel* lastChecked_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    QLabel* updatesNote_ = nullptr;

    QCheckBox* usage_ = nullptr;
    StatusDot* agentDot_ = nullptr;
    QLabel* agent_ = nullptr;
    QPushButton* registerAgain_ = nullptr;
    QLabel* registration_ = nullptr;
};
