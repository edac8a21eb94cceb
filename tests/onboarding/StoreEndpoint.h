/*
 * Holds VT_STORE_ENDPOINT at the given address for the object's lifetime, then restores the
 * earlier value or unsets the variable.
 */
#pragma once
// Points the App Store services at a fake for one test.

#include <cstdlib>
#include <optional>
#include <string>

class StoreEndpoint {
public:
    explicit StoreEndpoint(const std::string& endpoint) {
        if (const char* previous = std::getenv("VT_STORE_ENDPOINT")) previous_ = previous;
        setenv("VT_STORE_ENDPOINT", endpoint.c_str(), 1);
    }
    ~StoreEndpoint() {
        if (previous_) setenv("VT_STORE_ENDPOINT", previous_->c_str(), 1);
        else unsetenv("VT_STORE_ENDPOINT");
    }
    // A copy would restore the variable a second time, at its own end.
    StoreEndpoint(const StoreEndpoint&) = delete;
    StoreEndpoint& operator=(const StoreEndpoint&) = delete;

private:
    std::optional<std::string> previous_;
};
