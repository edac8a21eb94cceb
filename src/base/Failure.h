#pragma once
// The two ways work ends early, shared by every layer: a Failure whose text
// a reply shows, and Cancelled when the caller asked to stop.

#include <exception>
#include <string>
#include <utility>

namespace Engine {

// The engine's one error; the message is what a reply shows as "error".
class Failure : public std::exception {
public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The caller's stop token ended a wait, a pause or a transfer. Not a Failure,
// so code that handles refusals never mistakes it for one.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "CancellationError: the request was cancelled"; }
};

}  // namespace Engine
