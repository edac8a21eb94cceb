/*
 * Runs a local HTTP server that plays App Store Connect for tests and holds clients to a strict
 * request format. Each request is parsed, its token is verified, its query or body is checked, and
 * only then is a scripted answer looked up; the request is logged with any reason for refusal
 * before the reply goes out. Server threads and the test thread share the scripts, the log and the
 * trusted key, all under one mutex. The mutex is not recursive, so no method calls another locking
 * method while it holds it.
 */
#include "fakes/FakeAppStoreConnect.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <regex>
#include <stdexcept>

namespace Fakes {
namespace {

// Keeps the pairs in the order sent, repeated keys included, because the key order is checked
// later. An empty query is valid, but each item needs an "=": "a=1&b=" gives (a, 1) and (b,
// empty), while "a=1&" fails on the empty item after the "&".
bool parseQuery(const std::string& raw, std::vector<std::pair<std::string, std::string>>& pairs) {
    if (raw.empty()) return true;
    for (std::size_t start = 0;;) {
        std::size_t end = raw.find('&', start);
        std::string item = raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t eq = item.find('=');
        if (eq == std::string::npos) return false;
        // Splitting comes before decoding, so an escaped "&" or "=" stays inside its key or value.
        // The true argument also turns "+" into a space.
        pairs.emplace_back(httplib::detail::decode_url(item.substr(0, eq), true),
                           httplib::detail::decode_url(item.substr(eq + 1), true));
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Only ever sets ok to false, so a caller can start with true, decode several parts and test the
// flag once. Padding and the standard alphabet's "+" and "/" are refused, since a JWT uses the
// unpadded URL alphabet.
std::string unbase64url(const std::string& text, bool& ok) {
    std::string standard = text;
    for (char& c : standard) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
        else if (c == '=' || c == '+' || c == '/') ok = false;
    }
    while (standard.size() % 4) standard += '=';
    std::string out(standard.size(), '\0');
    int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(standard.data()), static_cast<int>(standard.size()));
    if (size < 0) {
        ok = false;
        return "";
    }
    // EVP_DecodeBlock counts padding as decoded zero bytes, so these are cut off again. A 64-byte
    // signature arrives as 86 characters, is padded to 88, decodes to 66 bytes and is trimmed by
    // 2.
    std::size_t padding = standard.size() - text.size();
    out.resize(static_cast<std::size_t>(size) - padding);
    return out;
}

// Empty parts are kept, so "a..c" gives three parts and an empty token gives one; callers can rely
// on the count to tell a JWT's shape.
std::vector<std::string> split(const std::string& token) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = token.find('.', start)) != std::string::npos; start = dot + 1)
        parts.push_back(token.substr(start, dot - start));
    parts.push_back(token.substr(start));
    return parts;
}

// The query keys each readable resource takes, in the order a client must send them.
std::string expectedKeys(const std::string& path) {
    struct Route {
        std::regex path;
        const char* keys;
    };
    // Static, so the expressions are compiled once and then only read by the server's threads.
    static const std::vector<Route> routes = {
        {std::regex("^/v1/apps$"), "fields[apps],limit"},
        {std::regex("^/v1/apps/[0-9]+/appStoreVersions$"), "fields[appStoreVersions],filter[platform],limit"},
        {std::regex("^/v1/apps/[0-9]+/appInfos$"), "fields[appInfos]"},
        {std::regex("^/v1/appInfos/[^/]+/appInfoLocalizations$"), "fields[appInfoLocalizations],limit"},
        {std::regex("^/v1/appStoreVersions/[^/]+/appStoreVersionLocalizations$"),
         "fields[appStoreVersionLocalizations],limit"},
        {std::regex("^/v1/apps/[0-9]+/customerReviews$"), "fields[customerReviewResponses],include,limit,sort"},
    };
    for (const auto& route : routes)
        if (std::regex_match(path, route.path)) return route.keys;
    // Equals no ordinary list of keys, so a GET outside the table is refused with 400 before the
    // scripts are consulted, even when it has no query.
    return "?";
}

}  // namespace

// Returns the first match; an absent key and a key with an empty value both give an empty string.
std::string ConnectRequest::value(const std::string& key) const {
    for (const auto& [name, value] : query)
        if (name == key) return value;
    return "";
}

// Throws on a malformed token, where verify() returns a reason instead. Text that can't be decoded
// becomes empty and so already fails in the JSON parser; the flag catches input that decodes but
// breaks the URL alphabet, such as a padded part.
std::pair<nlohmann::json, nlohmann::json> FakeAppStoreConnect::decode(const std::string& token) {
    auto parts = split(token);
    if (parts.size() != 3) throw std::runtime_error("not a JWT");
    bool ok = true;
    auto header = nlohmann::json::parse(unbase64url(parts[0], ok));
    auto claims = nlohmann::json::parse(unbase64url(parts[1], ok));
    if (!ok) throw std::runtime_error("not base64url");
    return {header, claims};
}

