/*
 * Keeps labels and secrets in a map keyed by service and account, and each method holds one mutex
 * for its whole run, so threads take turns. read, write and remove first check the code set for
 * their own kind and throw before they touch the map. label and size ignore those codes, so the
 * contents can be inspected while reads are refused.
 */
#include "connect/MemorySecretStore.h"

std::optional<std::string> MemorySecretStore::read(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    if (readError_) throw SecretStoreError(readError_);
    auto it = items_.find({service, account});
    if (it == items_.end()) return std::nullopt;
    return it->second.secret;
}

void MemorySecretStore::write(const std::string& service, const std::string& account, const std::string& label,
                              const std::string& secret) {
    std::lock_guard lock(mutex_);
    if (writeError_) throw SecretStoreError(writeError_);
    // Replaces label and secret together when the pair already exists.
    items_[{service, account}] = {label, secret};
}

void MemorySecretStore::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    if (removeError_) throw SecretStoreError(removeError_);
    // Removing an absent pair does nothing and raises no error.
    items_.erase({service, account});
}

void MemorySecretStore::refuseReads(int code) {
    std::lock_guard lock(mutex_);
    readError_ = code;
}

void MemorySecretStore::refuseWrites(int code) {
    std::lock_guard lock(mutex_);
    writeError_ = code;
}

void MemorySecretStore::refuseRemoves(int code) {
    std::lock_guard lock(mutex_);
    removeError_ = code;
}

std::optional<std::string> MemorySecretStore::label(const std::string& service, const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find({service, account});
    if (it == items_.end()) return std::nullopt;
    return it->second.label;
}

std::size_t MemorySecretStore::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}
