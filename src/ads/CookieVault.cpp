#include "ads/CookieVault.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "ads/AdsAddress.h"
#include "base/Folders.h"
#include "base/JsonReader.h"
#include "base/LogFile.h"
#include "connect/SecretStore.h"

namespace CookieVault {
namespace {

using nlohmann::json;
using std::chrono::system_clock;

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr double kReferenceEpoch = 978307200.0;
constexpr std::uintmax_t kLogLimit = 262144;

double referenceSeconds(system_clock::time_point date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count() - kReferenceEpoch;
}

system_clock::time_point fromReferenceSeconds(double seconds) {
    // Clamped so an absurd stored number cannot overflow the clock's range.
    double unix = seconds + kReferenceEpoch;
    constexpr double limit = 1e12;
    if (!(unix < limit)) return system_clock::time_point::max();
    if (!(unix > -limit)) return system_clock::time_point::min();
    return system_clock::time_point(
        std::chrono::duration_cast<system_clock::duration>(std::chrono::duration<double>(unix)));
}

struct Read {
    int status = kNotFound;
    std::optional<std::string> data;
};

Read read(SecretStore& store, const std::string& service) {
    try {
        auto secret = store.read(service, kAccount);
        if (!secret) return {kNotFound, std::nullopt};
        return {0, std::move(secret)};
    } catch (const SecretStoreError&) {
        return {kStoreFailed, std::nullopt};
    }
}

int write(SecretStore& store, const std::string& data) {
    try {
        store.write(kService, kAccount, "Ostralyn ads session", data);
        return 0;
    } catch (const SecretStoreError&) {
        return kStoreFailed;
    }
}

// Creates each missing folder of the chain with mode 0700.
}  // namespace

std::optional<std::string> encode(const std::vector<Saved>& cookies) {
    json list = json::array();
    for (const auto& cookie : cookies) {
        json item = {{"name", cookie.name},     {"value", cookie.value}, {"domain", cookie.domain},
                     {"path", cookie.path},     {"secure", cookie.secure}};
        if (cookie.expires) item["expires"] = referenceSeconds(*cookie.expires);
        if (cookie.httpOnly) item["httpOnly"] = *cookie.httpOnly;
        if (cookie.sameSite) item["sameSite"] = *cookie.sameSite;
        list.push_back(std::move(item));
    }
    try {
        return list.dump();
    } catch (const json::type_error&) {
        return std::nullopt;  // text that is not UTF-8 cannot be stored faithfully
    }
}

std::optional<std::vector<Saved>> decode(const std::string& stored) {
    json list = JsonReader::parse(stored);
    if (!list.is_array()) return std::nullopt;
    std::vector<Saved> cookies;
    for (const auto& item : list) {
        if (!item.is_object()) return std::nullopt;
        auto isText = [&](const char* key) { return item.contains(key) && item[key].is_string(); };
        if (!isText("name") || !isText("value") || !isText("domain") || !isText("path") || !item.contains("secure") ||
            !item["secure"].is_boolean())
            return std::nullopt;
        Saved cookie{item["name"].get<std::string>(), item["value"].get<std::string>(),
                     item["domain"].get<std::string>(), item["path"].get<std::string>(), item["secure"].get<bool>()};
        // An optional key may be absent or null; any other type rejects the list.
        auto optional = [&](const char* key, auto&& accepts) {
            if (!item.contains(key) || item[key].is_null()) return std::optional<json>();
            if (!accepts(item[key])) throw std::invalid_argument(key);
            return std::optional<json>(item[key]);
        };
        try {
            if (auto expires = optional("expires", [](const json& v) { return v.is_number(); }))
                cookie.expires = fromReferenceSeconds(expires->get<double>());
            if (auto httpOnly = optional("httpOnly", [](const json& v) { return v.is_boolean(); }))
                cookie.httpOnly = httpOnly->get<bool>();
            if (auto sameSite = optional("sameSite", [](const json& v) { return v.is_string(); }))
                cookie.sameSite = sameSite->get<std::string>();
        } catch (const std::invalid_argument&) {
            return std::nullopt;
        }
        cookies.push_back(std::move(cookie));
    }
    return cookies;
}

namespace {

std::vector<Saved> selected(CookieJar& jar, const std::string& parentDomain) {
    std::vector<Saved> kept;
    for (const auto& cookie : jar.all()) {
        if (!inDomain(cookie.domain, parentDomain)) continue;
        kept.push_back({cookie.name, cookie.value, cookie.domain, cookie.path, cookie.secure, cookie.expires,
                        cookie.httpOnly, cookie.sameSite});
    }
    return kept;
}

// The store's status, or nothing when the list cannot be encoded (then nothing is logged).
std::optional<int> writeList(const std::vector<Saved>& cookies, SecretStore& store) {
    auto data = encode(cookies);
    if (!data) return std::nullopt;
    int status = write(store, *data);
    log("save " + std::to_string(cookies.size()) + " cookies: status " + std::to_string(status));
    return status;
}

// The whole stored list, also the entries that were not put into the jar.
std::vector<Saved> restoreList(CookieJar& jar, SecretStore& store, const Clock& clock) {
    Read stored = read(store, kService);
    if (stored.status == kNotFound) {
        Read legacy = read(store, kLegacyService);
        if (legacy.data) {
            int written = write(store, *legacy.data);
            log("restore: migrated session from the old item, write status " + std::to_string(written));
            stored = std::move(legacy);
        }
    }
    log("restore: status " + std::to_string(stored.status));
    if (!stored.data) return {};
    auto cookies = decode(*stored.data);
    if (!cookies) return {};
    for (const auto& saved : *cookies) {
        if (saved.expires && *saved.expires <= clock.now()) continue;
        // The web engine cannot hold a cookie without a name or a domain.
        if (saved.name.empty() || saved.domain.empty()) continue;
        jar.set({saved.name, saved.value, saved.domain, saved.path, saved.secure, saved.expires,
                 saved.httpOnly.value_or(false), saved.sameSite});
    }
    return *cookies;
}

// A cookie's identity in a cookie store, which ignores a leading dot and reads no path as "/".
std::tuple<std::string, std::string, std::string> key(const Saved& cookie) {
    std::string domain = cookie.domain.starts_with('.') ? cookie.domain.substr(1) : cookie.domain;
    return {cookie.name, domain, cookie.path.empty() ? "/" : cookie.path};
}

bool holds(const std::vector<Saved>& cookies, const Saved& cookie) {
    return std::any_of(cookies.begin(), cookies.end(), [&](const Saved& c) { return key(c) == key(cookie); });
}

}  // namespace

void save(CookieJar& jar, const std::string& parentDomain, SecretStore& store) {
    writeList(selected(jar, parentDomain), store);
}

void restore(CookieJar& jar, SecretStore& store, const Clock& clock) { restoreList(jar, store, clock); }

Keeper::Keeper(std::string parentDomain, SecretStore& store, const Clock& clock)
    : parentDomain_(std::move(parentDomain)), store_(store), clock_(clock) {}

void Keeper::restore(CookieJar& jar) {
    // Not under the lock: each cookie set waits on the page's thread, which may itself wait for a save.
    std::vector<Saved> stored = restoreList(jar, store_, clock_);
    std::vector<Saved> held = selected(jar, parentDomain_);
    std::lock_guard lock(mutex_);
    held_ = std::move(held);
    refused_.clear();
    for (const auto& cookie : stored) {
        bool live = !cookie.expires || *cookie.expires > clock_.now();
        if (live && inDomain(cookie.domain, parentDomain_) && !holds(held_, cookie)) refused_.push_back(cookie);
    }
    restored_ = true;
}

bool Keeper::restored() const { return restored_; }

void Keeper::forget() {
    std::lock_guard lock(mutex_);
    hold_ = Hold::signingOut;
    held_.clear();
    refused_.clear();
}

void Keeper::release() {
    std::lock_guard lock(mutex_);
    if (hold_ == Hold::signingOut) hold_ = Hold::forgotten;
}

void Keeper::saveProven(CookieJar& jar) {
    {
        std::lock_guard lock(mutex_);
        if (hold_ == Hold::signingOut) {
            log("save skipped: a check proved the session that is being signed out");
            return;
        }
        hold_ = Hold::saving;
    }
    persist(jar, false, Unchanged::write);
}

void Keeper::save(CookieJar& jar, bool signedOut) { persist(jar, signedOut, Unchanged::skip); }

void Keeper::persist(CookieJar& jar, bool signedOut, Unchanged unchanged) {
    // Before the restore has finished the page holds part of the session at most.
    if (!restored_) return;
    std::vector<Saved> now = selected(jar, parentDomain_);
    std::lock_guard lock(mutex_);
    // Checked under the lock, so a save that began before a sign-out cannot write after it.
    if (hold_ != Hold::saving) return;
    if (unchanged == Unchanged::skip && std::is_permutation(now.begin(), now.end(), held_.begin(), held_.end()))
        return;
    if (now.empty() && !signedOut) {
        log("save skipped: the page holds no cookies and the session was not proven signed out");
        return;
    }
    // The session is over once signed out is proven; until then what the page refused stays stored.
    std::vector<Saved> list = now;
    if (!signedOut)
        for (const auto& cookie : refused_)
            if (!holds(now, cookie)) list.push_back(cookie);
    // A refused write is tried again at the next save.
    if (writeList(list, store_) != 0) return;
    held_ = std::move(now);
    std::erase_if(refused_, [&](const Saved& cookie) { return signedOut || holds(held_, cookie); });
}

int remove() { return remove(SecretStore::system()); }

int remove(SecretStore& store) {
    // The store treats removing a missing item as success, so look first.
    auto removeOne = [&](const std::string& service) {
        Read existing = read(store, service);
        if (existing.status != 0) return existing.status;
        try {
            store.remove(service, kAccount);
            return 0;
        } catch (const SecretStoreError&) {
            return kStoreFailed;
        }
    };
    int status = removeOne(kService);
    removeOne(kLegacyService);
    return status;
}

std::filesystem::path logPath() {
    return Folders::stateFolder() / "Ostralyn-cookies.log";
}

void log(const std::string& message) {
    log(logPath(), message, Clock::current().now());
}

void log(const std::filesystem::path& file, const std::string& message, system_clock::time_point now) {
    LogFile::append(file, LogFile::timeStamp(now) + " " + message, LogFile::Folder::create, kLogLimit);
}

}  // namespace CookieVault
