#pragma once
// Plain sentences for failures.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace UserMessage {

// The command that connects an App Store Connect key: the window has no
// form for the key, so its messages name the terminal command.
inline constexpr const char* kConnectKeyCommand = "ostralyn --engine asc-connect ISSUER KEYID KEY.p8";

// One plain English sentence for a raw failure text, as the window shows it;
// never empty. Words no rule knows give a general sentence (their detail
// keeps them).
std::string plain(const std::string& text);
// The sentence by the documented rules alone, which the tool server's
// replies keep; unknown words pass tidied.
std::string documented(const std::string& text);
std::string documented(std::exception_ptr error);
// The raw text as the program worded it, without the program-language error
// kinds ("URLError: ", also after a ": ") and with ".: " written as ". ";
// what a line shows when the detail itself is the message.
std::string tidy(const std::string& text);
// The raw text's detail beside its plain sentence: the tidied text when it
// says more than the sentence, else empty (a tooltip, a detail line).
std::string detail(const std::string& text);
// A network failure that could not connect is the offline sentence at once;
// any other failure is judged by its text.
std::string plain(std::exception_ptr error);
// plain() for a failure of an App Store Connect request: one that ran out
// of time says so, since the connection was made and only the answer was late.
std::string connectPlain(const std::string& text);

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
