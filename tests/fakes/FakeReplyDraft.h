#pragma once
// A fake of the reply-draft service on 127.0.0.1: POST /v1/draft with a
// bearer credential and a JSON body of the documented keys; answers are
// scripted in turn (the last repeats).

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace Fakes {

struct DraftRequest {
    std::string path;
    std::string authorization;
    std::string contentType;
    std::string body;
    std::string rejected;
};

class FakeReplyDraft {
public:
    FakeReplyDraft();
    ~FakeReplyDraft();
    FakeReplyDraft(const FakeReplyDraft&) = delete;
    FakeReplyDraft& operator=(const FakeReplyDraft&) = delete;

    // "http://127.0.0.1:PORT/v1/draft", the value for VT_AI_ENDPOINT.
    std::string endpoint() const;
    struct Answer {
        int status = 200;
        std::string body;
    };
    void script(std::vector<Answer> answers);
    std::vector<DraftRequest> requests() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Answer> answers_;
    std::size_t next_ = 0;
    std::vector<DraftRequest> log_;
};

}  // namespace Fakes
