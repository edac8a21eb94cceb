#pragma once
// Plain sentences for failures.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace UserMessage {

// One plain English sentence for a raw failure text, as the window and the
// tool server show it; never empty. Texts no rule knows come back trimmed
// and otherwise unchanged.
std::string plain(const std::string& text);
// A network failure that could not connect is the offline sentence at once;
// any other failure is judged by its text.
std::string plain(std::exception_ptr error);
// plain() for a failure of an App Store Connect request: one that ran out
// of time says so, since the connection was made and only the answer was late.
std::string connectPlain(const std::string& text);
// The raw text without its error kinds when it says more than its plain
// sentence, else empty.
std::string detail(const std::string& text);

// What a failure whose text is already its sentence keeps behind it (the
// page's words, a status and code), for whoever wants to look; never a secret.
struct Detailed {
    std::string detail;
};
// The detail behind a failure's sentence: a Detailed failure's own, else the
// detail of its text.
std::string detail(std::exception_ptr error);

// A transfer of the kit's own (remote icons) that failed inside libcurl.
class NetworkFailure : public std::runtime_error {
public:
    NetworkFailure(int curlCode, const std::string& message) : std::runtime_error(message), curlCode(curlCode) {}
    int curlCode;
};

}  // namespace UserMessage
