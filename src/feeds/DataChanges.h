#pragma once
// The window's one signal that data changed. Every write that succeeds
// through the feed runner marks what it touched, and so does a write that
// bypasses the runner (the Astro import); each board, tile and count that
// shows that data listens and reloads from it, so no board has to tell
// another that it wrote.

#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "engine/Engine.h"

// What one write touched: the tracked keywords (with their notes, tags and
// ranks) of one app in one country, of one app in every country, or of
// everything; and what kind of data it was, so a board that shows only some
// of it reloads only for that.
struct DataChange {
    enum class Kind {
        keywords,  // which keywords are tracked, and anything else about them
        ranks,     // ranks landed for keywords already tracked
        notes,     // notes and tags of keywords already tracked
    };

    std::optional<std::string> app;  // none: every app
    std::optional<std::string> cc;   // none: every country of `app`
    Kind kind = Kind::keywords;
    // The phrases a track or an untrack named, as the engine keeps them;
    // both empty when the write did not say which.
    std::vector<std::string> tracked;
    std::vector<std::string> untracked;

    bool operator==(const DataChange&) const = default;

    // Whether data of `app` in `cc` (none: in any country) may have changed.
    bool touches(const std::string& app, const std::optional<std::string>& cc = std::nullopt) const;

    // What a request that succeeded with `reply` wrote; none when it only read.
    static std::optional<DataChange> of(const std::string& script, const Engine::Command& args,
                                        const Engine::Value& reply);
};

class DataChanges : public QObject {
    Q_OBJECT
public:
    explicit DataChanges(QObject* parent = nullptr);

    // Safe from any thread. The signal follows on this object's thread, on a
    // later turn of its event loop, so a writer's own reply handler runs
    // after every listener saw the change.
    void mark(const DataChange& change);

signals:
    void changed(const DataChange& change);
};
