#include <gtest/gtest.h>

#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http/HttpRequest.h"

namespace {

struct Received {
    std::string host;  // the base of the host that received it
    std::string path;
    std::string authorization, cookie, agent;
};

// A loopback host that records the headers of every request into a log
// shared with other hosts; "/hop?to=URL" answers 302 to URL, any other
// path 200.
class LoggingHost {
public:
    LoggingHost(std::vector<Received>& log, std::mutex& mutex) : server_(std::make_unique<httplib::Server>()) {
        server_->set_keep_alive_max_count(1);
        server_->Get(".*", [this, &log, &mutex](const httplib::Request& in, httplib::Response& out) {
            {
                std::lock_guard lock(mutex);
                log.push_back({base(), in.path, in.get_header_value("Authorization"), in.get_header_value("Cookie"),
                               in.get_header_value("User-Agent")});
            }
            if (in.path == "/hop") {
                out.status = 302;
                out.set_header("Location", in.get_param_value("to"));
            } else {
                out.set_content("done", "text/plain");
            }
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the logging host could not bind a port");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::yield();
    }
    ~LoggingHost() {
        server_->stop();
        thread_.join();
    }
    std::string base(const std::string& name = "127.0.0.1") const {
        return "http://" + name + ":" + std::to_string(port_);
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// The URL that redirects through each of `hops` in turn and ends at `last`.
std::string through(const std::vector<std::string>& hops, const std::string& last) {
    std::string url = last;
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop)
        url = *hop + "/hop?to=" + httplib::detail::encode_query_param(url);
    return url;
}

TEST(HttpRequest, CredentialsStayWithTheOriginTheyWereGivenFor) {
    std::mutex mutex;
    std::vector<Received> log;
    LoggingHost first(log, mutex), second(log, mutex);
    const std::string a = first.base(), b = second.base(), aByName = first.base("localhost");
    const Engine::Headers given{{"Authorization", "Bearer t0k"}, {"Cookie", "s=1"}, {"User-Agent", "Ostralyn/1.0"}};
    const Engine::Headers lower{{"authorization", "Bearer t0k"}, {"cookie", "s=1"}, {"User-Agent", "Ostralyn/1.0"}};

    struct Case {
        std::string name;
        Engine::Headers headers;
        std::vector<std::string> hops;
        std::string last;
        std::vector<std::string> hosts;   // the host of each request, in order
        std::vector<bool> credentials;    // whether each request carried them
    };
    const Case cases[] = {
        {"same origin", given, {a, a}, a + "/end", {a, a, a}, {true, true, true}},
        {"another port", given, {a}, b + "/end", {a, b}, {true, false}},
        {"another host name, same port", given, {a}, aByName + "/end", {a, a}, {true, false}},
        {"away and back", given, {a, b}, a + "/end", {a, b, a}, {true, false, false}},
        {"names in lower case", lower, {a}, b + "/end", {a, b}, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Engine::HttpAnswer answer = Engine::send("GET", through(c.hops, c.last), c.headers, std::nullopt, 10);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "done");
        ASSERT_EQ(log.size(), c.hosts.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            SCOPED_TRACE("request " + std::to_string(i));
            EXPECT_EQ(log[i].host, c.hosts[i]);
            EXPECT_EQ(log[i].authorization, c.credentials[i] ? "Bearer t0k" : "");
            EXPECT_EQ(log[i].cookie, c.credentials[i] ? "s=1" : "");
            // Headers that carry no credential go on to every host.
            EXPECT_EQ(log[i].agent, "Ostralyn/1.0");
        }
        EXPECT_EQ(log.back().path, "/end");
    }
}

}  // namespace
