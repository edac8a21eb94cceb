#pragma once
// A secret store in memory, for tests; can be told to refuse.

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "connect/SecretStore.h"

class MemorySecretStore : public SecretStore {
public:
    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    void write(const std::string& service, const std::string& account, const std::string& label,
               const std::string& secret) override;
    void remove(const std::string& service, const std::string& account) override;

    // Every later call of that kind throws SecretStoreError(code); 0 stops refusing.
    void refuseReads(int code);
    void refuseWrites(int code);
    void refuseRemoves(int code);
    std::optional<std::string> label(const std::string& service, const std::string& account) const;
    std::size_t size() const;

private:
    struct Item {
        std::string label;
        std::string secret;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, Item> items_;
    int readError_ = 0, writeError_ = 0, removeError_ = 0;
};
