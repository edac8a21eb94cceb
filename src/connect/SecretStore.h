#pragma once
// The desktop's secret store: one secret text per (service, account). The
// real store is the Secret Service through libsecret; tests use the
// in-memory one. Never a plain-text fallback.

#include <optional>
#include <stdexcept>
#include <string>

// The store refused an operation; code is the store's own error code.
class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(int code) : std::runtime_error("secret store error " + std::to_string(code)), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret, or nothing when there is no item; throws SecretStoreError.
    virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;
    // Adds the item or replaces the one with the same service and account.
    virtual void write(const std::string& service, const std::string& account, const std::string& label,
                       const std::string& secret) = 0;
    // Deletes the item; a missing item is success.
    virtual void remove(const std::string& service, const std::string& account) = 0;

    // The code of SecretStoreError when an item is in a locked collection
    // and the read may not ask to unlock it.
    static constexpr int kLocked = -3;

    // Whether a read may ask the user to unlock a locked collection.
    enum class Prompting { allowed, never };

    // The Secret Service of the session bus. Every call gives up after about
    // a second. Reads may prompt unless neverPrompt() was called.
    static SecretStore& system();
    // The same store with reads that prompt or never do, whatever was chosen.
    static SecretStore& system(Prompting prompting);
    // From now on system() reads never prompt: for modes that run without
    // the user (the snapshot renderer), where a prompt would wait in vain.
    static void neverPrompt();
};
