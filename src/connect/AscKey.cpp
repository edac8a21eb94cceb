// The API key in the secret store and the ES256 bearer token made from it,
// cached for 1000 s under one lock so concurrent requests share a signature.
// Every token is handed out only after the store still holds the key it was
// signed from, so a disconnect in any process stops this one's next call.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "base/Base64.h"
#include "base/Clock.h"
#include "base/Crypto.h"
#include "base/JsonReader.h"
#include "base/Regex.h"
#include "connect/ASC.h"
#include "connect/SecretStore.h"

namespace ASC {
namespace {

const char* const kService = "ostralyn-asc-key";
const char* const kAccount = "default";

// Not owned: an installed store must stay alive until another one, or nullptr, replaces it. Atomic
// because secretStore() is also called without tokenLock.
std::atomic<SecretStore*> installedStore{nullptr};

// Guards the cached token and keeps this process's key writes and removals apart from signing. It
// is not recursive, so code that holds it must not call save, remove, token or invalidate;
// storedKey takes no lock, which lets token() call it.
std::mutex tokenLock;
// The key is kept beside the token so that token() can compare it with what the store holds now.
struct Cached {
    std::string token;
    std::chrono::system_clock::time_point until;
    Key key;
};
std::optional<Cached> cached;

using PKey = std::unique_ptr<EVP_PKEY, decltype(Crypto::Calls::keyFree)>;

// Never asks for a pass phrase: an encrypted key simply does not load.
int refusePassword(char*, int, int, void*) { return -1; }

}  // namespace

void checkIds(const std::string& issuerId, const std::string& keyIdText) {
    // Only length and alphabet are tested, not where the hyphens stand. Key ids in lower case
    // fail, so callers convert them first.
    static const Text::Regex issuer("[0-9a-fA-F\\-]{36}"), keyId("[A-Z0-9]{10}");
    if (!issuer.matches(issuerId)) throw Engine::Failure("Issuer ID should look like 3b0c52e1-…, 36 characters");
    if (!keyId.matches(keyIdText)) throw Engine::Failure("Key ID should be 10 capital letters and digits");
}

namespace {

// Serves as loader and as validator: save() calls it only for its exceptions, token() uses the key
// it returns.
PKey signingKey(const Key& key) {
    checkIds(key.issuer, key.key_id);
    const Engine::Failure notKey("That file is not an App Store Connect .p8 private key");
    const Crypto::Calls& crypto = Crypto::calls();
    std::unique_ptr<BIO, decltype(crypto.bioFree)> bio(
        crypto.bioNewMemBuf(key.p8.data(), static_cast<int>(key.p8.size())), crypto.bioFree);
    // The memory BIO reads straight from key.p8 without copying it, so the key must outlive the
    // BIO.
    PKey pkey(bio ? crypto.readPrivateKey(bio.get(), nullptr, refusePassword, nullptr) : nullptr, crypto.keyFree);
    // A failed parse leaves entries in OpenSSL's error queue; clearing them keeps later calls on
    // this thread from reporting them.
    crypto.clearError();
    if (!pkey || crypto.keyBaseId(pkey.get()) != EVP_PKEY_EC) throw notKey;
    char group[64] = {0};
    std::size_t length = 0;
    // ES256 is defined for this curve alone. Another EC key would load, but its signature would
    // not fit the two 32-byte halves that sign() produces.
    if (crypto.keyGroupName(pkey.get(), group, sizeof group, &length) != 1 || std::string(group) != "prime256v1")
        throw notKey;
    return pkey;
}

// ECDSA P-256 over SHA-256, as raw r‖s (32 bytes each).
std::string sign(EVP_PKEY* pkey, const std::string& input) {
    const Crypto::Calls& crypto = Crypto::calls();
    std::unique_ptr<EVP_MD_CTX, decltype(crypto.digestFree)> context(crypto.digestNew(), crypto.digestFree);
    std::size_t size = 0;
    auto failed = [&] {
        crypto.clearError();
        return Engine::Failure("The token could not be signed");
    };
    // The first digestSign has no output buffer and only asks for the largest size the signature
    // can take.
    if (!context || crypto.digestSignInit(context.get(), nullptr, crypto.sha256Digest(), nullptr, pkey) != 1 ||
        crypto.digestSign(context.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(input.data()),
                          input.size()) != 1)
        throw failed();
    std::vector<unsigned char> der(size);
    // This call sets size to the real length, which can be shorter than the buffer; the DER reader
    // below therefore gets size, not der.size().
    if (crypto.digestSign(context.get(), der.data(), &size, reinterpret_cast<const unsigned char*>(input.data()),
                          input.size()) != 1)
        throw failed();
    const unsigned char* cursor = der.data();
    // OpenSSL delivers the signature as DER, while a JWT needs the bare numbers, so it is taken
    // apart here.
    std::unique_ptr<ECDSA_SIG, decltype(crypto.signatureFree)> signature(
        crypto.readSignature(nullptr, &cursor, static_cast<long>(size)), crypto.signatureFree);
    if (!signature) throw failed();
    unsigned char raw[64];
    // r fills bytes 0 to 31 and s bytes 32 to 63. The width is fixed because the receiver splits
    // the 64 bytes in the middle.
    if (crypto.bigNumberBytes(crypto.signatureR(signature.get()), raw, 32) != 32 ||
        crypto.bigNumberBytes(crypto.signatureS(signature.get()), raw + 32, 32) != 32)
        throw failed();
    return Base64::url(std::string_view(reinterpret_cast<const char*>(raw), sizeof raw));
}

// storedKey() demands these same three names as strings, so a change here must be made there too,
// or saved keys read as absent.
std::string keyJson(const Key& key) {
    return Value{{"issuer", key.issuer}, {"key_id", key.key_id}, {"p8", key.p8}}.dump();
}

}  // namespace

void useSecretStore(SecretStore* store) { installedStore.store(store); }

SecretStore& secretStore() {
    SecretStore* store = installedStore.load();
    return store ? *store : SecretStore::system();
}

void save(const Key& key) {
    // Called for its checks alone, before the lock and the store are touched; a bad key leaves
    // both the entry and the cached token as they were.
    signingKey(key);
    std::lock_guard lock(tokenLock);
    try {
        secretStore().write(kService, kAccount, "App Store Connect API key (" + key.key_id + ")", keyJson(key));
    } catch (const SecretStoreError& error) {
        // Mostly the store never answered: no keyring is unlocked in this session.
        throw Engine::Failure("The secret store refused the key (" + std::to_string(error.code()) +
                              "). This usually means no unlocked keyring answers in this desktop session: unlock "
                              "the login keyring (signing in to the desktop does) and try again.");
    }
    // Reached only after a successful write; when the write throws, the old token stays with the
    // old key.
    cached.reset();
}

std::optional<Key> storedKey() {
    try {
        auto text = secretStore().read(kService, kAccount);
        if (!text) return std::nullopt;
        Value parsed = JsonReader::parse(*text);
        if (!parsed.is_object()) return std::nullopt;
        // Checked by hand so that a damaged or partial entry reads as no key. The catches below do
        // the same for store errors, so callers cannot tell an unreadable store from an empty one.
        for (const char* name : {"issuer", "key_id", "p8"})
            if (!parsed.contains(name) || !parsed[name].is_string()) return std::nullopt;
        return Key{parsed["issuer"], parsed["key_id"], parsed["p8"]};
    } catch (const SecretStoreError&) {
        return std::nullopt;
    } catch (const Value::exception&) {
        return std::nullopt;
    }
}

void remove() {
    std::lock_guard lock(tokenLock);
    try {
        secretStore().remove(kService, kAccount);
    } catch (const SecretStoreError& error) {
        throw Engine::Failure("The secret store could not disconnect the key (" + std::to_string(error.code()) + ")");
    }
    // Comes after the removal, so a failed disconnect keeps the cached token.
    cached.reset();
}

std::string token() {
    std::lock_guard lock(tokenLock);
    const Clock& clock = Clock::current();
    auto key = storedKey();
    if (!key) {
        cached.reset();
        throw Engine::Failure("NOT CONNECTED: add your App Store Connect API key first");
    }
    // Reuse needs the same issuer, key id and private key as the store holds now, and time left. A
    // key replaced by another process therefore leads to a new signature.
    if (cached && cached->key == *key && cached->until > clock.now()) return cached->token;
    auto issuedAt = std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
    // Keys in ascending order, compact: the JSON writer sorts them.
    Value header{{"alg", "ES256"}, {"kid", key->key_id}, {"typ", "JWT"}};
    Value claims{{"aud", "appstoreconnect-v1"}, {"exp", issuedAt + 1200}, {"iat", issuedAt}, {"iss", key->issuer}};
    // The signature covers exactly these bytes, and the token below begins with the same string;
    // encoding the parts a second time could break the match.
    std::string input = Base64::url(header.dump()) + "." + Base64::url(claims.dump());
    PKey pkey = signingKey(*key);
    std::string token = input + "." + sign(pkey.get(), input);
    // The claims allow 1200 seconds and the cache 1000, so a reused token has about 200 left for
    // the request. Issued at 5000, it expires at 6200 and is reused until just before 6000.
    cached = Cached{token, clock.now() + std::chrono::seconds(1000), *key};
    return token;
}

void invalidate(const std::string& token) {
    std::lock_guard lock(tokenLock);
    // The comparison protects a newer token: if one thread's old token is refused after another
    // thread has signed a fresh one, the fresh one stays cached.
    if (cached && cached->token == token) cached.reset();
}

}  // namespace ASC
