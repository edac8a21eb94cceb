#pragma once
// Plain sentences for failures, and small text helpers: a country's flag,
// an app name's brand part, the storefront of an App Store link.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "store/AppStoreLink.h"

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

// The pair of regional indicators of a two-letter country code.
std::string flag(const std::string& code);
// The brand part of an App Store app name: before ":", "|", "–", "—", "・" and " - ".
std::string shortName(const std::string& name);

