#pragma once
// Plain sentences for failures.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace UserMessage {

// One plain English sentence for a raw failure text; never empty.
std::string plain(const std::string& text);
// A network failure that could not connect is the offline sentence at once;
// any other failure is judged by its text.
std::string plain(std::exception_ptr error);

// A transfer of the kit's own (remote icons) that failed inside libcurl.
class NetworkFailure : public std::runtime_error {
public:
    NetworkFailure(int curlCode, const std::string& message) : std::runtime_error(message), curlCode(curlCode) {}
    int curlCode;
};

}  // namespace UserMessage
