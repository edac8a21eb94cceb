#pragma once
// The feed runner's error: a message text, which is also its description.

#include <stdexcept>
#include <string>

namespace Feed {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

}  // namespace Feed
