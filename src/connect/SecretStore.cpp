// The Secret Service through libsecret's synchronous calls. A call that
// has not finished after a second (no service on the bus, a prompt that
// nobody answers) is cancelled, so headless modes never hang. Reads that
// must never prompt search without unlocking instead of looking up.
// libsecret and GLib are loaded on the first call: most runs of the program
// never touch the store, and loading them costs every start.

#include "connect/SecretStore.h"

#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/RuntimeLibrary.h"

namespace {

// The error code when libsecret cannot be loaded (the store's own codes are
// GLib error codes, never negative).
constexpr int kUnavailable = -2;

// Set once by modes that must never ask to unlock the keyring.
std::atomic<bool> neverPromptChosen{false};

// The few calls of libsecret and GLib the store makes, from the one library
// loaded at run time (GLib's symbols come with it as its dependencies).
struct Libsecret {
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_password_free) freePassword = nullptr;
    decltype(&g_cancellable_new) newCancellable = nullptr;
    decltype(&g_cancellable_cancel) cancel = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) freeError = nullptr;
    // The read that never unlocks.
    decltype(&secret_attributes_build) attributes = nullptr;
    decltype(&secret_service_search_sync) search = nullptr;
    decltype(&secret_item_get_locked) locked = nullptr;
    decltype(&secret_item_get_secret) secret = nullptr;
    decltype(&secret_value_get) bytes = nullptr;
    decltype(&secret_value_unref) freeValue = nullptr;
    decltype(&g_hash_table_unref) freeTable = nullptr;
    decltype(&g_list_free_full) freeList = nullptr;
};

// The store's calls; without libsecret every operation fails as the store
// refusing it, which callers already report.
const Libsecret& libsecret() {
    static const std::optional<Libsecret> loaded =
        RuntimeLibrary::load<Libsecret>("libsecret-1.so.0", [](void* library, Libsecret& calls) {
            using RuntimeLibrary::bind;
            return bind(library, calls.lookup, "secret_password_lookup_sync") &&
                   bind(library, calls.store, "secret_password_store_sync") &&
                   bind(library, calls.clear, "secret_password_clear_sync") &&
                   bind(library, calls.freePassword, "secret_password_free") &&
                   bind(library, calls.newCancellable, "g_cancellable_new") &&
                   bind(library, calls.cancel, "g_cancellable_cancel") && bind(library, calls.unref, "g_object_unref") &&
                   bind(library, calls.freeError, "g_error_free") &&
                   bind(library, calls.attributes, "secret_attributes_build") &&
                   bind(library, calls.search, "secret_service_search_sync") &&
                   bind(library, calls.locked, "secret_item_get_locked") &&
                   bind(library, calls.secret, "secret_item_get_secret") &&
                   bind(library, calls.bytes, "secret_value_get") &&
                   bind(library, calls.freeValue, "secret_value_unref") &&
                   bind(library, calls.freeTable, "g_hash_table_unref") &&
                   bind(library, calls.freeList, "g_list_free_full");
        });
    if (!loaded) throw SecretStoreError(kUnavailable);
    return *loaded;
}

const SecretSchema* schema() {
    static const SecretSchema value = {
        "com.quenfold.ostralyn.Secret",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

// Cancels the call's GCancellable when it runs past the limit.
class Deadline {
public:
    explicit Deadline(const Libsecret& calls) : calls_(calls), cancellable_(calls.newCancellable()) {
        watcher_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!woken_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; }))
                calls_.cancel(cancellable_);
        });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        woken_.notify_all();
        watcher_.join();
        calls_.unref(cancellable_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    GCancellable* get() const { return cancellable_; }

private:
    const Libsecret& calls_;
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    std::thread watcher_;
};

[[noreturn]] void fail(const Libsecret& calls, GError* error) {
    int code = error->code;
    calls.freeError(error);
    throw SecretStoreError(code);
}

// The one item's secret without ever unlocking: a locked item comes back
// without its secret loaded, which is the store refusing the read.
std::optional<std::string> readWithoutPrompt(const Libsecret& calls, const std::string& service,
                                             const std::string& account) {
    Deadline deadline(calls);
    GError* error = nullptr;
    GHashTable* attributes =
        calls.attributes(schema(), "service", service.c_str(), "account", account.c_str(), nullptr);
    GList* items = calls.search(nullptr, schema(), attributes, SECRET_SEARCH_LOAD_SECRETS, deadline.get(), &error);
    calls.freeTable(attributes);
    if (error) fail(calls, error);
    if (!items) return std::nullopt;
    std::unique_ptr<GList, std::function<void(GList*)>> held(items,
                                                             [&calls](GList* list) { calls.freeList(list, calls.unref); });
    // Without searching for all, the service gives the one best match.
    auto* item = static_cast<SecretItem*>(items->data);
    SecretValue* value = calls.locked(item) ? nullptr : calls.secret(item);
    if (!value) throw SecretStoreError(SecretStore::kLocked);
    gsize length = 0;
    const gchar* bytes = calls.bytes(value, &length);
    std::string out(bytes, length);
    calls.freeValue(value);
    return out;
}

class LibsecretStore : public SecretStore {
public:
    explicit LibsecretStore(Prompting prompting) : prompting_(prompting) {}

    std::optional<std::string> read(const std::string& service, const std::string& account) override {
        const Libsecret& calls = libsecret();
        if (prompting_ == Prompting::never) return readWithoutPrompt(calls, service, account);
        Deadline deadline(calls);
        GError* error = nullptr;
        gchar* secret = calls.lookup(schema(), deadline.get(), &error, "service", service.c_str(), "account",
                                     account.c_str(), nullptr);
        if (error) fail(calls, error);
        if (!secret) return std::nullopt;
        std::string out = secret;
        calls.freePassword(secret);
        return out;
    }

    void write(const std::string& service, const std::string& account, const std::string& label,
               const std::string& secret) override {
        const Libsecret& calls = libsecret();
        Deadline deadline(calls);
        GError* error = nullptr;
        // Storing with the same attributes replaces the existing item.
        gboolean stored = calls.store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                      deadline.get(), &error, "service", service.c_str(), "account", account.c_str(),
                                      nullptr);
        if (error) fail(calls, error);
        if (!stored) throw SecretStoreError(-1);
    }

    void remove(const std::string& service, const std::string& account) override {
        const Libsecret& calls = libsecret();
        Deadline deadline(calls);
        GError* error = nullptr;
        calls.clear(schema(), deadline.get(), &error, "service", service.c_str(), "account", account.c_str(), nullptr);
        if (error) fail(calls, error);
    }

private:
    Prompting prompting_;
};

}  // namespace

SecretStore& SecretStore::system() {
    return system(neverPromptChosen.load() ? Prompting::never : Prompting::allowed);
}

SecretStore& SecretStore::system(Prompting prompting) {
    static LibsecretStore* allowing = new LibsecretStore(Prompting::allowed);
    static LibsecretStore* never = new LibsecretStore(Prompting::never);
    return prompting == Prompting::never ? *never : *allowing;
}

void SecretStore::neverPrompt() { neverPromptChosen.store(true); }
