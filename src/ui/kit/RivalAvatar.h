#pragma once
// The icons of an app's rivals in one country: the rivals feed, their store
// lookup records and one download per icon, kept for the rest of the process
// so that switching boards never downloads again.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QThreadPool>

#include "engine/Engine.h"

class FeedRunner;

struct RivalAvatar {
    std::string id;
    std::string name;              // the id when the feed has no name
    std::optional<QImage> image;   // none when it was not obtained

    // Images are compared as objects: copies of one image are equal.
    bool operator==(const RivalAvatar& other) const;

    // The rivals of the app in the country, in the feed's order, from the
    // program's loader. Never fails. Call it on the GUI thread.
    static QFuture<std::vector<RivalAvatar>> load(const std::string& app, const std::string& cc);
    // The same, handed to `done` on the GUI thread while `owner` lives; an
    // empty answer is not handed on.
    static void deliver(QObject* owner, const std::string& app, const std::string& cc,
                        std::function<void(std::vector<RivalAvatar>)> done);
};

// Loads and caches avatars. The cache lives on the thread that made the
// loader (the GUI thread for the shared one) and is touched only there.
class RivalAvatarLoader {
public:
    struct Settings {
        double timeout = 15;                       // seconds per icon download
        std::size_t maxBytes = 4 * 1024 * 1024;    // larger icons are dropped
        int concurrency = 6;                       // downloads at once per load
    };

    explicit RivalAvatarLoader(FeedRunner& runner);
    RivalAvatarLoader(FeedRunner& runner, Settings settings);
    ~RivalAvatarLoader();  // stops the downloads still running
    RivalAvatarLoader(const RivalAvatarLoader&) = delete;
    RivalAvatarLoader& operator=(const RivalAvatarLoader&) = delete;

    static RivalAvatarLoader& shared();
    // Stops the shared loader's downloads and waits for them, so none still
    // runs while the process exits and tears down the libraries it uses.
    static void finishShared();

    QFuture<std::vector<RivalAvatar>> load(const std::string& app, const std::string& cc);

    // The icon address of each lookup record by its "trackId" text; a later
    // record with the same id wins, a record without an address adds nothing.
    static std::map<std::string, std::string> artwork(const std::vector<Engine::Value>& records);

private:
    FeedRunner& runner_;
    Settings settings_;
    std::map<std::string, std::vector<RivalAvatar>> cache_;
    QObject context_;  // continuations run on its thread and die with it
    std::stop_source stop_;
    QThreadPool pool_;  // last, so it is gone before what its tasks use
};
