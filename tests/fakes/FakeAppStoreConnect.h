#pragma once
// A fake of the App Store Connect API on 127.0.0.1. Every request must carry
// a bearer token that verifies (ES256) with the public key given, with the
// audience, issuer, key id and a 1200-second lifetime the API expects; the
// query keys must come sorted and the bodies must be JSON:API documents.
// Answers are scripted per method and path; unknown routes answer 404.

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

struct ConnectAnswer {
    int status = 200;
    std::string body;
    // Closes the connection after the headers, mid-answer.
    bool reset = false;
};

struct ConnectRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::string body;
    std::string token;        // the bearer token as sent
    std::string contentType;  // empty when absent
    std::string rejected;     // why it was refused, or empty
    nlohmann::json json() const { return nlohmann::json::parse(body); }
    std::string value(const std::string& key) const;
};

class FakeAppStoreConnect {
public:
    FakeAppStoreConnect(std::string publicKey, std::string issuer, std::string keyId);
    ~FakeAppStoreConnect();
    FakeAppStoreConnect(const FakeAppStoreConnect&) = delete;
    FakeAppStoreConnect& operator=(const FakeAppStoreConnect&) = delete;

    // "http://127.0.0.1:PORT", the value for VT_ASC_ENDPOINT.
    std::string endpoint() const;
    // Answers for one route in turn; the last one repeats.
    void script(const std::string& method, const std::string& path, std::vector<ConnectAnswer> answers);
    // Tokens signed by this key (another key, a new issuer) verify from now on.
    void trust(std::string publicKey, std::string issuer, std::string keyId);

    std::vector<ConnectRequest> requests() const;
    std::vector<ConnectRequest> requests(const std::string& method, const std::string& path) const;

    static ConnectAnswer json(const nlohmann::json& body, int status = 200);
    // A JSON:API error document.
    static ConnectAnswer error(int status, const std::string& title, const std::string& detail);
    static nlohmann::json resource(const std::string& type, const std::string& id, const nlohmann::json& attributes);
    static nlohmann::json document(const std::vector<nlohmann::json>& resources);

    // The header and claims of a token (no verification), for tests.
    static std::pair<nlohmann::json, nlohmann::json> decode(const std::string& token);

private:
    std::string verify(const std::string& token) const;
    ConnectAnswer answer(ConnectRequest& request);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string publicKey_, issuer_, keyId_;
    struct Script {
        std::vector<ConnectAnswer> answers;
        std::size_t next = 0;
    };
    std::map<std::pair<std::string, std::string>, Script> scripts_;
    std::vector<ConnectRequest> log_;
};

}  // namespace Fakes
