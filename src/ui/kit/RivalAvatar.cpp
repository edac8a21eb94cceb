#include "ui/kit/RivalAvatar.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "base/AppId.h"
#include "feeds/FeedRunner.h"
#include "feeds/RatingRecords.h"
#include "http/HttpRequest.h"
#include "store/AppStore.h"
#include "ui/kit/AppIcons.h"

namespace {

using Avatars = std::vector<RivalAvatar>;

// Any failure of one icon (refused address, transport, status, size, bytes
// that are no image) means that rival is drawn with a placeholder.
std::optional<QImage> fetchIcon(const std::string& url, const RivalAvatarLoader::Settings& settings,
                                std::stop_token stop) {
    Engine::HttpAnswer answer;
    try {
        answer = Engine::send("GET", url, {}, std::nullopt, settings.timeout, stop, settings.maxBytes);
    } catch (const Engine::Failure&) {
        return std::nullopt;
    } catch (const Engine::Cancelled&) {
        return std::nullopt;
    }
    if (answer.status < 200 || answer.status > 299) return std::nullopt;
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(answer.body.data()), int(answer.body.size())))
        return std::nullopt;
    return image;
}

struct Download {
    std::string id;
    std::string url;
};

// The lookup and the downloads of one load, off the GUI thread: the icon of
// each rival id that had one.
std::map<std::string, QImage> fetchImages(const std::string& cc, const std::vector<std::string>& ids,
                                          const RivalAvatarLoader::Settings& settings, std::stop_token stop) {
    std::vector<Engine::Value> records;
    try {
        records = Engine::lookupResults(cc, ids, stop);
    } catch (const std::exception&) {
        // A failed lookup counts as an empty answer: the avatars go without images.
        records.clear();
    }
    std::vector<Download> downloads;
    for (auto& [id, url] : RivalAvatarLoader::artwork(records)) downloads.push_back({id, url});

    std::vector<std::optional<QImage>> images(downloads.size());
    std::atomic<std::size_t> next{0};
    // Runs on threads of its own, which an exception would end the process from.
    auto work = [&] {
        for (std::size_t i; (i = next++) < downloads.size();) {
            try {
                images[i] = fetchIcon(downloads[i].url, settings, stop);
            } catch (...) {
                // No image is how a failed icon shows: the avatar keeps its initials.
            }
        }
    };
    {
        std::size_t helpers = std::min<std::size_t>(std::max(settings.concurrency, 1), downloads.size());
        std::vector<std::jthread> workers;
        for (std::size_t k = 1; k < helpers; ++k) workers.emplace_back(work);
        work();
    }
    std::map<std::string, QImage> byId;
    for (std::size_t i = 0; i < downloads.size(); ++i)
        if (images[i]) byId[downloads[i].id] = std::move(*images[i]);
    return byId;
}

QFuture<Avatars> ready(Avatars avatars) {
    QPromise<Avatars> promise;
    QFuture<Avatars> future = promise.future();
    promise.start();
    promise.addResult(std::move(avatars));
    promise.finish();
    return future;
}

}  // namespace

bool RivalAvatar::operator==(const RivalAvatar& other) const {
    if (id != other.id || name != other.name || image.has_value() != other.image.has_value()) return false;
    return !image || image->cacheKey() == other.image->cacheKey();
}

void RivalAvatar::deliver(QObject* owner, const std::string& app, const std::string& cc,
                          std::function<void(std::vector<RivalAvatar>)> done) {
    // The loader's future never fails, so there is no failure to hand on.
    Feed::deliver(load(app, cc), owner, std::move(done), [](std::exception_ptr) {});
}

QFuture<std::vector<RivalAvatar>> RivalAvatar::load(const std::string& app, const std::string& cc) {
    return RivalAvatarLoader::shared().load(app, cc);
}

RivalAvatarLoader::RivalAvatarLoader(FeedRunner& runner) : RivalAvatarLoader(runner, Settings{}) {}

RivalAvatarLoader::RivalAvatarLoader(FeedRunner& runner, Settings settings)
    : runner_(runner), settings_(settings) {}

RivalAvatarLoader::~RivalAvatarLoader() {
    stop_.request_stop();
    pool_.waitForDone();
}

namespace {
std::atomic<RivalAvatarLoader*> sharedLoader{nullptr};
}

RivalAvatarLoader& RivalAvatarLoader::shared() {
    static RivalAvatarLoader* loader = [] {
        auto* made = new RivalAvatarLoader(FeedRunner::shared());  // lives until exit
        sharedLoader = made;
        // The application's end runs this before the exit handlers.
        qAddPostRoutine(&RivalAvatarLoader::finishShared);
        return made;
    }();
    return *loader;
}

void RivalAvatarLoader::finishShared() {
    if (RivalAvatarLoader* loader = sharedLoader.load()) {
        loader->stop_.request_stop();
        loader->pool_.waitForDone();
    }
}

std::map<std::string, std::string> RivalAvatarLoader::artwork(const std::vector<Engine::Value>& records) {
    std::map<std::string, std::string> urls;
    for (const auto& record : records) {
        if (!record.is_object()) continue;
        auto url = record.find("artworkUrl100");
        if (url == record.end() || !url->is_string()) continue;
        auto id = record.find("trackId");
        // Lookup records carry numeric ids; a text id matches no rival.
        urls[id != record.end() && id->is_number() ? AppId::text(*id) : ""] = url->get<std::string>();
    }
    return urls;
}

QFuture<std::vector<RivalAvatar>> RivalAvatarLoader::load(const std::string& app, const std::string& cc) {
    Q_ASSERT(QThread::currentThread() == context_.thread());
    std::string key = app + "-" + cc;
    if (auto hit = cache_.find(key); hit != cache_.end()) return ready(hit->second);

    auto promise = std::make_shared<QPromise<Avatars>>();
    promise->start();
    QFuture<Avatars> future = promise->future();
    auto finish = [promise](Avatars avatars) {
        promise->addResult(std::move(avatars));
        promise->finish();
    };

    auto onRivals = [this, key, cc, finish](RivalsFeed feed) {
        std::vector<RivalRow> rivals;
        for (auto& row : feed.rows.value_or(std::vector<RivalRow>{}))
            if (!row.ours) rivals.push_back(std::move(row));
        // No rivals is not remembered: the next call asks again.
        if (rivals.empty()) return finish({});
        std::vector<std::string> ids;
        for (const auto& row : rivals) ids.push_back(row.appId);
        auto images = QtConcurrent::run(&pool_, [cc, ids, settings = settings_, stop = stop_.get_token()] {
            return fetchImages(cc, ids, settings, stop);
        });
        Feed::deliver(
            std::move(images), &context_,
            [this, key, rivals = std::move(rivals), finish](std::map<std::string, QImage> byId) {
                Avatars avatars;
                for (const auto& row : rivals) {
                    RivalAvatar avatar{row.appId, appName(row.appId, row.name), std::nullopt};
                    if (auto image = byId.find(row.appId); image != byId.end()) avatar.image = image->second;
                    avatars.push_back(std::move(avatar));
                }
                cache_[key] = avatars;
                finish(std::move(avatars));
            },
            [finish](std::exception_ptr) { finish({}); });
    };
    // The runner has noted a failed request already; the boards show their empty state.
    Feed::deliver(runner_.run<RivalsFeed>({"rivals", app, cc}, "kw_engine.py"), &context_, std::move(onRivals),
                  [finish](std::exception_ptr) { finish({}); });
    return future;
}