// Returns the reason for refusal, or an empty string when the token is good. The cheap format
// checks run first, the signature check last.
std::string FakeAppStoreConnect::verify(const std::string& token) const {
    auto parts = split(token);
    if (parts.size() != 3) return "not a JWT";
    bool ok = true;
    std::string headerText = unbase64url(parts[0], ok), claimsText = unbase64url(parts[1], ok);
    std::string signature = unbase64url(parts[2], ok);
    if (!ok) return "not base64url without padding";
    nlohmann::json header, claims;
    try {
        header = nlohmann::json::parse(headerText);
        claims = nlohmann::json::parse(claimsText);
    } catch (const std::exception&) {
        return "header or claims not JSON";
    }
    // Taken before the key, issuer and key id are read, because trust() can replace them while the
    // server is running.
    std::lock_guard lock(mutex_);
    // Compares whole objects: member order is irrelevant, but an extra or missing header member is
    // refused.
    if (header != nlohmann::json{{"alg", "ES256"}, {"kid", keyId_}, {"typ", "JWT"}}) return "bad header";
    if (claims.value("aud", "") != "appstoreconnect-v1" || claims.value("iss", "") != issuer_) return "bad claims";
    // Indexing a missing claim yields null, which is not an integer, so an absent time also ends
    // here.
    if (!claims["iat"].is_number_integer() || !claims["exp"].is_number_integer() ||
        claims["exp"].get<long long>() != claims["iat"].get<long long>() + 1200)
        return "bad lifetime";
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Allows the client's clock to run up to 60 seconds ahead. With iat 1000 and exp 2200, the
    // token is accepted while now is from 940 to 2199.
    if (claims["exp"].get<long long>() <= now || claims["iat"].get<long long>() > now + 60) return "expired";
    if (signature.size() != 64) return "signature not raw r||s";

    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(publicKey_.data(), static_cast<int>(publicKey_.size())), BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(ECDSA_SIG_new(), ECDSA_SIG_free);
    auto* bytes = reinterpret_cast<const unsigned char*>(signature.data());
    // A JWT carries r and s as two raw 32-byte numbers, while EVP_DigestVerify expects a DER
    // signature, so the pair is rebuilt and encoded. ECDSA_SIG_set0 takes ownership of both
    // numbers; freeing them here as well would be a double free.
    ECDSA_SIG_set0(sig.get(), BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    // Null makes i2d_ECDSA_SIG allocate the buffer, which is why it is released by hand below.
    unsigned char* der = nullptr;
    int derSize = i2d_ECDSA_SIG(sig.get(), &der);
    // The signature covers the encoded text as sent, not the decoded JSON.
    std::string input = parts[0] + "." + parts[1];
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // A public key that can't be read leaves key null and counts as a failed verification.
    bool verified = key && derSize > 0 && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(derSize),
                                     reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    OPENSSL_free(der);
    return verified ? "" : "signature does not verify";
}

// Writes the reason for refusal into the request itself, so that the caller's log entry shows it.
// Authentication comes first: a bad token gives 401 whatever else is wrong.
ConnectAnswer FakeAppStoreConnect::answer(ConnectRequest& request) {
    if (request.token.empty()) request.rejected = "no bearer token";
    else request.rejected = verify(request.token);
    if (!request.rejected.empty())
        return error(401, "Authentication credentials are missing or invalid.", request.rejected);

    if (request.method == "GET") {
        std::string keys;
        // Joins the keys in the order sent and compares names only, not values. "limit" before
        // "fields[apps]" gives "limit,fields[apps]" and is refused.
        for (const auto& [key, value] : request.query) keys += (keys.empty() ? "" : ",") + key;
        if (!request.body.empty()) request.rejected = "GET with a body";
        else if (keys != expectedKeys(request.path)) request.rejected = "query keys " + keys;
    } else {
        if (!request.query.empty()) request.rejected = "a change with a query";
        else if (request.method != "DELETE") {
            if (request.contentType != "application/json") request.rejected = "content type " + request.contentType;
            else {
                try {
                    auto body = request.json();
                    // A missing "data" reads as null and is reported as not JSON:API. A body that
                    // is an array throws on the string index and lands in the catch below. DELETE
                    // requests skip these body checks.
                    if (!body["data"].is_object() || !body["data"]["type"].is_string()) request.rejected = "not JSON:API";
                } catch (const std::exception&) {
                    request.rejected = "body not JSON";
                }
            }
        }
    }
    if (!request.rejected.empty()) return error(400, "PARAMETER_ERROR.INVALID", request.rejected);

    std::lock_guard lock(mutex_);
    auto it = scripts_.find({request.method, request.path});
    if (it == scripts_.end()) return error(404, "The specified resource does not exist", request.path);
    Script& script = it->second;
    // Clamps the index so that the last answer repeats: two answers are served as 0, 1, 1 and so
    // on. A script needs at least one answer, as at() throws on an empty list. The answer is
    // copied because the script may be replaced once the lock is gone.
    ConnectAnswer answer = script.answers.at(std::min(script.next, script.answers.size() - 1));
    ++script.next;
    return answer;
}

FakeAppStoreConnect::FakeAppStoreConnect(std::string publicKey, std::string issuer, std::string keyId)
    : server_(std::make_unique<httplib::Server>()),
      publicKey_(std::move(publicKey)),
      issuer_(std::move(issuer)),
      keyId_(std::move(keyId)) {
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection, so no idle kept-alive connection occupies a pool thread.
    server_->set_keep_alive_max_count(1);
    auto handler = [this](const httplib::Request& in, httplib::Response& out) {
        ConnectRequest request;
        request.method = in.method;
        request.path = in.path;
        request.body = in.body;
        // Reads the raw target because the library's parsed parameters are sorted by key and would
        // hide the order sent.
        auto mark = in.target.find('?');
        std::string raw = mark == std::string::npos ? "" : in.target.substr(mark + 1);
        std::string authorization = in.get_header_value("Authorization");
        // Any other scheme or spelling leaves the token empty, which is answered as a missing
        // token.
        if (authorization.rfind("Bearer ", 0) == 0) request.token = authorization.substr(7);
        request.contentType = in.get_header_value("Content-Type");
        ConnectAnswer answer;
        if (!parseQuery(raw, request.query)) {
            request.rejected = "malformed query";
            answer = error(400, "PARAMETER_ERROR.INVALID", request.rejected);
        } else {
            answer = this->answer(request);
        }
        {
            // Logged after the answer is chosen, so the reason is included, and before it is sent,
            // so a client holding a reply can already find its request in requests().
            std::lock_guard lock(mutex_);
            log_.push_back(request);
        }
        out.status = answer.status;
        if (answer.reset) {
            // Announces 1000 bytes, then fails on the first read, so the client gets headers and a
            // broken transfer. The scripted body is not used.
            out.set_content_provider(1000, "application/json",
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (answer.status != 204) out.set_content(answer.body, "application/json");
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Patch(".*", handler);
    server_->Delete(".*", handler);
    server_->Put(".*", handler);
    // Binding before the thread starts makes the port known to endpoint() and lets a failure throw
    // while there is no thread to join.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the fake App Store Connect could not bind a port");
    // The constructor then waits until the server runs, so clients can connect at once and stop()
    // in the destructor has a running server to end.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

FakeAppStoreConnect::~FakeAppStoreConnect() {
    // Stopping makes the listening call return; joining then ensures that the thread is finished
    // before the members it uses are destroyed.
    server_->stop();
    thread_.join();
}

std::string FakeAppStoreConnect::endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeAppStoreConnect::script(const std::string& method, const std::string& path, std::vector<ConnectAnswer> answers) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier script for the route and starts again at its first answer.
    scripts_[{method, path}] = Script{std::move(answers), 0};
}

void FakeAppStoreConnect::trust(std::string publicKey, std::string issuer, std::string keyId) {
    // All three values change under one lock, so verify() never sees a mix of old and new. Scripts
    // and log are kept.
    std::lock_guard lock(mutex_);
    publicKey_ = std::move(publicKey);
    issuer_ = std::move(issuer);
    keyId_ = std::move(keyId);
}

std::vector<ConnectRequest> FakeAppStoreConnect::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<ConnectRequest> FakeAppStoreConnect::requests(const std::string& method, const std::string& path) const {
    std::vector<ConnectRequest> out;
    // Filters a copy from the other overload, which does the locking; taking the mutex here too
    // would deadlock.
    for (auto& request : requests())
        if (request.method == method && request.path == path) out.push_back(request);
    return out;
}

ConnectAnswer FakeAppStoreConnect::json(const nlohmann::json& body, int status) { return {status, body.dump(), false}; }

ConnectAnswer FakeAppStoreConnect::error(int status, const std::string& title, const std::string& detail) {
    // The extra braces make "errors" an array with one object, and the status inside it is text:
    // 404 becomes "404".
    nlohmann::json body = {{"errors", {{{"status", std::to_string(status)}, {"title", title}, {"detail", detail}}}}};
    return {status, body.dump(), false};
}

nlohmann::json FakeAppStoreConnect::resource(const std::string& type, const std::string& id,
                                             const nlohmann::json& attributes) {
    return {{"type", type}, {"id", id}, {"attributes", attributes}};
}

nlohmann::json FakeAppStoreConnect::document(const std::vector<nlohmann::json>& resources) {
    // An empty list gives an empty "data" array, not null.
    return {{"data", resources}};
}

}  // namespace Fakes
