#pragma once
// The ads console's cookies kept in the secret store, so every start of the
// program (in any mode) begins with the session the user last proved, and
// the ads session log that the whole ads layer writes to.
//
// Status numbers in log lines keep the keychain's codes: 0 success,
// kNotFound when there is no item, kStoreFailed for any other failure of
// the store (unavailable, locked, refused).

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdsPage.h"
#include "base/Clock.h"

class SecretStore;

namespace CookieVault {

constexpr int kNotFound = -25300;
constexpr int kStoreFailed = -25291;

inline constexpr const char* kService = "com.quenfold.ostralyn.ads-cookies.v1";
inline constexpr const char* kLegacyService = "com.quenfold.vantora.ads-cookies.v2";
inline constexpr const char* kAccount = "apple-ads";

// One cookie as stored.
struct Saved {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    bool secure = false;
    std::optional<std::chrono::system_clock::time_point> expires;
    std::optional<bool> httpOnly;
    std::optional<std::string> sameSite;

    bool operator==(const Saved&) const = default;
};

// The stored form: a compact JSON array, dates as seconds since 2001-01-01 UTC.
// encode gives nothing when the list cannot be written as JSON (invalid UTF-8).
std::optional<std::string> encode(const std::vector<Saved>& cookies);
// Nothing unless every element carries the five required keys with the right types.
std::optional<std::vector<Saved>> decode(const std::string& json);

// Saves the cookies of Apple's parent domain to the store, whatever it held.
// Blocking; not on the page's thread.
void save(CookieJar& jar, const std::string& parentDomain, SecretStore& store);

// Puts the stored cookies that have not expired back into the jar, migrating
// the legacy item when there is no current one. Blocking; not on the page's thread.
void restore(CookieJar& jar, SecretStore& store, const Clock& clock);

// The vault as one process's console uses it. It remembers what its restore
// read and what the page held afterwards, so that a save between checks writes
// only a change, keeps the stored cookies the page refused, and never blanks a
// stored session unless the console proved it signed out. Any thread; blocking.
class Keeper {
public:
    Keeper(std::string parentDomain, SecretStore& store, const Clock& clock);
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    void restore(CookieJar& jar);
    bool restored() const;
    // Does nothing before a restore has finished, after forget() until a
    // proven save, or when the page's cookies are those of the restore or of
    // the last write.
    void save(CookieJar& jar, bool signedOut);
    // A check has just proved the session signed in: saves as save() does,
    // also when nothing changed, and after forget() saves again, once the
    // sign-out has ended.
    void saveProven(CookieJar& jar);
    // The user signs out: what the page holds afterwards (cookies it drops,
    // what a sign-in page sets) is never written until a check proves a new
    // session, and nothing of the old one is kept.
    void forget();
    // The sign-out has ended. Until then a proof is one of the old session
    // (a check that was under way) and is not saved.
    void release();

private:
    enum class Unchanged { skip, write };
    void persist(CookieJar& jar, bool signedOut, Unchanged unchanged);

    const std::string parentDomain_;
    SecretStore& store_;
    const Clock& clock_;
    std::atomic<bool> restored_ = false;
    std::mutex mutex_;
    // After forget(): signingOut until release(), then forgotten until a
    // proven save. Nothing is written in either.
    enum class Hold { saving, signingOut, forgotten } hold_ = Hold::saving;
    std::vector<Saved> held_;     // the page's cookies at the restore or the last write
    std::vector<Saved> refused_;  // stored cookies the page never took
};

// Deletes the current and the legacy item; the status of the current one's deletion.
int remove();
int remove(SecretStore& store);

// $XDG_STATE_HOME/Ostralyn/Ostralyn-cookies.log (~/.local/state by default).
std::filesystem::path logPath();
// Appends "<UTC time> <message>" to the log; never fails, never logs a cookie value.
void log(const std::string& message);
void log(const std::filesystem::path& file, const std::string& message, std::chrono::system_clock::time_point now);

}  // namespace CookieVault
