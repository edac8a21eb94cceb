#include "fakes/FakeReplyDraft.h"

#include <httplib.h>

#include <set>
#include <stdexcept>

namespace Fakes {
namespace {

// The service refuses a body with unknown keys or the wrong types.
std::string check(const DraftRequest& request) {
    if (request.contentType != "application/json") return "content type";
    if (request.authorization.rfind("Bearer ", 0) != 0) return "no bearer credential";
    nlohmann::json body;
    try {
        body = nlohmann::json::parse(request.body);
    } catch (const std::exception&) {
        return "body not JSON";
    }
    if (!body.is_object()) return "body not an object";
    static const std::set<std::string> known = {"app", "title", "body", "rating", "lang", "tone"};
    for (const auto& [key, value] : body.items())
        if (!known.count(key)) return "unknown key " + key;
    if (!body["app"].is_string() || !body["title"].is_string() || !body["body"].is_string() ||
        !body["rating"].is_number_integer())
        return "missing or mistyped keys";
    return "";
}

}  // namespace

FakeReplyDraft::FakeReplyDraft() : server_(std::make_unique<httplib::Server>()) {
    server_->set_keep_alive_max_count(1);
    server_->Post(".*", [this](const httplib::Request& in, httplib::Response& out) {
        DraftRequest request{in.path, in.get_header_value("Authorization"), in.get_header_value("Content-Type"), in.body, ""};
        Answer answer;
        if (request.path != "/v1/draft") request.rejected = "path";
        else request.rejected = check(request);
        std::lock_guard lock(mutex_);
        if (!request.rejected.empty()) {
            answer = {400, nlohmann::json{{"ok", false}, {"error", "bad_request"}}.dump()};
        } else if (!answers_.empty()) {
            answer = answers_[std::min(next_, answers_.size() - 1)];
            ++next_;
        } else {
            answer = {500, ""};
        }
        log_.push_back(request);
        out.status = answer.status;
        out.set_content(answer.body, "application/json");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the fake reply-draft service could not bind a port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

FakeReplyDraft::~FakeReplyDraft() {
    server_->stop();
    thread_.join();
}

std::string FakeReplyDraft::endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/draft"; }

void FakeReplyDraft::script(std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
    next_ = 0;
}

std::vector<DraftRequest> FakeReplyDraft::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

}  // namespace Fakes
