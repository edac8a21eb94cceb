#pragma once
// The one link between the keywords board and the window's chrome and menus:
// the board attaches under its own owner id, installs its check, cancel and
// find-keywords actions and pushes its chrome state; the chrome reads the
// state and calls the actions, and never writes the bridge.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QUuid>

class KeywordsBridge : public QObject {
    Q_OBJECT
public:
    struct State {
        std::optional<std::string> checked;      // label of the last rank check
        std::optional<std::string> checkedHelp;  // its tooltip; absent: the label itself
        bool failed = false;                     // the last check left keywords unchecked
        bool checking = false;
        std::int64_t done = 0;
        std::int64_t total = 0;
        bool canCheck = false;  // the board has its list, so a check may start
        bool inspectorOpen = false;
        bool stopping = false;  // a check cancelled while its batch in flight still runs
        bool operator==(const State&) const = default;
    };

    struct Handlers {
        std::function<void()> onCheck;
        std::function<void()> onCancel;
        std::function<void()> onToggle;
    };

    // A detached bridge: default state, not attached, no owner, actions that do nothing.
    explicit KeywordsBridge(QObject* parent = nullptr);

    const State& state() const { return state_; }
    bool attached() const { return owner_.has_value(); }
    const std::optional<QUuid>& owner() const { return owner_; }

    // The chrome's calls; each does nothing while no board is attached.
    void check() const;
    void cancel() const;
    void toggle() const;

    // A board attaches over whichever board was attached before: owner,
    // handlers, attached (announced only when it was false), then its state.
    void attach(const QUuid& owner, Handlers handlers, const State& state);
    // A state push counts only from the current owner.
    void push(const QUuid& owner, const State& state);
    // Detaches when `owner` is the current owner; otherwise nothing changes.
    void detach(const QUuid& owner);

signals:
    void stateChanged();
    // Every published value of `attached`, as the board writes it.
    void attachedChanged(bool attached);

private:
    void setState(const State& state);

    State state_;
    std::optional<QUuid> owner_;
    Handlers handlers_;
};

// What a window hands down to every board inside it (the stand-in for the
// environment values); a board outside a window sees these defaults.
struct ShellEnvironment {
    KeywordsBridge* keywordsBridge = nullptr;  // none: a keywords board there does not attach
    int reloadToken = 0;                       // a board reloads its feed when this changes
};
