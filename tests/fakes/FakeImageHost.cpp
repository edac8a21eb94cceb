#include "fakes/FakeImageHost.h"

#include <chrono>
#include <stdexcept>

#include <httplib.h>

namespace Fakes {

FakeImageHost::FakeImageHost() : server_(std::make_unique<httplib::Server>()) {
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_->set_keep_alive_max_count(1);
    server_->set_pre_routing_handler([this](const httplib::Request& in, httplib::Response& out) {
        int now = ++inFlight_;
        for (int seen = maxInFlight_.load(); now > seen && !maxInFlight_.compare_exchange_weak(seen, now);) {
        }
        Reply reply{404, "not found", "text/plain"};
        {
            std::unique_lock lock(mutex_);
            log_.push_back(in.path);
            if (in.method != "GET") {
                reply = Reply{405, "GET only", "text/plain"};
            } else if (auto it = replies_.find(in.path); it != replies_.end()) {
                reply = it->second;
            }
            if (reply.hang) ending_.wait(lock, [this] { return ended_; });
            else if (reply.delayMs > 0) ending_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return ended_; });
        }
        out.status = reply.status;
        out.set_content(reply.body, reply.contentType.c_str());
        --inFlight_;
        return httplib::Server::HandlerResponse::Handled;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the fake image host could not bind a port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

FakeImageHost::~FakeImageHost() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    ending_.notify_all();
    server_->stop();
    thread_.join();
}

std::string FakeImageHost::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void FakeImageHost::serve(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

std::vector<std::string> FakeImageHost::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

}  // namespace Fakes
