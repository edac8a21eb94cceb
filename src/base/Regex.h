#pragma once
// A regular expression in ICU's syntax (NSRegularExpression's), compiled once
// and safe to use from several threads: each use makes its own matcher.
// Texts are UTF-8; matching goes by code points.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Text {

class Regex {
public:
    // A pattern that does not compile throws std::invalid_argument. Copies
    // share the compiled pattern, which no use changes.
    explicit Regex(std::string_view pattern);

    // True when a match starts anywhere in the text.
    bool contains(std::string_view text) const;
    // True when the whole text matches.
    bool matches(std::string_view text) const;
    // The first match and then each group's text (empty when a group took no part).
    std::optional<std::vector<std::string>> search(std::string_view text) const;
    // Every match in turn, each as search() gives it.
    std::vector<std::vector<std::string>> all(std::string_view text) const;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace Text
