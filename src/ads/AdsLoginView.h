#pragma once
// The ads sign-in window's content: an explainer first, then the console's
// shared web view under a status line, with a check every 4 seconds while
// the page is shown and the session is not yet proven.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "ads/AdsConsole.h"
#include "ui/kit/Theme.h"

class QLabel;
class QPushButton;
class QStackedLayout;

// The line above the web page: text, its icon and its colour.
struct AdsStatusLine {
    enum class Icon { none, offline, signedIn };
    enum class Tone { warn, good, secondary };

    QString text;
    Icon icon = Icon::none;
    Tone tone = Tone::secondary;
    bool operator==(const AdsStatusLine&) const = default;
};
AdsStatusLine adsStatusLine(const AdsConsole::State& state);

// Whether an address may be handed to the desktop's browser (http and https only).
bool adsOpenableAddress(const QString& address);

// Why the program asks for an ads account, with the sign-in button and the
// link to create an account.
class AdsLeadIn : public QWidget {
    Q_OBJECT
public:
    // `open` hands an address to the browser; by default the desktop's.
    AdsLeadIn(std::function<void()> proceed, QString createAccount, QWidget* parent = nullptr,
              std::function<void(const QUrl&)> open = {});

    QPushButton* signInButton() const { return signIn_; }
    QPushButton* createAccountButton() const { return create_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    // Gives the widget's texts a colour of the theme, now and after every change of appearance.
    void tint(QWidget* widget, QColor Theme::*role);

    QPushButton* signIn_ = nullptr;
    QPushButton* create_ = nullptr;
    std::vector<std::pair<QWidget*, QColor Theme::*>> tinted_;
};

// Shows a web view that other places share: takes it from its present
// parent and, when the host goes, hands it back through `giveBack` (without
// one, the view goes with the host).
class WebHost : public QWidget {
public:
    WebHost(QWidget* web, std::function<void()> giveBack, QWidget* parent = nullptr);
    ~WebHost() override;
    QWidget* web() const { return web_; }

private:
    QPointer<QWidget> web_;
    std::function<void()> giveBack_;
};

class AdsLoginView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{4000};

    // What the view reaches of the console; tests give fakes.
    struct Hooks {
        std::function<AdsConsole::State()> state;
        // Starts one check with a single probe off the GUI thread; `done`
        // (may be empty) runs on the GUI thread once it has ended.
        std::function<void(std::function<void()> done)> check;
        // Runs `work` once on the GUI thread after the delay (the poll's pause).
        std::function<void(std::chrono::milliseconds, std::function<void()>)> schedule;
        std::string createAccount;
        // The shared web view and how to give it back; a plain placeholder when none.
        QWidget* web = nullptr;
        std::function<void()> returnWeb;
        // Hands an address to the browser; by default the desktop's.
        std::function<void(const QUrl&)> open;
        // The window was asked for (opened or brought up again).
        std::function<void()> opened;
    };

    // The window content for the program's console.
    explicit AdsLoginView(AdsConsole& console, QWidget* parent = nullptr);
    explicit AdsLoginView(Hooks hooks, QWidget* parent = nullptr);
    ~AdsLoginView() override;

    // Reads the console's fields again (the console announces changes).
    void refresh();
    // The window was asked for: after a sign-out the page starts at the sign-in again.
    void opened();

    bool showsWeb() const;
    // Whether a poll pause is pending or its check is running.
    bool polling() const { return polling_; }
    AdsLeadIn* leadIn() const { return leadIn_; }
    QWidget* webPane() const { return pane_; }
    QWidget* statusBar() const { return bar_; }
    QLabel* statusLabel() const { return statusText_; }
    QPushButton* checkButton() const { return check_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Sets the colours of the theme: the canvas, the divider and the status line.
    void restyle();
    void proceed();
    void updatePresence();
    void paneEntered();
    void paneLeft();
    void pollStep(unsigned generation);
    bool snapshot() const;

    Hooks hooks_;
    AdsConsole::State state_;
    bool showWeb_ = false;
    bool paneOnScreen_ = false;
    bool polling_ = false;
    unsigned pollGeneration_ = 0;

    QStackedLayout* stack_ = nullptr;
    AdsLeadIn* leadIn_ = nullptr;
    QWidget* pane_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* statusIcon_ = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* check_ = nullptr;
};
