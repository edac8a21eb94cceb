#include "base/Regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <stdexcept>

namespace Text {

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// UText over the UTF-8 bytes, so offsets stay byte offsets.
struct Utf8Text {
    explicit Utf8Text(std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&text_, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_FAILURE(status)) throw std::runtime_error("MemoryError: text for a regular expression");
    }
    ~Utf8Text() { utext_close(&text_); }
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
    UText text_ = UTEXT_INITIALIZER;
};

std::unique_ptr<icu::RegexMatcher> matcher(const icu::RegexPattern& pattern, Utf8Text& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_SUCCESS(status)) matcher->reset(&text.text_);
    if (U_FAILURE(status)) throw std::runtime_error("MemoryError: regular expression matcher");
    return matcher;
}

}  // namespace

Regex::Regex(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    Utf8Text text(pattern);
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern.reset(icu::RegexPattern::compile(&text.text_, 0, where, status));
    if (U_FAILURE(status) || !compiled->pattern)
        throw std::invalid_argument("bad regular expression " + std::string(pattern) + ": " + u_errorName(status));
    compiled_ = std::move(compiled);
}

bool Regex::contains(std::string_view text) const {
    Utf8Text utf8(text);
    UErrorCode status = U_ZERO_ERROR;
    return matcher(*compiled_->pattern, utf8)->find(status) && U_SUCCESS(status);
}

bool Regex::matches(std::string_view text) const {
    Utf8Text utf8(text);
    UErrorCode status = U_ZERO_ERROR;
    return matcher(*compiled_->pattern, utf8)->matches(status) && U_SUCCESS(status);
}

std::optional<std::vector<std::string>> Regex::search(std::string_view text) const {
    Utf8Text utf8(text);
    auto found = matcher(*compiled_->pattern, utf8);
    UErrorCode status = U_ZERO_ERROR;
    if (!found->find(status) || U_FAILURE(status)) return std::nullopt;
    std::vector<std::string> groups;
    for (int32_t group = 0; group <= found->groupCount(); ++group) {
        int64_t start = found->start64(group, status), end = found->end64(group, status);
        if (U_FAILURE(status)) return std::nullopt;
        groups.push_back(start < 0 ? std::string()
                                   : std::string(text.substr(static_cast<std::size_t>(start),
                                                             static_cast<std::size_t>(end - start))));
    }
    return groups;
}

}  // namespace Text
