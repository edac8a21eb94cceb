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

    // The Secret Service of the session bus. Every call gives up after about
    // a second and never prompts.
    static SecretStore& system();
};
