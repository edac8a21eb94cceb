#pragma once
// The App Store Connect client: the user's API key in the secret store, the
// signed bearer token, every request to the API, and the engine commands
// that read and edit the listing, list reviews and post replies.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"

class SecretStore;

namespace ASC {

using Engine::Value;

// The stored credential; serialised with exactly these three keys.
struct Key {
    std::string issuer;
    std::string key_id;
    std::string p8;
    bool operator==(const Key&) const = default;
};

// The secret store that holds the key (the system store unless a test set
// another; nullptr restores it).
void useSecretStore(SecretStore* store);
SecretStore& secretStore();

// Key and token.
// Fails with the sentence for an issuer id or key id of the wrong shape.
void checkIds(const std::string& issuer, const std::string& keyId);
void save(const Key& key);
std::optional<Key> storedKey();
void remove();
std::string token();
void invalidate(const std::string& token);

// Requests. The base address is "https://" + the services preference
// (default Apple's host), or a loopback VT_ASC_ENDPOINT.
std::string host();
using Query = std::map<std::string, std::string>;
Value call(const std::string& method, const std::string& path, const Query& query,
           const std::optional<Value>& body = std::nullopt);
std::vector<Value> data(const Value& answer);
std::string id(const Value& resource);
Value attrs(const Value& resource);
std::string digits(const std::string& text);
// The write journal, $XDG_DATA_HOME/Ostralyn/asc-writes.tsv.
std::filesystem::path journalPath();
void logWrite(const std::string& method, const std::string& path, long status);

// Commands.
const std::set<std::string>& commands();
Engine::Reply dispatch(const Engine::Command& command);
std::vector<Value> apps();
Value listing(const std::string& app);
Value setField(const std::string& app, const std::string& locale, const std::string& field,
               const std::string& value);
Value reviews(std::int64_t perApp);
Value reply(const Engine::Command& command);
std::string topic(std::int64_t stars, const std::string& text);

// An optional sign and ASCII digits that fit 64 bits, else nothing.
std::optional<std::int64_t> decimal(const std::string& text);

}  // namespace ASC
