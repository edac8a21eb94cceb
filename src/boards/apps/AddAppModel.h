#pragma once
// The add-app sheet's controller: the link, and one run of the engine's five
// add-app steps (app, keywords, rivals, countries, ranks) with the state and
// result of each. QtCore only; the sheet draws it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <QObject>

class FeedRunner;

class AddAppModel : public QObject {
    Q_OBJECT

public:
    enum class StepState { running, done, failed };

    struct Step {
        const char* key;
        const char* icon;  // a pictogram's raw value
        const char* name;
        const char* tip;
    };
    // The steps in the order they run and are listed.
    static const std::array<Step, 5>& steps();

    // The host of the public App Store web pages.
    static constexpr const char* kWebHost = "apps.apple.com";
    // The app id of an App Store web link ("…/id1234567890"), none for
    // anything else, a bare id included.
    static std::optional<std::string> appStoreLinkID(const std::string& text);

    // `cc`: the window's country, the fallback of a run; `initialLink`: a link
    // handed over by the presenter.
    AddAppModel(FeedRunner& feeds, std::string cc, std::optional<std::string> initialLink = std::nullopt,
                QObject* parent = nullptr);

    const std::string& cc() const { return cc_; }
    const std::string& link() const { return link_; }
    void setLink(const std::string& link);

    // None while the step is pending.
    std::optional<StepState> state(const std::string& key) const;
    std::optional<std::string> result(const std::string& key) const;
    bool running() const { return running_; }
    bool started() const { return started_; }
    const std::optional<std::string>& appID() const { return appID_; }
    const std::optional<std::string>& foundCC() const { return foundCC_; }
    const std::optional<std::string>& error() const { return error_; }

    // "Add" may start a run: none runs and the link is not blank.
    bool canAdd() const;
    // All five steps succeeded: "Open" replaces "Add".
    bool canOpen() const;
    // What "Open" hands to the window: the app id and its country.
    std::pair<std::string, std::string> openTarget() const;

    // Starts a run unless one runs or the link is blank.
    void start();
    // When the sheet shows: fills the field from the handed-over link and
    // starts at once when it is an App Store web link.
    void showed();
    // The sheet is gone: a run goes on to its end in the engine, and the
    // controller deletes itself once nothing runs.
    void release();

signals:
    void changed();
    // A step answered (or failed); tests and the sheet wait on it.
    void stepFinished(const QString& key);

private:
    void runStep(std::size_t index, std::string country);
    void finish();

    FeedRunner& feeds_;
    std::string cc_;
    std::optional<std::string> initialLink_;
    std::optional<std::string> foundCC_;
    std::string link_;
    std::map<std::string, StepState> state_;
    std::map<std::string, std::string> result_;
    bool running_ = false;
    bool started_ = false;
    bool released_ = false;
    std::optional<std::string> appID_;
    std::optional<std::string> error_;
};
