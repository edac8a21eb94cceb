#pragma once
// A plain web host for downloaded pictures on 127.0.0.1: fixed answers per
// path, answers held back until the host ends (a host that hangs), and a
// count of requests in flight at once.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace Fakes {

class FakeImageHost {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "image/png";
        int delayMs = 0;     // held back this long, so that requests overlap
        bool hang = false;   // never answered while the host lives
    };

    FakeImageHost();
    ~FakeImageHost();
    FakeImageHost(const FakeImageHost&) = delete;
    FakeImageHost& operator=(const FakeImageHost&) = delete;

    // "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path) const;
    void serve(const std::string& path, Reply reply);

    // Paths requested, in arrival order.
    std::vector<std::string> requests() const;
    int maxInFlight() const { return maxInFlight_.load(); }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable ending_;
    bool ended_ = false;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> log_;
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxInFlight_{0};
};

}  // namespace Fakes
