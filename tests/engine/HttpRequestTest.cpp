/*
 * Tests the HTTP client against servers on the loopback interface, one group for redirects and one
 * for oversized answers. LoggingHost notes the headers of each request and can redirect, so the
 * first test sees which hosts received the credentials. FloodingHost sends far more than the
 * client may accept and counts what was taken, so the second test sees when reading stopped. Both
 * hosts run the server on a thread of their own, and their constructors return once it is running.
 * The server's handlers run on other threads than the test, hence the mutex and the atomic
 * counter.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http/HttpRequest.h"

namespace {

struct Received {
    std::string host;  // the base of the host that received it
    std::string path;
    // Empty when the request came without that header.
    std::string authorization, cookie, agent;
};

// A loopback host that records the headers of every request into a log
// shared with other hosts; "/hop?to=URL" answers 302 to URL, any other
// path 200.
class LoggingHost {
public:
    // The handler keeps references to the log and the mutex, so both must outlive the host; the
    // test declares them first.
    LoggingHost(std::vector<Received>& log, std::mutex& mutex) : server_(std::make_unique<httplib::Server>()) {
        // One request per connection, so each hop of a redirect chain connects anew.
        server_->set_keep_alive_max_count(1);
        server_->Get(".*", [this, &log, &mutex](const httplib::Request& in, httplib::Response& out) {
            {
                // Two hosts write to one log from their own threads. The lock covers just the
                // entry and is released before the answer is built.
                std::lock_guard lock(mutex);
                log.push_back({base(), in.path, in.get_header_value("Authorization"), in.get_header_value("Cookie"),
                               in.get_header_value("User-Agent")});
            }
            if (in.path == "/hop") {
                out.status = 302;
                // The parameter arrives decoded by one layer, which leaves the next hop's own
                // parameter still encoded.
                out.set_header("Location", in.get_param_value("to"));
            } else {
                out.set_content("done", "text/plain");
            }
        });
        // The system picks a free port, so two hosts can run side by side and differ in their
        // port.
        port_ = server_->bind_to_any_port("127.0.0.1");
        // Throws before the thread starts: a joinable thread destroyed with a half-built host
        // would end the process.
        if (port_ <= 0) throw std::runtime_error("the logging host could not bind a port");
        // The port is already bound and stored here, so base() is valid in the first handler call.
        // The wait that follows keeps the constructor from returning before the server runs.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::yield();
    }
    ~LoggingHost() {
        // stop() makes the listening call return; without it join() would wait forever.
        server_->stop();
        thread_.join();
    }
    // Another name gives the same socket a different origin, which the third redirect case relies
    // on.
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
    // Works from the last hop inwards, encoding the URL so far each time. For hops {a, b} and last
    // a/end, the end is wrapped into b's hop first and that URL into a's, so a is asked first and
    // b second.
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
    // Header names do not depend on case, so these must be withheld just like the capitalised
    // ones.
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
        // No lock is needed here: the previous send() has returned, and each entry is written
        // before its answer.
        log.clear();
        Engine::HttpAnswer answer = Engine::send("GET", through(c.hops, c.last), c.headers, std::nullopt, 10);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "done");
        // Asserted rather than expected, because the loop below indexes the case's lists by the
        // length of the log.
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

// A loopback host with one endless answer: "/flood" sends 64 MiB in chunks
// without announcing a length, "/announced" announces that length first. It
// counts the bytes the client's socket took, so a test sees where the client
// stopped reading.
class FloodingHost {
public:
    // Four times the general cap of 16 MiB, and a whole number of 64 KiB chunks (1024), so the
    // announced length is met exactly.
    static constexpr std::size_t kFlood = 64u << 20;

    FloodingHost() : server_(std::make_unique<httplib::Server>()) {
        // Sends the chunk that belongs at offset. A failed write means the client has gone, and
        // returning false ends the answer; bytes are counted after the write succeeded.
        auto provide = [this](std::size_t offset, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'x');
            if (offset >= kFlood) {
                sink.done();
                return true;
            }
            if (!sink.write(chunk.data(), chunk.size())) return false;
            written_ += chunk.size();
            return true;
        };
        server_->Get("/flood", [provide](const httplib::Request&, httplib::Response& out) {
            // The handler builds a new provider for each request, so `sent` starts at zero each
            // time. It must grow by the size of the chunk that provide() writes.
            out.set_chunked_content_provider("application/octet-stream",
                                             [provide, sent = std::size_t(0)](std::size_t, httplib::DataSink& sink) mutable {
                                                 bool more = provide(sent, sink);
                                                 sent += 64 * 1024;
                                                 return more;
                                             });
        });
        server_->Get("/announced", [provide](const httplib::Request&, httplib::Response& out) {
            out.set_content_provider(kFlood, "application/octet-stream",
                                     [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         return provide(offset, sink);
                                     });
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the flooding host could not bind a port");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::yield();
    }
    ~FloodingHost() { stop(); }
    // Ends the host; afterwards written() no longer changes.
    void stop() {
        // Lets the test stop the host early and the destructor call stop() again: a joined thread
        // is no longer joinable.
        if (!thread_.joinable()) return;
        server_->stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::size_t written() const { return written_.load(); }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<std::size_t> written_{0};
};

TEST(HttpRequest, AnswerOverTheCapIsCutOffWhileReading) {
    struct Case {
        std::string path;
        std::optional<std::size_t> cap;  // none: the general cap
        std::string message;
        std::size_t mostWritten;
    };
    // Loopback sockets hold a few MiB between the host and the reader; a
    // reader that went on to the general cap would pass 16 MiB.
    constexpr std::size_t kBuffers = 12u << 20;
    // The bound is the cap plus 12 MiB: for a cap of 1 MiB that is 13 MiB, for the general cap 28
    // MiB of the 64 on offer. The message names whole MiB where the cap is a multiple of that, and
    // bytes otherwise.
    const Case cases[] = {
        {"/flood", 1u << 20, "URLError: the answer is larger than 1 MiB", (1u << 20) + kBuffers},
        {"/flood", 300000, "URLError: the answer is larger than 300000 bytes", 300000 + kBuffers},
        {"/flood", std::nullopt, "URLError: the answer is larger than 16 MiB", (16u << 20) + kBuffers},
        {"/announced", 1u << 20, "URLError: the answer is larger than 1 MiB", (1u << 20) + kBuffers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.message);
        // A new host per case, so the byte count starts at zero.
        FloodingHost host;
        try {
            if (c.cap) Engine::send("GET", host.url(c.path), {}, std::nullopt, 60, {}, *c.cap);
            else Engine::send("GET", host.url(c.path), {}, std::nullopt, 60);
            ADD_FAILURE() << "an answer over the cap was accepted";
        } catch (const Engine::Failure& failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
        // Stopped before the count is read, as the host may still be writing when send() throws.
        host.stop();
        EXPECT_LT(host.written(), c.mostWritten);
    }
}

}  // namespace
