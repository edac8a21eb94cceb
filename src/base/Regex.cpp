/*
 * Compiles a pattern once and runs each use on a clone of it, since an ICU regular expression also
 * holds the state of its matching. The text is wrapped rather than converted, so the offsets ICU
 * reports cut the caller's bytes directly. A bad pattern throws from the constructor, while an ICU
 * error during a match ends the search as if nothing more were found.
 */
#include "base/Regex.h"

#include <unicode/utext.h>

#include <stdexcept>

#include "base/IcuI18n.h"

namespace Text {

struct Regex::Compiled {
    URegularExpression* pattern = nullptr;
    ~Compiled() {
        // The pointer is null when compiling failed, as the constructor makes this object before
        // it opens the pattern.
        if (pattern) IcuI18n::calls().regexClose(pattern);
    }
};

namespace {

// UText over the UTF-8 bytes, so offsets stay byte offsets.
struct Utf8Text {
    // The UText refers to the caller's bytes without copying them, so they must outlive this
    // object.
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

// A matcher of its own over the text: the compiled pattern is shared by
// threads, a copy of it is not.
class Matcher {
public:
    Matcher(const URegularExpression* pattern, std::string_view text) : text_(text), utf8_(text) {
        UErrorCode status = U_ZERO_ERROR;
        // The clone shares the compiled form but has its own position and groups, which is why the
        // const pattern can serve several threads.
        matcher_ = IcuI18n::calls().regexClone(pattern, &status);
        if (U_SUCCESS(status)) IcuI18n::calls().regexSetText(matcher_, &utf8_.text_, &status);
        if (U_FAILURE(status)) throw std::runtime_error("MemoryError: regular expression matcher");
    }
    ~Matcher() {
        if (matcher_) IcuI18n::calls().regexClose(matcher_);
    }
    // A copy would close the same clone twice.
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    bool findNext() {
        UErrorCode status = U_ZERO_ERROR;
        // A failure such as ICU's backtracking stack limit reads as no match.
        return IcuI18n::calls().regexFindNext(matcher_, &status) && U_SUCCESS(status);
    }
    bool matches() {
        UErrorCode status = U_ZERO_ERROR;
        // The -1 starts at the beginning of the region, here the whole text.
        return IcuI18n::calls().regexMatches(matcher_, -1, &status) && U_SUCCESS(status);
    }
    // The match and then each group's text (empty when a group took no part).
    std::optional<std::vector<std::string>> groups() {
        const IcuI18n::Calls& icu = IcuI18n::calls();
        UErrorCode status = U_ZERO_ERROR;
        int32_t count = icu.regexGroupCount(matcher_, &status);
        std::vector<std::string> out;
        // Group 0 is the whole match, hence <=. For (a)|(b) on "b" the result is "b", "", "b".
        for (int32_t group = 0; group <= count && U_SUCCESS(status); ++group) {
            int64_t start = icu.regexStart(matcher_, group, &status), end = icu.regexEnd(matcher_, group, &status);
            if (U_FAILURE(status)) break;
            out.push_back(start < 0 ? std::string()
                                    : std::string(text_.substr(static_cast<std::size_t>(start),
                                                               static_cast<std::size_t>(end - start))));
        }
        if (U_FAILURE(status)) return std::nullopt;
        return out;
    }

private:
    // The destructor closes the clone before utf8_ is destroyed, so the clone never refers to a
    // closed text.
    std::string_view text_;
    Utf8Text utf8_;
    URegularExpression* matcher_ = nullptr;
};

}  // namespace

Regex::Regex(std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    Utf8Text text(pattern);
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern = IcuI18n::calls().regexOpen(&text.text_, 0, &where, &status);
    if (U_FAILURE(status) || !compiled->pattern)
        throw std::invalid_argument("bad regular expression " + std::string(pattern) + ": " + u_errorName(status));
    // Stored only after success; on the throw above, the local pointer frees whatever was opened.
    compiled_ = std::move(compiled);
}

bool Regex::contains(std::string_view text) const { return Matcher(compiled_->pattern, text).findNext(); }

bool Regex::matches(std::string_view text) const { return Matcher(compiled_->pattern, text).matches(); }

std::optional<std::vector<std::string>> Regex::search(std::string_view text) const {
    Matcher matcher(compiled_->pattern, text);
    if (!matcher.findNext()) return std::nullopt;
    return matcher.groups();
}

std::vector<std::vector<std::string>> Regex::all(std::string_view text) const {
    Matcher matcher(compiled_->pattern, text);
    std::vector<std::vector<std::string>> found;
    // Each call resumes after the last match: [0-9]+ on "a1b22" gives "1", then "22".
    while (matcher.findNext()) {
        auto groups = matcher.groups();
        // Matches already collected are kept when reading the groups fails.
        if (!groups) break;
        found.push_back(std::move(*groups));
    }
    return found;
}

}  // namespace Text
