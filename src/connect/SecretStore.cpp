// The Secret Service through libsecret's synchronous calls. A call that
// has not finished after a second (no service on the bus, a prompt that
// nobody answers) is cancelled, so headless modes never hang or prompt.

#include "connect/SecretStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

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
    Deadline() : cancellable_(g_cancellable_new()) {
        watcher_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!woken_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; }))
                g_cancellable_cancel(cancellable_);
        });
    }
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        woken_.notify_all();
        watcher_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    GCancellable* get() const { return cancellable_; }

private:
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    std::thread watcher_;
};

[[noreturn]] void fail(GError* error) {
    int code = error->code;
    g_error_free(error);
    throw SecretStoreError(code);
}

class LibsecretStore : public SecretStore {
public:
    std::optional<std::string> read(const std::string& service, const std::string& account) override {
        Deadline deadline;
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(schema(), deadline.get(), &error, "service", service.c_str(),
                                                    "account", account.c_str(), nullptr);
        if (error) fail(error);
        if (!secret) return std::nullopt;
        std::string out = secret;
        secret_password_free(secret);
        return out;
    }

    void write(const std::string& service, const std::string& account, const std::string& label,
               const std::string& secret) override {
        Deadline deadline;
        GError* error = nullptr;
        // Storing with the same attributes replaces the existing item.
        gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                     secret.c_str(), deadline.get(), &error, "service",
                                                     service.c_str(), "account", account.c_str(), nullptr);
        if (error) fail(error);
        if (!stored) throw SecretStoreError(-1);
    }

    void remove(const std::string& service, const std::string& account) override {
        Deadline deadline;
        GError* error = nullptr;
        secret_password_clear_sync(schema(), deadline.get(), &error, "service", service.c_str(), "account",
                                   account.c_str(), nullptr);
        if (error) fail(error);
    }
};

}  // namespace

SecretStore& SecretStore::system() {
    static LibsecretStore* store = new LibsecretStore();
    return *store;
}
