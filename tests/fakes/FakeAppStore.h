#pragma once
// A fake of Apple's public App Store services (search, web search pages,
// lookup, lockups, search hints) on 127.0.0.1 with a random port. It checks
// method, path, query keys in order and headers as the real services expect
// and answers anything else with 400; answers are scripted per path.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace Fakes {

struct Answer {
    Answer() = default;
    Answer(int status, std::string body, std::string contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // Held back this long before answering, so that requests overlap.
    std::chrono::milliseconds delay{0};
    // Held back until release() (or the fake's end), for cancelling mid-transfer.
    bool held = false;
    // Further answer headers, such as "Location".
    std::map<std::string, std::string> headers;
};

// One request as the fake received it.
struct Request {
    std::string method;
    std::string path;
    std::string rawQuery;                                      // as sent, after "?"
    std::vector<std::pair<std::string, std::string>> query;    // decoded, in order
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent
    std::string rejected;                                      // why it got a 400, or empty

    // The first value of a header (any letter case) or of a query key; empty when absent.
    std::string header(const std::string& name) const;
    std::string value(const std::string& key) const;
};

class FakeAppStore {
public:
    static constexpr const char* kSearch = "/WebObjects/MZStore.woa/wa/search";
    static constexpr const char* kLookup = "/lookup";
    static constexpr const char* kLockup = "/WebObjects/MZStorePlatform.woa/wa/lookup";
    static constexpr const char* kHints = "/WebObjects/MZSearchHints.woa/wa/hints";
    // The public search service that the first run's app pick asks.
    static constexpr const char* kPublicSearch = "/search";
    // The public web search page of a country: "/us/iphone/search".
    static std::string webPath(const std::string& country);

    FakeAppStore();
    ~FakeAppStore();
    FakeAppStore(const FakeAppStore&) = delete;
    FakeAppStore& operator=(const FakeAppStore&) = delete;

    // "http://127.0.0.1:PORT", the value for VT_STORE_ENDPOINT.
    std::string endpoint() const;

    // Answers for a path, one per request in turn; the last one repeats.
    void script(const std::string& path, std::vector<Answer> answers);
    // Answers for lookups of one country (the "country" query value); before the path's script.
    void scriptLookup(const std::string& country, std::vector<Answer> answers);
    // Computes the answer for a path; before any script.
    void handle(const std::string& path, std::function<Answer(const Request&)> handler);
    // Lets held answers go.
    void release();

    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& path) const;
    int inFlight() const { return inFlight_.load(); }
    int maxInFlight() const { return maxInFlight_.load(); }

    // Bodies in the services' formats.
    static Answer json(const nlohmann::json& body, int status = 200);
    // A search answer with one bubble per list of ids.
    static Answer search(const std::vector<std::vector<std::string>>& bubbles);
    // A lookup answer with records made from ids (numeric "trackId", "trackName" "App <id>").
    static Answer lookup(const std::vector<std::string>& ids);
    // A web search page linking each app id once.
    static Answer webPage(const std::vector<std::string>& ids);
    // A search hints property list (XML) with the terms.
    static Answer hints(const std::vector<std::string>& terms);

private:
    struct Script {
        std::vector<Answer> answers;
        std::size_t next = 0;
        Answer take();
    };
    Answer answer(const Request& request);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::map<std::string, Script> scripts_;
    std::map<std::string, Script> lookups_;
    std::map<std::string, std::function<Answer(const Request&)>> handlers_;
    std::vector<Request> log_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
};

}  // namespace Fakes
